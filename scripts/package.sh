#!/usr/bin/env bash
# Builds the Debian package: a release build in build-package/, cpack -G DEB, and the
# install check. Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
package=$(ls "$build"/orvane-eml2nsf_*.deb)
scripts/check-package.sh "$package"
echo "$package"
