#!/usr/bin/env bash
# Searches one folder of generated messages in the desktop program, against
# "orvane-eml2nsf-cli list" and "orvane-eml2nsf-cli search" of the same folder, with
# the longest event-loop block of the window. The goals: the window's search at most
# 3 times the list's time, and no block over 100 ms.
#
#   bench/run_window_search.sh
#
# Environment: as bench/window_bench_setup.sh says (build folder, message count, seed,
# runs, build jobs, TMPDIR).
set -euo pipefail
source "$(dirname "$0")/window_bench_setup.sh"

build_bench_programs orvane-bench-search
make_work_folder search
generate_corpus "$work/corpus" "into one folder"
mkdir "$work/flat"
find "$work/corpus" -type f -name '*.eml' -exec mv -t "$work/flat" {} +

export QT_QPA_PLATFORM=offscreen
"$build/bin/orvane-bench-search" "$work/flat" "$build/bin/orvane-eml2nsf-cli" --runs "$runs"
