#!/usr/bin/env bash
# Builds the project, converts the sample mail folder tree into a new Notes database
# with the command-line program and prints what the database holds, then starts the
# desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

out="$PWD/out"
mkdir -p "$out"
echo "== Converting samples/mail into a new database under $out"
build/bin/orvane-eml2nsf-cli convert samples/mail --new "$out"
db=$(ls -td "$out"/EML2NSFConversion_*/ | head -n 1)output.nsf
echo "== What $db holds"
build/bin/orvane-eml2nsf-cli dump "$db"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: to start the desktop program here, run: xvfb-run -a build/bin/orvane-eml2nsf"
  exit 0
fi
exec build/bin/orvane-eml2nsf
