#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dist.sh OUT VERSION SOURCE_DIR name=file...
# Packs the release set into OUT from what the build made:
#   com=PELCFG.COM dostxt=PELCFG.TXT (DOS form) exe=pelcfg.exe
#   wintxt=PELCFG-WINDOWS.TXT manpage=pelcfg.1
#   maintainer="Name <address>" (the Debian package's)
#   deb=ARCH:TOOLS:PACKAGES:PROGRAM     a Debian package, one for each ARCH
#   static=ARCH:MACHINE:TOOLS:PROGRAM   a static Linux tarball, one for each
#   absent="FILES: why"                 what the configure could not build
# ARCH is Debian's architecture, MACHINE the kernel's name for it (uname -m),
# TOOLS the prefix of its binutils (aarch64-linux-gnu; "-": this machine's),
# PACKAGES its libraries' Debian packages unpacked one a folder, as
# tools/release/target_packages.sh leaves them ("-": this machine's
# installed ones), and PROGRAM the terminal build for it.
# The same sources give the same bytes: every time in every archive is
# SOURCE_DATE_EPOCH (unset: the time of the last commit), every archive lists
# its entries in a fixed order, and no owner, user or folder of this machine
# goes in. What cannot be made here is named and left out; the end fails
# then, except for what needs git where the tree has none.
set -euo pipefail
out=$1 version=$2 src=$3
shift 3
declare -A file
debs=() statics=() absent=()
for arg in "$@"; do
  case $arg in
    deb=*) debs+=("${arg#*=}") ;;
    static=*) statics+=("${arg#*=}") ;;
    absent=*) absent+=("${arg#*=}") ;;
    *) file[${arg%%=*}]=${arg#*=} ;;
  esac
done
# Who the Debian package names as its maintainer (CMake: PELCFG_MAINTAINER).
maintainer=${file[maintainer]:-the pelcfg authors <pelcfg@example.org>}

for tool in zip gzip tar strip sha256sum; do
  command -v "$tool" >/dev/null || { echo "dist.sh: make dist needs $tool (Debian: zip, gzip, tar, binutils, coreutils)" >&2; exit 1; }
done
export LC_ALL=C TZ=UTC
umask 022
missing=("${absent[@]}")

commit_time() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
  elif git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$src" log -1 --format=%ct
  else
    # A source tarball carries its commit's time in this file (git archive
    # writes it in; see .gitattributes).
    local stamp
    stamp=$(cat "$src/tools/release/commit-time" 2>/dev/null || true)
    case $stamp in
      '' | *[!0-9]*) echo "dist.sh: no SOURCE_DATE_EPOCH, no git and no commit time in the tree" >&2; exit 1 ;;
      *) echo "$stamp" ;;
    esac
  fi
}
SOURCE_DATE_EPOCH=$(commit_time)
export SOURCE_DATE_EPOCH
day=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)

work=$(mktemp -d "${TMPDIR:-/tmp}/pelcfg-dist.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

# Files and folders of a staged tree: the release time, and modes that do
# not depend on the umask of whoever checked the tree out.
settle() {   # DIR
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod u=rwX,go=rX {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# zip_dos ZIP DIR ENTRY...: Info-ZIP in DOS form (-k: DOS names and
# attributes, no Unix owner or mode), no extra fields (-X), entries in
# the order given; the times in a zip are local, and TZ is UTC here.
zip_dos() {
  local zip=$1 dir=$2
  shift 2
  settle "$dir"
  rm -f "$zip"
  (cd "$dir" && zip -q -9 -k -X "$zip" "$@")
}

# tar_gz TARBALL DIR TOP: DIR as TOP/ in a tarball of sorted entries owned by root.
tar_gz() {
  local tarball=$1 dir=$2 top=$3
  settle "$dir"
  tar -C "$(dirname "$dir")" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
      --format=gnu --transform="s,^$(basename "$dir"),$top," -cf - "$(basename "$dir")" | gzip -9n >"$tarball"
}

need() {   # NAME WHAT: is file[NAME] there?
  if [ -z "${file[$1]:-}" ]; then
    missing+=("$2: not built here (the configure says why)")
    return 1
  elif [ ! -s "${file[$1]}" ]; then
    missing+=("$2: ${file[$1]} is missing")
    return 1
  fi
}

crlf() { awk '{ sub(/\r$/, ""); printf "%s\r\n", $0 }' "$1" >"$2"; }

crlf "$src/LICENSE" "$work/LICENSE.TXT"
if LC_ALL=C grep -q '[^ -~]' <(tr -d '\r\n' <"$work/LICENSE.TXT"); then
  echo "dist.sh: LICENSE is not plain ASCII" >&2
  exit 1
fi

# --- The source, from git ---------------------------------------------------
source_tarball=pelcfg-$version.tar.gz
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
    echo "dist.sh: note: $source_tarball holds the last commit, not the changes beside it" >&2
  fi
  # Modes as the commit has them, whatever tar.umask this git is set to.
  git -C "$src" -c tar.umask=0022 archive --format=tar --prefix="pelcfg-$version/" HEAD | gzip -9n >"$out/$source_tarball"
  mkdir "$work/source"
  tar -C "$work/source" -xzf "$out/$source_tarball"
else
  # An unpacked source tarball is no checkout: it makes everything else.
  echo "dist.sh: no git here: $source_tarball and PELCFG.ZIP, which holds the sources, are made only from a git checkout" >&2
fi

# --- DOS: the zip for the game's folder, and the FreeDOS package -------------
if need com "pelcfg-$version-dos.zip and PELCFG.ZIP, without PELCFG.COM" &&
   need dostxt "pelcfg-$version-dos.zip and PELCFG.ZIP, without PELCFG.TXT in DOS form"; then
  mkdir "$work/dos"
  cp "${file[com]}" "$work/dos/PELCFG.COM"
  cp "${file[dostxt]}" "$work/dos/PELCFG.TXT"
  cp "$work/LICENSE.TXT" "$work/dos/LICENSE.TXT"
  zip_dos "$out/pelcfg-$version-dos.zip" "$work/dos" PELCFG.COM PELCFG.TXT LICENSE.TXT

  if [ -d "$work/source" ]; then
    package=$work/freedos
    mkdir -p "$package/APPINFO" "$package/BIN" "$package/DOC/PELCFG" "$package/SOURCE/PELCFG"
    cp "${file[com]}" "$package/BIN/PELCFG.COM"
    cp "${file[dostxt]}" "$package/DOC/PELCFG/PELCFG.TXT"
    cp "$work/LICENSE.TXT" "$package/DOC/PELCFG/LICENSE.TXT"
    # The sources keep their long names inside a zip of their own, as
    # FreeDOS packages carry them.
    settle "$work/source"
    (cd "$work/source" && find "pelcfg-$version" -print | sort | zip -q -9 -X -@ "$package/SOURCE/PELCFG/SOURCES.ZIP")
    # The package's description for the FreeDOS package manager: lines of
    # at most 78 characters, as TYPE shows them on an 80-column screen;
    # a longer value goes on in indented lines.
    cat >"$work/lsm" <<EOF
Begin3
Title:          PELCFG
Version:        $version
Entered-date:   $day
Description:    Chooses the five screen colours of the text adventure
                BRASS PELICAN
Summary:        Colour configuration for BRASS PELICAN: five colours, one
                key each, saved to PEL.CFG
Keywords:       colours, configuration, game, BRASS PELICAN
Author:         the pelcfg authors
Maintained-by:  the pelcfg authors
Primary-site:   pelcfg-$version.tar.gz (source) and PELCFG.ZIP, in the
                pelcfg release set
Platforms:      DOS 3.0 or later, 386 or later, colour display
Copying-policy: MIT
End
EOF
    crlf "$work/lsm" "$package/APPINFO/PELCFG.LSM"
    zip_dos "$out/PELCFG.ZIP" "$package" APPINFO APPINFO/PELCFG.LSM BIN BIN/PELCFG.COM DOC DOC/PELCFG \
      DOC/PELCFG/LICENSE.TXT DOC/PELCFG/PELCFG.TXT SOURCE SOURCE/PELCFG SOURCE/PELCFG/SOURCES.ZIP
  fi
fi

# --- Windows -----------------------------------------------------------------
if need exe "pelcfg-$version-windows-x64.zip, without pelcfg.exe" &&
   need wintxt "pelcfg-$version-windows-x64.zip, without PELCFG-WINDOWS.TXT"; then
  mkdir "$work/windows"
  cp "${file[exe]}" "$work/windows/pelcfg.exe"
  crlf "${file[wintxt]}" "$work/windows/PELCFG-WINDOWS.TXT"
  cp "$work/LICENSE.TXT" "$work/windows/LICENSE.TXT"
  settle "$work/windows"
  rm -f "$out/pelcfg-$version-windows-x64.zip"
  (cd "$work/windows" && zip -q -9 -X "$out/pelcfg-$version-windows-x64.zip" pelcfg.exe PELCFG-WINDOWS.TXT LICENSE.TXT)
fi

# --- Linux ---------------------------------------------------------------------
# tool PREFIX NAME: a binutils program for the target ("-": this machine's).
tool() { if [ "$1" = - ]; then echo "$2"; else echo "$1-$2"; fi; }

# pack_static ARCH MACHINE TOOLS PROGRAM: the static program with its
# manual page, for any Linux of that machine whatever its C library.
pack_static() {
  local arch=$1 machine=$2 tools=$3 program=$4
  local name=pelcfg-$version-linux-$machine
  if [ ! -s "$program" ]; then
    missing+=("$name.tar.gz: no static pelcfg for $arch ($program; it needs the target's libtinfo.a)")
    return
  elif ! need manpage "$name.tar.gz, without pelcfg.1"; then
    return
  fi
  mkdir "$work/$name"
  "$(tool "$tools" strip)" -o "$work/$name/pelcfg" "$program"
  cp "${file[manpage]}" "$work/$name/pelcfg.1"
  cp "$src/LICENSE" "$work/$name/LICENSE"
  cp "$src/README.md" "$work/$name/README.md"
  tar_gz "$out/$name.tar.gz" "$work/$name" "$name"
}

# pack_deb ARCH TOOLS PACKAGES PROGRAM: the Debian package, its program
# stripped as Debian strips one, its Depends as dpkg-shlibdeps finds them.
pack_deb() {
  local arch=$1 tools=$2 packages=$3 program=$4
  local deb=pelcfg_${version}-1_$arch.deb
  if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
    missing+=("$deb (needs dpkg-deb and dpkg-shlibdeps; Debian: dpkg, dpkg-dev)")
    return
  elif [ ! -x "$program" ]; then
    missing+=("$deb (no pelcfg built for $arch: $program)")
    return
  elif ! need manpage "$deb, without pelcfg.1"; then
    return
  fi
  local root=$work/deb-$arch
  local docs=$root/usr/share/doc/pelcfg
  mkdir -p "$root/usr/bin" "$root/usr/share/man/man1" "$docs" "$root/usr/share/lintian/overrides"
  "$(tool "$tools" strip)" --remove-section=.comment --remove-section=.note -o "$root/usr/bin/pelcfg" "$program"
  gzip -9n -c "${file[manpage]}" >"$root/usr/share/man/man1/pelcfg.1.gz"
  cp "$src/README.md" "$docs/README.md"
  # Debian's own: the licence as a machine-readable copyright file, NEWS
  # as the upstream changelog, and the package's changelog.
  gzip -9n -c "$src/NEWS" >"$docs/changelog.gz"
  {
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: pelcfg"
    echo
    echo "Files: *"
    echo "Copyright: 2026 the pelcfg authors"
    echo "License: Expat"
    echo
    echo "License: Expat"
    # The licence text without its title, each line indented, blank lines as " .".
    sed -e '1,/^Copyright/d' "$src/LICENSE" | sed -e '1{/^$/d}' -e 's/^$/./' -e 's/^/ /'
  } >"$docs/copyright"
  {
    echo "pelcfg ($version-1) unstable; urgency=medium"
    echo
    echo "  * Release $version: see /usr/share/doc/pelcfg/changelog.gz."
    echo
    echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
  } >"$work/changelog.Debian"
  gzip -9n -c "$work/changelog.Debian" >"$docs/changelog.Debian.gz"
  # What lintian says of the package and is so on purpose, each with why.
  {
    echo "# Made outside Debian's archive: its one upload closes no bug."
    echo "pelcfg: initial-upload-closes-no-bugs"
    echo "# \"Hilighted text:\" is the game's own label, which PEL.CFG holds as it is."
    echo "pelcfg: spelling-error-in-binary Hilighted Highlighted [usr/bin/pelcfg]"
  } >"$root/usr/share/lintian/overrides/pelcfg"
  mkdir "$root/DEBIAN"

  # Depends: each library's package and version from its symbols or shlibs
  # file, as dpkg-shlibdeps finds them; for another architecture in its
  # unpacked packages, taken as packages being built beside this one.
  local shlibdeps=$work/shlibdeps-$arch options=() depends package
  mkdir -p "$shlibdeps/debian"
  printf 'Source: pelcfg\n\nPackage: pelcfg\nArchitecture: any\n' >"$shlibdeps/debian/control"
  if [ "$packages" != - ]; then
    for package in "$packages"/*/; do options+=("-S${package%/}"); done
  fi
  depends=$(cd "$shlibdeps" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "${options[@]}" "-e$root/usr/bin/pelcfg" \
            2>"$shlibdeps/log" | sed -n 's/^shlibs:Depends=//p') || true
  if [ -z "$depends" ]; then
    missing+=("$deb (dpkg-shlibdeps found no Depends: $(cat "$shlibdeps/log"))")
    return
  fi

  settle "$root"
  local size
  size=$(du -k -s --apparent-size "$root/usr" | cut -f1)
  {
    echo "Package: pelcfg"
    echo "Version: $version-1"
    echo "Architecture: $arch"
    echo "Maintainer: $maintainer"
    echo "Installed-Size: $size"
    echo "Depends: $depends"
    echo "Section: utils"
    echo "Priority: optional"
    echo "Description: choose the screen colours of the BRASS PELICAN text adventure"
    echo " pelcfg shows an imitation of the game's screen in the current colours in"
    echo " a terminal; each letter key steps one of the five colours (main text and"
    echo " background, status bar text and background, highlighted text) through the"
    echo " sixteen PC text colours, and S saves them to PEL.CFG in the current"
    echo " directory, which the game reads."
  } >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
  settle "$root"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$deb" >/dev/null
}

for spec in "${statics[@]}"; do
  IFS=: read -r arch machine tools program <<<"$spec"
  pack_static "$arch" "$machine" "$tools" "$program"
done
for spec in "${debs[@]}"; do
  IFS=: read -r arch tools packages program <<<"$spec"
  pack_deb "$arch" "$tools" "$packages" "$program"
done

(cd "$out" && sha256sum -- * >"$work/SHA256SUMS" && mv "$work/SHA256SUMS" SHA256SUMS)

for name in $(cd "$out" && ls); do
  printf '%s %s\n' "$(stat -c %s "$out/$name")" "$name"
done
if [ ${#missing[@]} -gt 0 ]; then
  printf 'dist.sh: not made: %s\n' "${missing[@]}" >&2
  exit 1
fi
