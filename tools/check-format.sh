#!/usr/bin/env bash
# Fails when a C++ file differs from .clang-format (Debian's clang-format-14), naming each file.
# Fix with: clang-format-14 -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests server bench fuzz tools \( -name '*.cpp' -o -name '*.h' \))
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
if ! out=$(clang-format-14 --dry-run --Werror "${existing[@]}" 2>&1); then
  mapfile -t bad < <(printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
  echo "check-format: ${#bad[@]} file(s) differ from .clang-format; fix with: clang-format-14 -i ${bad[*]}" >&2
  exit 1
fi
echo "check-format: ${#existing[@]} files as .clang-format has them"
