# The benchmark chart of docs/benchmarks.md, drawn from the data files that bench_report.py writes
# (it sets datadir, out, unit, optics and the <panel>_n / _files / _labelN variables first).
#
#   top left:     our cost per operation beside each peer, grouped by operation (log scale)
#   top right:    polynomial product cost against length, ours and the peers (log-log)
#   bottom left:  multipoint evaluation against the number of points (log-log)
#   bottom right: Vélu and square-root Vélu against the degree (log-log)

set terminal pngcairo size 1800,1300 enhanced font "DejaVu Sans,13"
set output out
set encoding utf8
set multiplot layout 2,2 margins 0.07,0.98,0.08,0.95 spacing 0.08,0.12

set grid ytics mytics lc rgb "#dddddd"
set border lc rgb "#444444"
set style fill solid 0.85 border lc rgb "#333333"

# ---- operations against peers ----------------------------------------------------------------
set title "Cost per operation: ours (blue) and each peer, same run" font ",15"
set logscale y
set format y "10^{%L}"
set ylabel unit." per operation"
set boxwidth 0.85
set xrange [-0.8:*]
set yrange [*:ops_ymax]
set key off
eval "set xtics noenhanced rotate by -30 left nomirror font ',12' (".optics.")"
set palette maxcolors 4
set palette defined (0 "#1f5fb4", 1 "#e08a2c", 2 "#b5443a", 3 "#6a9a3a")
set cbrange [0:3]
unset colorbox
if (ops_n > 0) {
  plot datadir."/ops.dat" using 1:2:3 with boxes lc palette notitle, \
       "" using 1:($2*1.25):4 with labels rotate by 90 left font ",10" noenhanced notitle
} else {
  set label 1 "not measured" at graph 0.5, 0.5 center
  plot [0:1] [1:10] NaN notitle
  unset label 1
}
unset xtics
set xtics auto rotate by 0 font ",12"
unset xrange
set yrange [*:*]

# ---- curves against n -------------------------------------------------------------------------
set logscale xy
set format x "%g"
set format y "10^{%L}"
set key top left box opaque noenhanced font ",12"
set autoscale xfix
set offsets graph 0.02, graph 0.02, 0, 0
set style data linespoints

set title "Polynomial product over GF(p²): length n × length n" font ",15"
set xlabel "length n"
set ylabel unit
if (poly_n > 0) {
  plot for [i=1:poly_n] datadir."/".word(poly_files, i) using 1:2 pt 7 ps 0.6 lw 2 \
       title value(sprintf("poly_label%d", i - 1))
} else {
  set label 1 "not measured" at graph 0.5, 0.5 center
  unset key
  plot [1:10] [1:10] NaN notitle
  unset label 1
  set key
}

set title "Multipoint evaluation: degree-n polynomial at n points" font ",15"
set xlabel "points n"
if (multieval_n > 0) {
  plot for [i=1:multieval_n] datadir."/".word(multieval_files, i) using 1:2 pt 7 ps 0.8 lw 2 \
       title value(sprintf("multieval_label%d", i - 1))
} else {
  set label 1 "not measured" at graph 0.5, 0.5 center
  unset key
  plot [1:10] [1:10] NaN notitle
  unset label 1
  set key
}

set title "Odd-degree isogeny (kernel, codomain, one evaluation) by degree" font ",15"
set xlabel "degree"
if (velu_n > 0) {
  plot for [i=1:velu_n] datadir."/".word(velu_files, i) using 1:2 pt 7 ps 0.8 lw 2 \
       title value(sprintf("velu_label%d", i - 1))
} else {
  set label 1 "not measured" at graph 0.5, 0.5 center
  unset key
  plot [1:10] [1:10] NaN notitle
  unset label 1
  set key
}

unset multiplot
