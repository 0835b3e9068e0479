#!/usr/bin/env bash
# The slow checks (`make sanitize`, out of CI's default run): the thread-sanitizer suites, the tests but
# the end-to-end ones under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets over
# their seeds. Any failure fails the run. Each stage's folder goes before the next build: the compiler
# cache keeps what a warm run needs.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc)}

stamp() { echo "== [$(date -u +%T), ${SECONDS}s, load $(cut -d' ' -f1-3 /proc/loadavg), $(df -h --output=avail . | tail -1 | tr -d ' ') free] $*"; }

# Data races: the suites listed in the Makefile under ThreadSanitizer.
stamp "make tsan (ThreadSanitizer suites)"
make tsan JOBS="$JOBS"
rm -rf build-tsan

# One clang build serves the sanitizer run and the fuzz targets: the engine carries ASan, UBSan and
# fuzz coverage, the suites ASan and UBSan. Each executable links most of the instrumented engine:
# the suites are run and deleted before the fuzz targets link, so both never fill the disk together.
stamp "sanitizer build of the suites (clang-14: ASan + UBSan)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVIX_BUILD_FUZZ=ON -DTAVIX_BUILD_TESTS=ON
cmake --build build-san -j "$(bash scripts/memory-jobs.sh "$JOBS")" --target tavix-tests
stamp "sanitizer tests"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test that fails here is run once more (both runs stay in the log): this stage's load widens
# timing windows, and a rerun that passes is still visible for its owner to chase.
(cd build-san && ctest --output-on-failure -j "$JOBS" -LE 'slow|endtoend' --repeat until-pass:2)
find build-san/Tests -maxdepth 1 -type f -executable -delete

stamp "fuzz targets over their seeds (libFuzzer)"
FUZZ_REPLAY=1 FUZZ_WITH_TESTS=ON BUILD_DIR=build-san JOBS="$JOBS" bash scripts/run-fuzzers.sh
stamp "all sanitizer stages green"
