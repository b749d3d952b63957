#!/usr/bin/env bash
# Takes pictures of the desktop program's main window at work, for the README: the
# sample mail folder opened, one of its folders listed and a message previewed (FILE);
# then every folder saved into a new database, the log showing the finished run (FILE2).
#   scripts/screenshot.sh [--xvfb] [FILE [FILE2]]
#   (defaults: docs/screenshot.png, docs/conversion.png)
# Draws on Qt's offscreen platform, or under Xvfb with --xvfb; either way no display
# is needed. Settings and temp files of the run stay out of the user's own.
set -euo pipefail
cd "$(dirname "$0")/.."

use_xvfb=0
if [[ "${1:-}" == "--xvfb" ]]; then use_xvfb=1; shift; fi
out="${1:-docs/screenshot.png}"
out_conversion="${2:-docs/conversion.png}"
build="${BUILD_DIR:-build}"

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvane-eml2nsf

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" TMPDIR="$scratch"
# The browser engine's sandbox cannot start as root (containers, CI).
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
mkdir -p "$(dirname "$out")" "$(dirname "$out_conversion")"
program="$build/bin/orvane-eml2nsf"
args=(--screenshot "$out" --conversion-screenshot "$out_conversion" samples/mail)
if [[ $use_xvfb -eq 1 ]]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$program" "${args[@]}"
else
  QT_QPA_PLATFORM=offscreen "$program" "${args[@]}"
fi
echo "Saved $out and $out_conversion"
