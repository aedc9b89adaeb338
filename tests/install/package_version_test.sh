#!/usr/bin/env bash
# The package's version on each release it may be built on
# (debian/version-for-release), and that those versions sort the way
# upgrades go: Debian 12's build below Debian 13's, both below the plain
# version that testing gets, and that below the next upstream version.
#
#   package_version_test.sh <source dir>
set -uo pipefail
source=${1:?usage: package_version_test.sh <source dir>}
version_for=$source/debian/version-for-release
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# version_on <os-release lines...>: the version of 0.1.0 built there.
version_on() {
  printf '%s\n' "$@" >"$tmp/os-release"
  "$version_for" 0.1.0 "$tmp/os-release"
}

# release | os-release | expected version
while IFS='|' read -r release fields expected; do
  IFS=';' read -r -a lines <<<"$fields"
  got=$(version_on "${lines[@]}")
  if [ "$got" = "$expected" ]; then
    echo "ok: $release: $got"
  else
    echo "FAIL: $release: $got, not $expected"
    failed=1
  fi
  printf -v "v_${release//[^a-z0-9]/_}" %s "$got"
done <<'CASES'
debian12|PRETTY_NAME="Debian GNU/Linux 12 (bookworm)";ID=debian;VERSION_ID="12";VERSION_CODENAME=bookworm|0.1.0~deb12u1
debian13|PRETTY_NAME="Debian GNU/Linux 13 (trixie)";ID=debian;VERSION_ID="13";VERSION_CODENAME=trixie|0.1.0~deb13u1
testing|PRETTY_NAME="Debian GNU/Linux forky/sid";ID=debian;VERSION_CODENAME=forky|0.1.0
other|PRETTY_NAME="Another system 24.04";ID=other;ID_LIKE=debian;VERSION_ID="24.04"|0.1.0
CASES

# lower <a> <b>: dpkg sorts a below b.
lower() {
  if dpkg --compare-versions "$1" lt "$2"; then
    echo "ok: $1 < $2"
  else
    echo "FAIL: $1 is not below $2"
    failed=1
  fi
}
# shellcheck disable=SC2154  # set by printf -v above
{
  lower "$v_debian12" "$v_debian13"
  lower "$v_debian13" "$v_testing"
  lower "$v_testing" 0.1.1
  lower 0.0.9 "$v_debian12"
}

exit $failed
