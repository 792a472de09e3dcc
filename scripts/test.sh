#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest. The builds
# and the test runs are the presets debug-asan and fuzz of CMakePresets.json,
# which also hold the sanitizer options. At the end the client runs once,
# optimised, with a 10,000-object account and its peak memory and CPU time
# are printed (scripts/measure.sh); the figures never fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh

cmake --preset debug-asan >/dev/null
cmake --build --preset debug-asan

# The programs of the measured run, optimised: the release preset, shared
# with scripts/demo.sh. Built here so the build's lines stay above the tests.
cmake --preset release >/dev/null
cmake --build --preset release --target halvetorn halvetorn-server

# The device-record and profile parsers and the trip calculation under
# libFuzzer (clang), about 20 s each from the seeds in fuzz/seeds; any crash,
# sanitizer report, broken contract or hang fails.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz --no-tests=error -j "$(nproc)"

# The unit and end-to-end tests and one short run of every benchmark last,
# so their summary stands just above the measured run's few lines.
tests=(ctest --preset debug-asan --no-tests=error -j "$(nproc)")

# Root passes every file permission through CAP_DAC_OVERRIDE and
# CAP_DAC_READ_SEARCH, and the tests of unwritable folders and unreadable
# files would skip. As root the tests run without them: taken out of the
# bounding and inheritable sets, they are gone from every program CTest
# starts. Where that cannot be done (no setpriv, no right to change the
# bounding set, a build folder root only writes through the override), the
# tests run with them and those tests skip.
if [ "$(id -u)" -eq 0 ]; then
  drop=(setpriv --bounding-set=-dac_override,-dac_read_search
        --inh-caps=-dac_override,-dac_read_search --)
  probe=$(mktemp -d)
  chmod 0500 "$probe"
  write=': >"$1/probe" && rm -f "$1/probe"'
  if command -v setpriv >/dev/null && "${drop[@]}" sh -c "$write" sh build/test 2>/dev/null &&
     ! "${drop[@]}" sh -c "$write" sh "$probe" 2>/dev/null; then
    echo "test: running the tests as root without the capabilities that override file permissions"
    tests=("${drop[@]}" "${tests[@]}")
  else
    echo "test: cannot take root's permission override away here; the tests of unwritable" \
         "folders and unreadable files will be skipped"
  fi
  rmdir "$probe"
fi
# The store tests run against PostgreSQL too: a cluster of their own in a
# temporary folder on a free loopback port, gone when this script ends.
pg_dir=$(mktemp -u "${TMPDIR:-/tmp}/halvetorn-pg.XXXXXX")
trap './scripts/pg-cluster.sh stop "$pg_dir"' EXIT
HALVETORN_TEST_PG_URI=$(./scripts/pg-cluster.sh start "$pg_dir")
export HALVETORN_TEST_PG_URI
echo "test: the PostgreSQL store tests use $HALVETORN_TEST_PG_URI"

status=0
"${tests[@]}" || status=$?

# The measured run fails only when the client does (nothing listed, a crash).
measured=0
./scripts/measure.sh || measured=$?
if [ "$status" -ne 0 ]; then exit "$status"; fi
exit "$measured"
