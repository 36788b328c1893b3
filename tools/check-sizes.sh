#!/usr/bin/env bash
# Fails when a source file passes 600 lines, naming each: split it where it holds two ideas.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=600
patterns=('*.cpp' '*.h' '*.py' '*.sh' '*.js' '*.html' '*.css' '*.cmake' '*CMakeLists.txt')
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard "${patterns[@]}")
else
  mapfile -t files < <(find src tests server bench fuzz tools names \( -name '*.cpp' -o -name '*.h' \
    -o -name '*.py' -o -name '*.sh' -o -name '*.js' -o -name '*.html' -o -name '*.css' \
    -o -name '*.cmake' -o -name CMakeLists.txt \))
fi
long=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  n=$(wc -l <"$f")
  [ "$n" -gt "$limit" ] && long+=("$f ($n lines)")
done
if [ "${#long[@]}" -gt 0 ]; then
  echo "check-sizes: ${#long[@]} source file(s) over $limit lines:" >&2
  printf '  %s\n' "${long[@]}" >&2
  exit 1
fi
echo "check-sizes: no source file over $limit lines"
