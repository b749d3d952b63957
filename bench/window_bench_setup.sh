# shellcheck shell=bash
# What the window benchmarks' scripts share; sourced by run_listing.sh and
# run_conversion.sh after `set -euo pipefail`.
#
# Environment: ORVANE_BENCH_BUILD_DIR (default build-bench-gui), ORVANE_BENCH_COUNT
# (default 20000), ORVANE_BENCH_SEED (1), ORVANE_BENCH_RUNS (3), ORVANE_BENCH_JOBS (2),
# TMPDIR (where the work folder is made).

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVANE_BENCH_BUILD_DIR:-$root/build-bench-gui}
count=${ORVANE_BENCH_COUNT:-20000}
seed=${ORVANE_BENCH_SEED:-1}
# shellcheck disable=SC2034  # read by the scripts that source this file
runs=${ORVANE_BENCH_RUNS:-3}
jobs=${ORVANE_BENCH_JOBS:-2}

# build_bench_programs TARGET...: the generator and the command line, and the given
# benchmark programs, in a Release build with the benchmarks on.
build_bench_programs() {
  cmake -S "$root" -B "$build" -G Ninja -DORVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$jobs" --target orvane-bench-gen "$@" orvane-eml2nsf-cli
}

# make_work_folder NAME: sets work to a new private folder orvane-NAME.* under TMPDIR,
# removed with everything in it when the script exits.
make_work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-$1.XXXXXX")
  trap 'rm -rf -- "$work"' EXIT
}

# generate_corpus FOLDER [NOTE]: writes $count generated messages into FOLDER; NOTE ends
# the progress line ("into one folder").
generate_corpus() {
  echo "== Generating $count messages (seed $seed)${2:+ $2}"
  "$build/bin/orvane-bench-gen" "$1" --count "$count" --seed "$seed" >/dev/null
}
