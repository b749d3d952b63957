#!/usr/bin/env bash
# Searches one folder of generated messages with "orvane-eml2nsf-cli search" and lists
# it with "orvane-eml2nsf-cli list", in turn, and prints each pair's wall times and the
# ratio search/list. The text searched for occurs nowhere, so every message's headers
# and body text are searched to the end. The goal: the median ratio at most 3.
#
#   bench/run_search.sh
#
# Needs neither the GUI nor the other benchmarks' libraries: the generator is compiled
# on its own.
#
# Environment: ORVANE_BENCH_BUILD_DIR (default build-search), ORVANE_BENCH_COUNT
# (default 20000), ORVANE_BENCH_SEED (1), ORVANE_BENCH_RUNS (5), ORVANE_BENCH_JOBS (2),
# TMPDIR (where the work folder is made).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BENCH_BUILD_DIR:-$root/build-search}
count=${ORVANE_BENCH_COUNT:-20000}
seed=${ORVANE_BENCH_SEED:-1}
runs=${ORVANE_BENCH_RUNS:-5}
jobs=${ORVANE_BENCH_JOBS:-2}

cmake -S "$root" -B "$build" -G Ninja -DORVANE_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target orvane-eml2nsf-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-search.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -o "$work/gen" "$root/bench/generate_corpus.cpp"
echo "== Generating $count messages (seed $seed) into one folder"
"$work/gen" "$work/corpus" --count "$count" --seed "$seed" >/dev/null
mkdir "$work/flat"
find "$work/corpus" -type f -name '*.eml' -exec mv -t "$work/flat" {} +

cli=$build/bin/orvane-eml2nsf-cli
# seconds of wall time of one run of the command, its output thrown away
wall() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}

wall "$cli" list "$work/flat" >/dev/null  # warm the page cache
ratios=()
echo "== $runs pairs: list, then search"
for ((i = 1; i <= runs; i++)); do
  list=$(wall "$cli" list "$work/flat")
  search=$(wall "$cli" search "$work/flat" "zqxjv")
  ratio=$(echo "scale=3; $search / $list" | bc)
  ratios+=("$ratio")
  echo "list ${list}s  search ${search}s  search/list $ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "median search/list: $median"
