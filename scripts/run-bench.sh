#!/usr/bin/env bash
# Runs the benchmarks the way their figures can be trusted: each benchmark source file's rows in a
# process of their own (a row no longer pays for the objects earlier rows left behind), the files in a
# shuffled order, for a number of rounds. Then prints, for every pair of Bench/BenchGoals.txt, the
# engine row's time over its peer's in each round beside the goal.
#
#   scripts/run-bench.sh [--rounds N] [--only REGEX] [--build-dir DIR] [--out DIR]
#
# --only keeps the source files whose path (under Bench/) matches the extended regex. Results stay in
# OUT/round-K/<file>.json (standard output of the process, google-benchmark's JSON) beside each
# process's standard error in a .log file. BENCH_ROUNDS, BUILD_DIR and BENCH_OUT set the defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

ROUNDS=${BENCH_ROUNDS:-2}
BUILD_DIR=${BUILD_DIR:-build-bench}
OUT=${BENCH_OUT:-}
ONLY=
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) ROUNDS=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    --build-dir) BUILD_DIR=$2; shift 2 ;;
    --out) OUT=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-bench.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
if ! [[ "$ROUNDS" =~ ^[1-9][0-9]*$ ]]; then
  echo "run-bench.sh: --rounds needs a positive number, not '$ROUNDS'" >&2
  exit 2
fi
BUILD_DIR=$(cd "$BUILD_DIR" 2>/dev/null && pwd) || { echo "run-bench.sh: no build folder '$BUILD_DIR'" >&2; exit 2; }
BENCH="$BUILD_DIR/Bench/tavix-bench"
if [ ! -x "$BENCH" ]; then
  echo "run-bench.sh: $BENCH is not built (configure with -DTAVIX_BUILD_BENCH=ON)" >&2
  exit 2
fi
for tool in jq shuf awk; do
  command -v "$tool" > /dev/null || { echo "run-bench.sh: needs $tool" >&2; exit 2; }
done
OUT=${OUT:-$BUILD_DIR/bench-results}
# Absolute: each process runs from the build folder.
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
GOALS="$ROOT/Bench/BenchGoals.txt"

# The rows each source file registers: the function names of its BENCHMARK, BENCHMARK_CAPTURE and
# BENCHMARK_TEMPLATE lines and the names its rows are given with ->Name("..."). A row's full name is the function's, then "/" (arguments) or "<" (types).
declare -A FILTER
files=()
while IFS= read -r source; do
  relative=${source#Bench/}
  if [ -n "$ONLY" ] && ! [[ "$relative" =~ $ONLY ]]; then
    continue
  fi
  names=$({ grep -ohE '^\s*BENCHMARK(_CAPTURE|_TEMPLATE)?\(\s*[A-Za-z_][A-Za-z0-9_]*' "$source" | sed -E 's/.*\(\s*//' || true
    grep -ohE -- '->Name\("[A-Za-z_][A-Za-z0-9_]*"' "$source" | sed -E 's/.*\("//; s/"$//' || true; } | sort -u | paste -sd '|' -)
  if [ -n "$names" ]; then
    FILTER[$relative]="^($names)([/<].*)?\$"
    files+=("$relative")
  fi
done < <(find Bench -name '*.cpp' | sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "run-bench.sh: no benchmark source matches '$ONLY'" >&2
  exit 2
fi

# A registered row that no file's filter takes would never run: say so rather than drop it.
if [ -z "$ONLY" ]; then
  all_filters=$(for f in "${files[@]}"; do echo "${FILTER[$f]}"; done)
  while IFS= read -r row; do
    matched=0
    while IFS= read -r filter; do
      if [[ "$row" =~ $filter ]]; then matched=1; break; fi
    done <<< "$all_filters"
    [ $matched -eq 1 ] || echo "run-bench.sh: row $row belongs to no source file's filter; it is not run" >&2
  done < <(cd "$BUILD_DIR" && "$BENCH" --benchmark_list_tests=true 2> /dev/null | tee "$BUILD_DIR/bench-rows.txt")
  # A pair naming a row that does not exist would only ever show "not run".
  grep -v '^\s*#' "$GOALS" | awk 'NF >= 3 { print $1; print $2 }' | while IFS= read -r row; do
    grep -qxF -- "$row" "$BUILD_DIR/bench-rows.txt" || echo "run-bench.sh: Bench/BenchGoals.txt names $row, which no benchmark registers" >&2
  done
fi

echo "== ${#files[@]} benchmark files, $ROUNDS round(s), load average $(cut -d' ' -f1-3 /proc/loadavg)"
failed=()
for round in $(seq 1 "$ROUNDS"); do
  round_dir="$OUT/round-$round"
  rm -rf "$round_dir"
  mkdir -p "$round_dir"
  mapfile -t order < <(printf '%s\n' "${files[@]}" | shuf)
  for relative in "${order[@]}"; do
    key=${relative%.cpp}
    key=${key//\//_}
    started=$(date +%s.%N)
    # The benchmarks' own working folder: the device rows keep their shader cache there.
    if (cd "$BUILD_DIR" && "$BENCH" "--benchmark_filter=${FILTER[$relative]}" --benchmark_format=json \
        > "$round_dir/$key.json" 2> "$round_dir/$key.log") && jq -e '.benchmarks' "$round_dir/$key.json" > /dev/null 2>&1; then
      printf '   round %d  %-52s %6.1f s\n' "$round" "$relative" "$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')"
    else
      echo "!! round $round: $relative failed (see $round_dir/$key.log)"
      failed+=("round $round: $relative")
    fi
  done
  # One line per row: name, real and CPU time in nanoseconds (rows report in their own units).
  for result in "$round_dir"/*.json; do
    jq -r '.benchmarks[]? | select(.run_type != "aggregate") |
      (if .time_unit == "s" then 1e9 elif .time_unit == "ms" then 1e6 elif .time_unit == "us" then 1e3 else 1 end) as $scale |
      [.name, (.real_time * $scale), (.cpu_time * $scale), (.error_occurred // false)] | @tsv' "$result" 2> /dev/null || true
  done > "$round_dir/rows.tsv"
done
echo "== load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"

# The pairs: engine row, peer row, goal (the largest ratio that meets it), the time compared.
awk -v rounds="$ROUNDS" -v only="$ONLY" '
  BEGIN { FS = "\t" }
  FILENAME ~ /rows\.tsv$/ {
    split(FILENAME, parts, "/round-"); split(parts[length(parts)], tail, "/"); round = tail[1]
    real[round, $1] = $2; cpu[round, $1] = $3; bad[round, $1] = $4
    next
  }
  {
    sub(/#.*/, ""); n = split($0, field, /[ \t]+/)
    j = 0; for (i = 1; i <= n; ++i) if (field[i] != "") cell[++j] = field[i]
    if (j == 0) next
    if (j < 3) { printf "!! Bench/BenchGoals.txt: \"%s\" needs engine row, peer row and goal\n", $0; next }
    pairs++; engine[pairs] = cell[1]; peer[pairs] = cell[2]; goal[pairs] = cell[3]
    kind[pairs] = (j >= 4 && cell[4] == "cpu") ? "cpu" : "real"
  }
  END {
    printf "\n%-48s %-42s %5s %4s", "engine row", "peer row", "goal", "time"
    for (r = 1; r <= rounds; ++r) printf " %8s", "round " r
    printf "  met\n"
    for (p = 1; p <= pairs; ++p) {
      met = 0; shown = 0
      # A run of some files only shows the pairs it measured.
      if (only != "") {
        for (r = 1; r <= rounds; ++r) if ((r, engine[p]) in real || (r, peer[p]) in real) shown = 1
        if (!shown) continue
        shown = 0
      }
      if (goal[p] == "-") printf "%-48s %-42s %5s %4s", engine[p], peer[p], "-", kind[p]
      else printf "%-48s %-42s %4.2fx %4s", engine[p], peer[p], goal[p], kind[p]
      for (r = 1; r <= rounds; ++r) {
        e = (kind[p] == "cpu") ? cpu[r, engine[p]] : real[r, engine[p]]
        q = (kind[p] == "cpu") ? cpu[r, peer[p]] : real[r, peer[p]]
        if (e == "" || q == "" || q + 0 <= 0 || bad[r, engine[p]] == "true" || bad[r, peer[p]] == "true") {
          printf " %8s", "-"
          continue
        }
        ratio = e / q; shown++
        if (goal[p] != "-" && ratio <= goal[p] + 0) met++
        printf " %7.2fx", ratio
      }
      printf "  %s\n", shown == 0 ? "not run" : goal[p] == "-" ? "no goal" : met "/" shown
    }
  }' "$OUT"/round-*/rows.tsv "$GOALS"

if [ ${#failed[@]} -gt 0 ]; then
  printf '!! %s\n' "${failed[@]}"
  exit 1
fi
