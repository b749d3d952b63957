#!/usr/bin/env bash
# Takes a picture of the desktop program's main window at work, for the README: the
# sample mail folder opened, one of its folders listed and a message previewed.
#   scripts/screenshot.sh [--xvfb] [FILE]     (default FILE: docs/screenshot.png)
# Draws on Qt's offscreen platform, or under Xvfb with --xvfb; either way no display
# is needed. Settings and temp files of the run stay out of the user's own.
set -euo pipefail
cd "$(dirname "$0")/.."

use_xvfb=0
if [[ "${1:-}" == "--xvfb" ]]; then use_xvfb=1; shift; fi
out="${1:-docs/screenshot.png}"
build="${BUILD_DIR:-build}"

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvane-eml2nsf

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" TMPDIR="$scratch"
# The browser engine's sandbox cannot start as root (containers, CI).
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
mkdir -p "$(dirname "$out")"
program="$build/bin/orvane-eml2nsf"
if [[ $use_xvfb -eq 1 ]]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$program" --screenshot "$out" samples/mail
else
  QT_QPA_PLATFORM=offscreen "$program" --screenshot "$out" samples/mail
fi
echo "Saved $out"
