#!/usr/bin/env bash
# Formats the C++ lines changed against a base with .clang-format, never whole
# files: the code is not reformatted wholesale, so only what a change touches
# is brought to the layout.
#
#   scripts/format.sh [--check] [BASE]
#
# BASE (default: main) is compared through its merge base with HEAD, and the
# working tree's changes count too, committed or not (a new file once it is
# added to git). Without --check the
# changed lines are reformatted in place (files with unstaged changes
# included); with --check nothing is written: the changes clang-format would
# make are printed and the script exits with 1 when there are any, 0 when the
# changed lines are formatted. Needs git-clang-format (Debian package
# clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi
if [[ $# -gt 1 || "${1:-}" == -* ]]; then
  echo "usage: scripts/format.sh [--check] [BASE]" >&2
  exit 2
fi
base="${1:-main}"

if ! command -v git-clang-format >/dev/null; then
  echo "format: git-clang-format is missing (apt-get install clang-format)" >&2
  exit 2
fi
if ! fork=$(git merge-base "$base" HEAD); then
  echo "format: no merge base of $base and HEAD" >&2
  exit 2
fi

extensions=cpp,h
if [[ $check -eq 0 ]]; then
  # git-clang-format exits 0 whether or not it changed anything.
  git clang-format --force --extensions "$extensions" "$fork"
  exit 0
fi

out=$(git clang-format --diff --extensions "$extensions" "$fork")
if [[ "$out" == diff* ]]; then
  printf '%s\n' "$out"
  echo "format: the lines above, changed since $base, are not formatted (scripts/format.sh $base formats them)" >&2
  exit 1
fi
echo "format: the lines changed since $base are formatted"
