#!/usr/bin/env bash
# Builds the benchmarks (the bench preset), runs them all and prints one table
# of the measured ratios against their targets, as Markdown, with the machine
# it ran on. Each program's full report goes to build/bench/results/. Options
# are passed to every benchmark program (for example --benchmark_repetitions=3).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh bench >/dev/null

results=build/bench/results
mkdir -p "$results"
programs=(bench_line_io bench_analysis bench_playback bench_notation bench_formats bench_ac bench_view bench_protocols bench_http)
[ -x build/bench/bench/bench_programs ] && programs+=(bench_programs)
[ -x build/bench/bench/bench_service ] && [ -x /usr/sbin/lircd ] && programs+=(bench_service)
for program in "${programs[@]}"; do
  echo "running $program..." >&2
  build/bench/bench/"$program" --benchmark_color=false "$@" >"$results/$program.txt" 2>"$results/$program.log"
done

cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
echo "Benchmarks of $(git log -1 --format=%h 2>/dev/null || echo 'this tree'), $(date -u +%Y-%m-%d), on $(nproc) x $cpu (median of repeats; ratios measured in one run)"
echo
echo "| Measure | Measured | Target | |"
echo "|---|---|---|---|"
for program in "${programs[@]}"; do
  grep -o 'RESULT|.*' "$results/$program.txt" | while IFS='|' read -r _ what value target verdict; do
    echo "| $what | $value | $target | $verdict |"
  done
done
