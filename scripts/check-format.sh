#!/usr/bin/env bash
# The C++ lines changed since the base commit must be as clang-format (.clang-format) writes them.
# Older lines are left as they are. The base is the commit named in scripts/format-base.
# Usage: check-format.sh [REPO]
set -euo pipefail
ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$ROOT"
base=$(sed -n '/^[0-9a-f]\{40\}$/p' scripts/format-base | head -n1)
if ! command -v git-clang-format >/dev/null; then
  echo "check-format: git-clang-format is missing (Debian package clang-format)" >&2
  exit 2
fi
if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "check-format: the base commit $base is not in this clone (a shallow clone?); nothing checked" >&2
  exit 0
fi
out=$(git clang-format --diff --extensions cpp,h "$base" -- src tests bench fuzz 2>&1 || true)
if [ -z "$out" ] || grep -q "^clang-format did not modify any files" <<<"$out" || grep -q "^no modified files to format" <<<"$out"; then
  echo "format: the lines changed since ${base:0:7} are formatted"
  exit 0
fi
echo "Lines changed since ${base:0:7} that clang-format writes otherwise (run: git clang-format $base):"
echo "$out"
exit 1
