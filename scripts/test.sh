#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh

BUILD=build/test
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
      -DHALVETORN_SANITIZE=ON -DHALVETORN_WERROR=ON >/dev/null
cmake --build "$BUILD"

# strict_string_checks stays off: it reports system libraries' legal strndup
# calls on strings without a terminator (libxkbcommon under Xvfb).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

# The device-record and profile parsers under libFuzzer (clang), about 20 s
# each from the seeds in fuzz/seeds; any crash, sanitizer report or hang fails.
FUZZ_BUILD=build/fuzz
cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" -DHALVETORN_SANITIZE=ON \
      -DHALVETORN_FUZZ=ON -DHALVETORN_TESTS=OFF -DHALVETORN_BENCH=OFF -DHALVETORN_WERROR=ON >/dev/null
cmake --build "$FUZZ_BUILD" --target fuzzers
ctest --test-dir "$FUZZ_BUILD" --output-on-failure -j "$(nproc)"

# The unit and end-to-end tests last, so their summary closes the output.
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)"
