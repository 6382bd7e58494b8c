#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# docs_pages_test.sh SOURCE_DIR
# The project's pages (every .md file) hold together: each relative link
# leads to a file or folder that is there, and a link to a heading
# (page.md#heading) to a heading that is there; and the table of test
# groups in docs/building.md names the groups and packages of
# tools/test_packages.txt, which the configure and make test-deps read.
set -uo pipefail
src=$1
cd "$src" || exit 1
export LC_ALL=C
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if git rev-parse --git-dir >/dev/null 2>&1; then
  pages() { git ls-files --cached --others --exclude-standard '*.md'; }
else
  # An unpacked source tarball: everything but build output.
  pages() { find . -name '*.md' -type f ! -path './build*' ! -path './dist/*' | sed 's,^\./,,'; }
fi

# A page's text outside fenced code blocks, without its code spans.
prose() { awk '/^```/ { fenced = !fenced; next } !fenced' "$1" | sed 's/`[^`]*`//g'; }

# The anchors of a page's headings, as the renderers make them: lower
# case, punctuation but - and _ dropped, spaces as -.
anchors() {
  awk '/^```/ { fenced = !fenced; next } !fenced && /^#+ /' "$1" | sed 's/^#* *//' |
    tr 'A-Z' 'a-z' | sed 's/`//g; s/[^a-z0-9 _-]//g; s/ /-/g'
}

checked=0
while IFS= read -r page; do
  folder=$(dirname "$page")
  while IFS= read -r link; do
    target=${link%%#*}
    anchor=
    [[ $link == *'#'* ]] && anchor=${link#*#}
    case $target in http://* | https://* | mailto:*) continue ;; esac
    checked=$((checked + 1))
    if [ -n "$target" ]; then
      path=$folder/$target
      [ -e "$path" ] || { fail "$page links to $link: there is no $path"; continue; }
    else
      path=$page
    fi
    if [ -n "$anchor" ] && ! anchors "$path" | grep -qxF -- "$anchor"; then
      fail "$page links to $link: $path has no heading #$anchor"
    fi
  done < <(prose "$page" | grep -o '\]([^) ]*)' | sed 's/^](//; s/)$//')
done < <(pages)
[ "$checked" -gt 10 ] || fail "only $checked links found in the pages of $src"

# The groups' table: the rows after its header, up to the first line that
# is no row. Each row: | `group` | `package`, `package`, ... | what |
table=$(awk '/^\| Group \| Debian packages \|/ { on = 1; next } on && !/^\|/ { exit } on && !/^\|---/' docs/building.md)
[ -n "$table" ] || fail "docs/building.md has no table of groups (| Group | Debian packages | ...)"
declare -A listed documented
while IFS=: read -r group names; do
  case "$group" in '' | '#'*) continue ;; esac
  listed[$group]=$(tr ' ' '\n' <<<"$names" | sed '/^$/d' | sort -u | tr '\n' ' ')
done <tools/test_packages.txt
while IFS='|' read -r _ group names _; do
  group=$(tr -d '` ' <<<"$group")
  [ -n "$group" ] || continue
  [ -z "${documented[$group]+x}" ] || fail "docs/building.md has the group $group twice"
  documented[$group]=$(grep -o '`[^`]*`' <<<"$names" | tr -d '`' | sort -u | tr '\n' ' ')
done <<<"$table"
for group in "${!listed[@]}"; do
  if [ -z "${documented[$group]+x}" ]; then
    fail "the group $group of tools/test_packages.txt is not in docs/building.md's table"
  elif [ "${listed[$group]}" != "${documented[$group]}" ]; then
    fail "the group $group: tools/test_packages.txt has ${listed[$group]% }, docs/building.md ${documented[$group]% }"
  fi
done
for group in "${!documented[@]}"; do
  [ -n "${listed[$group]+x}" ] || fail "docs/building.md's table has a group $group that tools/test_packages.txt has not"
done
[ ${#listed[@]} -gt 0 ] || fail "tools/test_packages.txt names no group"

[ "$failures" -eq 0 ] && echo "docs pages: $checked links lead somewhere; the table of groups is tools/test_packages.txt's (${#listed[@]} groups)"
[ "$failures" -eq 0 ]
