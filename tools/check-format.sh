#!/usr/bin/env bash
# Fails when a C++ source that git tracks is off the repository's clang-format style, naming each
# such file; `tools/check-format.sh --fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format > /dev/null; then
  echo "format: clang-format not found; run as root so that tools/setup-debian.sh installs it" >&2
  exit 1
fi
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -n 32 clang-format -i
  exit 0
fi
off=$(printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -n 32 clang-format --dry-run 2>&1 \
  | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$off" ]; then
  echo "format: these files are off the clang-format style (tools/check-format.sh --fix mends them):" >&2
  echo "$off" >&2
  exit 1
fi
echo "format: ${#sources[@]} sources checked"
