#!/usr/bin/env bash
# Converts a tree of generated messages into a new database from the desktop program
# (Save) and with "orvane-eml2nsf-cli convert", and reports both times and the longest
# block of the window's event loop.
#
#   bench/run_conversion.sh
#
# Environment: as bench/window_bench_setup.sh says (build folder, message count, seed,
# runs, build jobs, TMPDIR, which also holds the databases).
set -euo pipefail
source "$(dirname "$0")/window_bench_setup.sh"

build_bench_programs orvane-bench-conversion
make_work_folder conversion
generate_corpus "$work/corpus"
mkdir "$work/out"

export QT_QPA_PLATFORM=offscreen
"$build/bin/orvane-bench-conversion" "$work/corpus" "$build/bin/orvane-eml2nsf-cli" "$work/out" --runs "$runs"
