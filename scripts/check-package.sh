#!/usr/bin/env bash
# Installs a package made by scripts/package.sh into a scratch root with dpkg --root
# and checks it: the files are in place (a changelog of this version among them), the
# links in /usr/bin lead to the programs, every shared library the programs need
# resolves, each package of its dependencies is installed on this machine, the desktop
# program's package recommends xdg-utils, and the programs answer --version.
#   scripts/check-package.sh PACKAGE.deb
set -euo pipefail
package=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

# dpkg's own database in the scratch root: an empty status file is enough for a
# package without maintainer scripts. Its dependencies are not in that root, so they
# are checked against this machine below.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
  --log=/dev/null -i "$package" >"$root/dpkg.out" 2>&1 || { cat "$root/dpkg.out" >&2; fail "dpkg -i failed"; }

status=$(dpkg --root="$root" -s orvane-eml2nsf | sed -n 's/^Status: //p')
[[ "$status" == "install ok installed" ]] || fail "package not installed: $status"

expected=(
  usr/lib/orvane-eml2nsf/orvane-eml2nsf-cli
  usr/lib/orvane-eml2nsf/sample.nsf
  usr/bin/orvane-eml2nsf-cli
  usr/share/man/man1/orvane-eml2nsf-cli.1.gz
  usr/share/orvane-eml2nsf/dxl/ImportOrvaneDxl.lss
  usr/share/doc/orvane-eml2nsf/copyright
  usr/share/doc/orvane-eml2nsf/changelog.gz
)
programs=(orvane-eml2nsf-cli)
contents=$(dpkg-deb -c "$package")
if grep -q './usr/lib/orvane-eml2nsf/orvane-eml2nsf$' <<<"$contents"; then
  programs+=(orvane-eml2nsf)
  expected+=(
    usr/lib/orvane-eml2nsf/orvane-eml2nsf
    usr/bin/orvane-eml2nsf
    usr/share/applications/orvane-eml2nsf.desktop
    usr/share/icons/hicolor/scalable/apps/orvane-eml2nsf.svg
    usr/share/metainfo/orvane-eml2nsf.metainfo.xml
    usr/share/man/man1/orvane-eml2nsf.1.gz
    usr/share/orvane-eml2nsf/help/index.html
    usr/share/orvane-eml2nsf/orvane-eml2nsf.conf
  )
fi
for f in "${expected[@]}"; do
  [[ -e "$root/$f" ]] || fail "missing /$f"
done

for p in "${programs[@]}"; do
  target=$(readlink "$root/usr/bin/$p")
  [[ "$target" == "../lib/orvane-eml2nsf/$p" ]] || fail "/usr/bin/$p leads to $target"
  missing=$(ldd "$root/usr/lib/orvane-eml2nsf/$p" | grep 'not found' || true)
  [[ -z "$missing" ]] || fail "$p needs libraries that are not found: $missing"
done

depends=$(dpkg-deb -f "$package" Depends)
[[ -n "$depends" ]] || fail "the package names no dependencies"
# "libc6 (>= 2.34), libqt6core6 (>= 6.4), a | b": every first alternative's package
for dependency in $(echo "$depends" | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g'); do
  dpkg-query -W -f='${Status}' "$dependency" 2>/dev/null | grep -q 'install ok installed' \
    || fail "dependency $dependency is not installed here"
done

if [[ " ${programs[*]} " == *" orvane-eml2nsf "* ]]; then
  # Export and Help open their pages through xdg-open
  [[ "$(dpkg-deb -f "$package" Recommends)" == *xdg-utils* ]] || fail "the package does not recommend xdg-utils"
fi
changelog_head=$(gzip -dc "$root/usr/share/doc/orvane-eml2nsf/changelog.gz" | head -n 1)
[[ "$changelog_head" == "orvane-eml2nsf ($(dpkg-deb -f "$package" Version)) "* ]] \
  || fail "the changelog does not begin with this version: $changelog_head"

version=$("$root/usr/lib/orvane-eml2nsf/orvane-eml2nsf-cli" --version)
[[ "$version" == "orvane-eml2nsf-cli $(dpkg-deb -f "$package" Version)" ]] || fail "--version says: $version"
echo "check-package: $(basename "$package") installs and its programs find their libraries"
