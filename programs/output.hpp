// programs/output.hpp: checked standard output, shared by all seven programs.
//
// A program's results are the lines it writes to standard output, so a program whose output was
// lost (a full disk, a closed descriptor) must not report success. Needs only the C library, so
// test_intbig, which links the big-integer layer alone, shares it too.
#pragma once

namespace iso254 {

// finish_output: the exit status of a program that is about to end with status. Flushes and closes
// standard output; when anything written to it was lost, prints one line
// "<program>: cannot write standard output[: <reason>]" on standard error and returns status, or 1
// when status is 0. Nothing may be written to standard output afterwards. A closed descriptor that
// was never written to counts as success (a usage error writes to standard error only).
int finish_output(int status);

}  // namespace iso254
