#!/usr/bin/env bash
# Fails when a C++ file of the repository is not as clang-format writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
unformatted=()
while IFS= read -r file; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not clang-formatted: %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "ok: every C++ file is clang-formatted"
