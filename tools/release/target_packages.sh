#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# target_packages.sh ARCH DIR PACKAGE...
# Another architecture's Debian packages (the libraries a cross build links
# and its tests run with), unpacked into DIR, never installed:
#   DIR/root/            all of them in one tree, for the compiler and qemu -L
#   DIR/packages/NAME/   each on its own with its DEBIAN/ (shlibs, symbols),
#                        as dpkg-shlibdeps reads a package being built
# apt-get runs with a configuration of its own in DIR/apt (the machine's
# sources, this architecture only, an empty package database), so nothing
# of the machine's own package setup changes: no dpkg --add-architecture,
# no lists or archives under /var. Done once for a given list of packages.
set -euo pipefail
arch=$1 dir=$2
shift 2
packages=("$@")
export LC_ALL=C

stamp=$dir/packages.list
want="$arch ${packages[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
for tool in apt-get dpkg-deb; do
  command -v "$tool" >/dev/null ||
    { echo "target_packages.sh: $arch libraries need $tool (a Debian or Ubuntu system)" >&2; exit 1; }
done

rm -rf "$dir/root" "$dir/packages" "$dir/debs" "$stamp"
state=$dir/apt
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$dir/debs" "$dir/root" "$dir/packages"
: >"$state/status"
apt=(apt-get -q -o "Dir::State=$state" -o "Dir::State::Lists=$state/lists" -o "Dir::State::status=$state/status"
     -o "Dir::Cache=$state/cache" -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch")
# As root apt-get would hand the downloads to its own user, who may not
# enter this folder.
[ "$(id -u)" -ne 0 ] || apt+=(-o APT::Sandbox::User=root)

"${apt[@]}" update >"$dir/apt.log" 2>&1 ||
  { echo "target_packages.sh: apt-get update for $arch failed:" >&2; tail -5 "$dir/apt.log" >&2; exit 1; }
(cd "$dir/debs" && "${apt[@]}" download "${packages[@]}") >>"$dir/apt.log" 2>&1 ||
  { echo "target_packages.sh: apt-get download of $arch packages failed:" >&2; tail -5 "$dir/apt.log" >&2; exit 1; }

for deb in "$dir"/debs/*.deb; do
  name=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -x "$deb" "$dir/root"
  dpkg-deb -R "$deb" "$dir/packages/$name"
done

# Links to an absolute path (libtinfo.so -> /lib/...) would leave the tree
# for the machine's own files: each points into its tree instead, relatively.
relative_links() {   # TREE
  local tree=$1 link target
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    case $target in
      /*) ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$tree$target")" "$link" ;;
    esac
  done < <(find "$tree" -type l -print0)
}
relative_links "$dir/root"
for package in "$dir"/packages/*; do
  relative_links "$package"
done

# What is unpacked is all that is kept.
rm -rf "$dir/debs" "$state"
echo "$want" >"$stamp"
