#!/usr/bin/env bash
# Runs the ThreadSanitizer suites built in BUILD_DIR, a few at a time, the longest split into shards
# (gtest's own sharding) so no one suite sets the stage's length. A line per run as it ends, then each
# run's output in the suites' order; any failure or report fails the stage, naming the runs.
# Arguments: the suite names. TSAN_SKIP_<suite> (environment) holds a gtest filter of tests to skip.
# TSAN_PARALLEL runs (default 4) share the machine: the suites are thread-heavy themselves.
set -uo pipefail

BUILD_DIR=${BUILD_DIR:-build-tsan}
# Reports from libraries the sanitizer cannot see into (the file says which and why).
TSAN_SUPPRESSIONS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tsan-suppressions.txt"
export TSAN_SUPPRESSIONS
PARALLEL=${TSAN_PARALLEL:-4}
# Shards for the suites whose runs are far longer than the rest (downloads fed a byte at a time,
# the software rasteriser's draws).
declare -A SHARDS=([Runtime_FileSystem_Archive_Tests]=4 [Runtime_Cameras_Tests]=2)

logs="$BUILD_DIR/tsan-logs"
rm -rf "$logs" && mkdir -p "$logs"

runs=()
for suite in "$@"; do
  count=${SHARDS[$suite]:-1}
  for ((index = 0; index < count; ++index)); do
    runs+=("$suite $index $count")
  done
done

run_one() {
  local suite=$1 index=$2 count=$3
  local skip_var="TSAN_SKIP_$suite"
  local log="$logs/$suite.$index.log"
  if GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index \
     TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$TSAN_SUPPRESSIONS" \
     "$BUILD_DIR/Tests/$suite" --gtest_brief=1 "--gtest_filter=*-${!skip_var:-}" >"$log" 2>&1; then
    status=passed
  else
    status=FAILED
    touch "$log.failed"
  fi
  echo "-- $suite, shard $((index + 1)) of $count: $status"
}
export -f run_one
export BUILD_DIR logs

printf '%s\n' "${runs[@]}" | xargs -P "$PARALLEL" -L 1 bash -c 'run_one $0 $1 $2'
for run in "${runs[@]}"; do
  read -r suite index count <<<"$run"
  echo "== $suite (shard $((index + 1)) of $count)"
  cat "$logs/$suite.$index.log"
done

failed=$(cd "$logs" && ls -- *.failed 2>/dev/null | sed 's/\.log\.failed$//' | tr '\n' ' ')
if [ -n "$failed" ]; then
  echo "!! ThreadSanitizer runs failed: $failed"
  exit 1
fi
echo "== every ThreadSanitizer run passed (${#runs[@]} runs of $# suites)"
