#!/usr/bin/env bash
# Runs PARI/GP scripts with the stack they need: tools/oracle/gp.sh tools/oracle/<generator>.gp
# gp -f reads no gprc, so without -s PARI starts with its 8 MB default, too small for the chain
# generator; parisizemax lets the stack grow on demand. GP names another gp binary.
exec "${GP:-gp}" -q -f -s 64000000 --default parisizemax=2000000000 "$@" </dev/null
