#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset, clang) and runs each for the given
# number of seconds (default 60), several at once, then prints the executions
# of every target. Stops with an error when a target finds a crash; its input
# is left in build/fuzz/findings/<target>/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     JOBS=n runs n targets at a time (default 4);
#   FUZZ_OPTIONS adds libFuzzer options, such as -max_len=20000
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
jobs="${JOBS:-4}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets -j "$(nproc)"

# Absolute paths: a target may change its current folder.
root="$(pwd)"
bin="$root/build/fuzz/fuzz"
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    [ "$name" = fuzz_support ] || targets+=("$name")
  done
fi

# Each target grows its corpus in the build tree, seeded from fuzz/corpus.
run_one() {
  local name="$1" short="${1#fuzz_}"
  local corpus="$root/build/fuzz/corpus/$short" findings="$root/build/fuzz/findings/$name"
  mkdir -p "$corpus" "$findings"
  "$bin/$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/" ${FUZZ_OPTIONS:-} "$corpus" "$root/fuzz/corpus/$short" >"$root/build/fuzz/$name.log" 2>&1
}

pids=()
names=()
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  name="${names[$i]}"
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/$name.log" | tail -1)
  printf '%-22s %-7s %s executions\n' "$name" "$status" "${executions:-?}"
  if [ "$status" = FAILED ]; then
    grep -E 'ERROR|SUMMARY|check failed|runtime error' "build/fuzz/$name.log" | head -5 || true
    echo "  log: build/fuzz/$name.log; input: $(ls "build/fuzz/findings/$name" | head -1)"
  fi
done
exit "$failed"
