#!/usr/bin/env bash
# Builds the benchmark configuration, generates the corpus once into a private temp
# folder, runs the MIME and Notes benchmarks over it and prints their figures.
#
#   bench/run.sh [extra --benchmark_* flags for both benchmarks]
#
# Environment:
#   ORVANE_BENCH_BUILD_DIR  build folder (default: build-bench in the source tree)
#   ORVANE_BENCH_COUNT      messages to generate (default 20000)
#   ORVANE_BENCH_SEED       generator seed (default 1)
#   ORVANE_BENCH_CORPUS     use this existing corpus folder instead of generating one
#   ORVANE_BENCH_JOBS       build jobs (default 2)
#   TMPDIR                  where the corpus and the databases are written
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BENCH_BUILD_DIR:-$root/build-bench}
count=${ORVANE_BENCH_COUNT:-20000}
seed=${ORVANE_BENCH_SEED:-1}
jobs=${ORVANE_BENCH_JOBS:-2}

cmake -S "$root" -B "$build" -G Ninja -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target orvane-bench-gen orvane-bench-mime orvane-bench-notes

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

corpus=${ORVANE_BENCH_CORPUS:-}
if [[ -z $corpus ]]; then
  corpus=$work/corpus
  echo "== Generating $count messages (seed $seed)"
  "$build/bin/orvane-bench-gen" "$corpus" --count "$count" --seed "$seed"
fi

echo
echo "== MIME: ReadEmlFile + BuildMailSummary against GMime 3"
"$build/bin/orvane-bench-mime" "$corpus" "$@"

echo
echo "== Notes: conversion into a new database against the bare SQLite floor"
"$build/bin/orvane-bench-notes" "$corpus" --work "$work" "$@"
