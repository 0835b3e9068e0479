#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 and runs each for FUZZ_SECONDS (default 60), all at
# once. Fails when any target finds a crash, a leak-free sanitizer report or a timeout.
# FUZZ_REPLAY=1 runs each target once over its seeds in Fuzz/Seeds/ instead (every input a past
# run found, so the result does not depend on chance: CI uses it). FUZZ_BUILD_ONLY=1 stops after
# the build. FUZZ_WITH_TESTS=ON builds the test suites in the same
# folder too (the sanitizer test run of CI uses them: one instrumented build serves both); a replay
# builds only the fuzz targets, so suites deleted after their run stay deleted.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${JOBS:-$(nproc)}
WITH_TESTS=${FUZZ_WITH_TESTS:-OFF}
# Instrumented links: no more jobs than the memory holds.
JOBS=$(bash "$(dirname "$0")/memory-jobs.sh" "$JOBS")

CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVIX_BUILD_FUZZ=ON -DTAVIX_BUILD_TESTS="$WITH_TESTS"
if [ "$WITH_TESTS" = ON ] && [ "${FUZZ_REPLAY:-0}" != 1 ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS"
else
  cmake --build "$BUILD_DIR" -j "$JOBS" --target tavix-fuzzers
fi
if [ "${FUZZ_BUILD_ONLY:-0}" = 1 ]; then
  exit 0
fi

mapfile -t targets < <(grep -v '^$' "$BUILD_DIR/fuzz-targets.txt" || true)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [ "${FUZZ_REPLAY:-0}" = 1 ]; then
  status=0
  for target in "${targets[@]}"; do
    seed_dir="Fuzz/Seeds/${target#fuzz-}"
    if [ ! -d "$seed_dir" ]; then
      echo "== $target: no seeds"
      continue
    fi
    # -runs=0 executes the given corpus once and stops.
    if "$BUILD_DIR/Fuzz/$target" -runs=0 -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$BUILD_DIR/$target-" "$seed_dir" > "$BUILD_DIR/$target.log" 2>&1; then
      echo "== $target: $(ls "$seed_dir" | wc -l) seeds pass"
    else
      echo "!! $target failed on a seed:"
      tail -n 60 "$BUILD_DIR/$target.log"
      status=1
    fi
  done
  exit $status
fi

pids=()
for target in "${targets[@]}"; do
  corpus="$BUILD_DIR/corpus/$target"
  mkdir -p "$corpus"
  seeds=()
  seed_dir="Fuzz/Seeds/${target#fuzz-}"
  if [ -d "$seed_dir" ]; then seeds=("$seed_dir"); fi
  echo "== $target for ${SECONDS_EACH}s"
  "$BUILD_DIR/Fuzz/$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD_DIR/$target-" "$corpus" "${seeds[@]}" > "$BUILD_DIR/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    tail -n 2 "$BUILD_DIR/${targets[$i]}.log"
  else
    echo "!! ${targets[$i]} found a fault:"
    tail -n 60 "$BUILD_DIR/${targets[$i]}.log"
    status=1
  fi
done
exit $status
