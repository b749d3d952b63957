#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
#   scripts/install-deps.sh          what building, running and testing need
#   scripts/install-deps.sh --extra  also what the benchmarks and the fuzz target need
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev nlohmann-json3-dev
  libsqlite3-dev libxml2-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-svg-dev libgl-dev qt6-webengine-dev
  fonts-dejavu-core xvfb xauth desktop-file-utils
  libxml2-utils appstream man-db groff-base dpkg-dev file
)
if [[ "${1:-}" == "--extra" ]]; then
  packages+=(libbenchmark-dev libgmime-3.0-dev clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then as_root=(sudo); fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
