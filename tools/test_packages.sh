#!/usr/bin/env bash
# test_packages.sh: the packages that every group of tests (and make bench,
# make fuzz, make screenshot) needs, installed on Debian or Ubuntu with
# apt-get, as root or through sudo where that asks no password: make
# test-deps, and the first step of make test. Where it cannot install, it
# names what is missing and the command that installs it, and fails.
# .ci/run uses it too. Elsewhere it installs nothing: the configure then
# names the groups of tests it leaves out.
set -euo pipefail

# The one list, tools/test_packages.txt ("group: packages"), which the
# configure reads too. The Windows group's cross compiler and Wine are
# installed on their own, so that a failure there is reported as theirs.
list="$(dirname "$0")/test_packages.txt"
packages=() windows_packages=()
while IFS=: read -r group names; do
  case "$group" in ''|'#'*) continue ;; esac
  read -r -a names <<<"$names"
  for p in "${names[@]}"; do
    case " ${packages[*]} ${windows_packages[*]} " in *" $p "*) continue ;; esac
    if [ "$group" = windows ]; then windows_packages+=("$p"); else packages+=("$p"); fi
  done
done <"$list"

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "test_packages.sh: not Debian or Ubuntu, nothing installed; the configure checks what the tests need"
  exit 0
fi

missing_from() {   # the packages among "$@" that are not installed
  local p
  for p in "$@"; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || printf '%s ' "$p"
  done
}
read -r -a missing <<<"$(missing_from "${packages[@]}")"
read -r -a windows_missing <<<"$(missing_from "${windows_packages[@]}")"
all_missing=("${missing[@]}" "${windows_missing[@]}")
[ ${#all_missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "The tests need packages that are not installed: ${all_missing[*]}." \
       "Install them with: sudo apt-get install ${all_missing[*]}" >&2
  exit 1
fi

apt() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }
echo "Installing what the tests need: ${all_missing[*]}"
apt update >/dev/null
if [ ${#missing[@]} -gt 0 ] && ! apt install --no-install-recommends "${missing[@]}"; then
  echo "Could not install ${missing[*]} (see apt-get above); the tests cannot be built without them" >&2
  exit 1
fi
if [ ${#windows_missing[@]} -gt 0 ] && ! apt install --no-install-recommends "${windows_missing[@]}"; then
  echo "Could not install the Windows build's cross compiler and Wine: ${windows_missing[*]}" \
       "(see apt-get above); pelcfg.exe cannot be built and tested without them" >&2
  exit 1
fi
