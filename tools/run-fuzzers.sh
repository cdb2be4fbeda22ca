#!/usr/bin/env bash
# Runs every fuzz target of a libFuzzer build for a fixed time, a few at a
# time, each as one process. Seeds come from fuzz/corpus/<family>/ (never
# written); new inputs collect in <build>/fuzz-corpus/<family>/, findings in
# <build>/fuzz-findings/. Prints executions and findings per target and fails
# when anything was found.
#
#   tools/run-fuzzers.sh BUILD_DIR SECONDS PARALLEL
set -euo pipefail

build=${1:?build dir}
seconds=${2:-600}
parallel=${3:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings" "$build/fuzz-logs"

run_one() {
  local binary=$1 family
  family=$(basename "$binary")
  family=${family#ardenlume_fuzz_}
  mkdir -p "$build/fuzz-corpus/$family"
  "$binary" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$family-" \
    "$build/fuzz-corpus/$family" "$root/fuzz/corpus/$family" >"$build/fuzz-logs/$family.log" 2>&1 || true
}
export -f run_one
export build seconds root
# Freed memory stays with the process: handing it back to the system after
# every few seconds made each input fault its pages in afresh, which on a VM
# cost more than the targets' own work. Detection is unchanged.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_release_to_os_interval_ms=-1}

ls "$build"/fuzz/ardenlume_fuzz_* | xargs -P "$parallel" -I{} bash -c 'run_one {}'

# Crashes, leaks, hangs (over the 25 s timeout) and memory exhaustion are
# findings; a slow unit is listed apart, as it can come of a busy machine.
found=0
printf '%-24s %14s %9s %9s %11s\n' target executions execs/s findings slow-units
for log in "$build"/fuzz-logs/*.log; do
  family=$(basename "$log" .log)
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  rate=$(grep 'stat::average_exec_per_sec:' "$log" | tail -1 | awk '{print $2}')
  findings=$(find "$build/fuzz-findings" -type f \( -name "$family-crash-*" -o -name "$family-leak-*" \
    -o -name "$family-timeout-*" -o -name "$family-oom-*" \) | wc -l)
  slow=$(find "$build/fuzz-findings" -type f -name "$family-slow-unit-*" | wc -l)
  printf '%-24s %14s %9s %9s %11s\n' "$family" "${runs:-?}" "${rate:-?}" "$findings" "$slow"
  found=$((found + findings))
done
[ "$found" -eq 0 ]
