#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# licence_headers_test.sh SOURCE_DIR
# Every source file says its licence at the top, in its first line (its
# second after a #! line): SPDX-License-Identifier: MIT. Source files are
# the C++, C, assembly, linker, shell, CMake and make files, and the Windows
# resource template; documents and test data are not.
set -uo pipefail
src=$1
cd "$src" || exit 1
if git rev-parse --git-dir >/dev/null 2>&1; then
  list() { git ls-files; }
else
  # An unpacked source tarball: everything but build output.
  list() { find . -type f ! -path './build*' ! -path './dist/*' | sed 's,^\./,,'; }
fi
checked=0 missing=()
while IFS= read -r file; do
  case $file in
    *.cpp | *.h | *.c | *.S | *.inc | *.ld | *.sh | *.cmake | CMakeLists.txt | */CMakeLists.txt | Makefile | \
    .ci/run | *.rc.in) ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  first=$(head -1 "$file")
  if [[ $first == '#!'* ]]; then first=$(sed -n 2p "$file"); fi
  [[ $first =~ ^(//|#|/\*)\ SPDX-License-Identifier:\ MIT( \*/)?$ ]] || missing+=("$file")
done < <(list)
[ "$checked" -gt 100 ] || { echo "FAIL: only $checked source files found in $src"; exit 1; }
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: ${#missing[@]} of $checked source files do not start with SPDX-License-Identifier: MIT:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "licence headers: all $checked source files say SPDX-License-Identifier: MIT"
