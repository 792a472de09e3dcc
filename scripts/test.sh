#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest. The builds
# and the test runs are the presets debug-asan and fuzz of CMakePresets.json,
# which also hold the sanitizer options.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh

cmake --preset debug-asan >/dev/null
cmake --build --preset debug-asan

# The device-record and profile parsers under libFuzzer (clang), about 20 s
# each from the seeds in fuzz/seeds; any crash, sanitizer report or hang fails.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz --no-tests=error -j "$(nproc)"

# The unit and end-to-end tests and one short run of every benchmark last,
# so their summary closes the output.
ctest --preset debug-asan --no-tests=error -j "$(nproc)"
