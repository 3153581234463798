#!/usr/bin/env bash
# Checks that every C++ source and header of the tree is formatted as the
# tree's .clang-format says: lists the files that clang-format would change
# and fails when there is one.
#
#   format_check.sh [SOURCE-DIR]   (default: the tree this script is in)
#   CLANG_FORMAT                   the clang-format to run (default: clang-format)
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
formatter=${CLANG_FORMAT:-clang-format}
cd "$root"
if ! command -v "$formatter" >/dev/null; then
  echo "format_check.sh: no $formatter to check the formatting with" >&2
  exit 1
fi

if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi

# Several files at once; each that clang-format would change is named in one
# short line.
mapfile -t unformatted < <(
  printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -I{} sh -c \
      '"$0" --style=file --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' "$formatter" {} |
    sort
)

if [ "${#unformatted[@]}" -gt 0 ]; then
  echo "Not formatted as .clang-format says (run: $formatter -i FILE):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format says"
