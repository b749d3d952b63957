#!/usr/bin/env bash
# Lists one folder of generated messages in the desktop program and with
# "orvane-eml2nsf-cli list", and times the message grid with 100,000 rows.
#
#   bench/run_listing.sh
#
# Environment: ORVANE_BENCH_BUILD_DIR (default build-bench-gui), ORVANE_BENCH_COUNT
# (default 20000), ORVANE_BENCH_SEED (1), ORVANE_BENCH_RUNS (3), ORVANE_BENCH_JOBS (2),
# TMPDIR (where the corpus is written).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BENCH_BUILD_DIR:-$root/build-bench-gui}
count=${ORVANE_BENCH_COUNT:-20000}
seed=${ORVANE_BENCH_SEED:-1}
runs=${ORVANE_BENCH_RUNS:-3}
jobs=${ORVANE_BENCH_JOBS:-2}

cmake -S "$root" -B "$build" -G Ninja -DORVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target orvane-bench-gen orvane-bench-listing orvane-eml2nsf-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-listing.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
echo "== Generating $count messages (seed $seed) into one folder"
"$build/bin/orvane-bench-gen" "$work/corpus" --count "$count" --seed "$seed" >/dev/null
mkdir "$work/flat"
find "$work/corpus" -type f -name '*.eml' -exec mv -t "$work/flat" {} +

export QT_QPA_PLATFORM=offscreen
"$build/bin/orvane-bench-listing" "$work/flat" "$build/bin/orvane-eml2nsf-cli" --runs "$runs"
