#!/usr/bin/env bash
# Converts a tree of generated messages into a new database from the desktop program
# (Save) and with "orvane-eml2nsf-cli convert", and reports both times and the longest
# block of the window's event loop.
#
#   bench/run_conversion.sh
#
# Environment: ORVANE_BENCH_BUILD_DIR (default build-bench-gui), ORVANE_BENCH_COUNT
# (default 20000), ORVANE_BENCH_SEED (1), ORVANE_BENCH_RUNS (3), ORVANE_BENCH_JOBS (2),
# TMPDIR (where the corpus and the databases are written).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BENCH_BUILD_DIR:-$root/build-bench-gui}
count=${ORVANE_BENCH_COUNT:-20000}
seed=${ORVANE_BENCH_SEED:-1}
runs=${ORVANE_BENCH_RUNS:-3}
jobs=${ORVANE_BENCH_JOBS:-2}

cmake -S "$root" -B "$build" -G Ninja -DORVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target orvane-bench-gen orvane-bench-conversion orvane-eml2nsf-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-conversion.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
echo "== Generating $count messages (seed $seed)"
"$build/bin/orvane-bench-gen" "$work/corpus" --count "$count" --seed "$seed" >/dev/null
mkdir "$work/out"

export QT_QPA_PLATFORM=offscreen
"$build/bin/orvane-bench-conversion" "$work/corpus" "$build/bin/orvane-eml2nsf-cli" "$work/out" --runs "$runs"
