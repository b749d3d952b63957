#!/usr/bin/env bash
# Lists one folder of generated messages in the desktop program and with
# "orvane-eml2nsf-cli list", and times the message grid with 100,000 rows.
#
#   bench/run_listing.sh
#
# Environment: as bench/window_bench_setup.sh says (build folder, message count, seed,
# runs, build jobs, TMPDIR).
set -euo pipefail
source "$(dirname "$0")/window_bench_setup.sh"

build_bench_programs orvane-bench-listing
make_work_folder listing
generate_corpus "$work/corpus" "into one folder"
mkdir "$work/flat"
find "$work/corpus" -type f -name '*.eml' -exec mv -t "$work/flat" {} +

export QT_QPA_PLATFORM=offscreen
"$build/bin/orvane-bench-listing" "$work/flat" "$build/bin/orvane-eml2nsf-cli" --runs "$runs"
