#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest. The builds
# and the test runs are the presets debug-asan and fuzz of CMakePresets.json,
# which also hold the sanitizer options. At the end the client runs once,
# optimised, with a 10,000-object account and its peak memory and CPU time
# are printed (scripts/measure.sh); the figures never fail the run.
#
# Every stage runs even when one before it failed, so one failure never hides
# the others; a summary of the stages, with their times, ends the output, and
# the exit code is 0 only when every stage passed. The stages:
#   deps       the Debian packages (scripts/deps.sh); without them nothing
#              else can run, so this one alone ends the run when it fails
#   build      the sanitizer build of everything (debug-asan)
#   release    the optimised client and server of the measured run
#   fuzz-build the fuzzers (clang)
#   fuzz       each fuzzer for 20 s from its seeds
#   unit       the unit tests (CTest without the labels below)
#   e2e        the end-to-end runs and the browser window's suite (labels
#              e2e and xvfb), one at a time in each of three chains
#   bench      one short run of every benchmark (label bench)
#   measured   the client once with a large account (scripts/measure.sh)
# The unit tests, the end-to-end runs and the benchmarks run in one CTest
# run, so the one-at-a-time end-to-end runs go on beside the others; their
# results are told apart by label afterwards. The release build, the fuzzers'
# build and their runs need nothing of the sanitizer build: on a machine with
# room (4 cores and 8 GB free or more) they run beside that CTest run, the
# release build beside the fuzzers' build and then their runs, each on half of
# the cores and writing its output to build/logs/<stage>.log, printed whole
# once the CTest run is over (their configures run at the start, beside the
# sanitizer build's own); HALVETORN_TEST_SERIAL=1 runs every stage in turn.
# The summary lists the stages in the order above either way.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

names=()
results=()
seconds=()
# stage NAME COMMAND...: runs the command as the stage NAME and notes how it ended.
stage() {
  local name=$1
  shift
  echo "test: --- $name ---"
  local start=$SECONDS status=0
  "$@" || status=$?
  names+=("$name")
  seconds+=("$((SECONDS - start)) s")
  if [ "$status" -eq 0 ]; then results+=("passed"); else results+=("FAILED (exit code $status)"); fi
  return 0
}
# note NAME RESULT SECONDS: a stage whose result was worked out otherwise.
note() {
  names+=("$1")
  results+=("$2")
  seconds+=("$3")
}
# logged_stage NAME COMMAND...: runs the command as the stage NAME with its
# output in build/logs/NAME.log, and leaves how it ended and how long it took
# in NAME.result and NAME.seconds beside it (for a stage run in the background).
LOGS=$ROOT/build/logs
logged_stage() {
  local name=$1
  shift
  local start=$SECONDS status=0
  "$@" >"$LOGS/$name.log" 2>&1 </dev/null || status=$?
  echo "$((SECONDS - start)) s" >"$LOGS/$name.seconds"
  if [ "$status" -eq 0 ]; then echo "passed"; else echo "FAILED (exit code $status)"; fi >"$LOGS/$name.result"
}
# noted_stage NAME: prints the log of a stage logged_stage ran and notes its result.
noted_stage() {
  echo "test: --- $1 --- (ran beside the tests; its output follows)"
  cat "$LOGS/$1.log" 2>/dev/null || true
  note "$1" "$(cat "$LOGS/$1.result" 2>/dev/null || echo 'FAILED (did not end)')" \
       "$(cat "$LOGS/$1.seconds" 2>/dev/null || echo '')"
}
summary() {
  local failed=0 i
  echo
  echo "test: summary"
  for i in "${!names[@]}"; do
    printf 'test:   %-10s %-40s %s\n' "${names[$i]}" "${results[$i]}" "${seconds[$i]}"
    [ "${results[$i]}" = "passed" ] || failed=1
  done
  printf 'test:   %-10s %-40s %s\n' "all" "$([ $failed -eq 0 ] && echo passed || echo FAILED)" "$SECONDS s"
  return $failed
}

stage deps ./scripts/deps.sh
if [ "${results[0]}" != "passed" ]; then
  summary
  exit 1
fi

configure_and_build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" "${@:2}"
}
available_kb=$(sed -n 's/^MemAvailable: *\([0-9]*\) kB$/\1/p' /proc/meminfo)
beside=0
if [ "${HALVETORN_TEST_SERIAL:-0}" != 1 ] && [ "$(nproc)" -ge 4 ] &&
   [ "${available_kb:-0}" -ge $((8 * 1024 * 1024)) ]; then
  beside=1
fi
# Run beside the tests, the release and fuzz builds are configured now, beside
# the sanitizer build's own configure, which keeps one core busy: once the
# sanitizer build is over they go straight to compiling. How each configure
# ended waits in build/logs/<preset>.configure, its errors beside it.
configure_pids=()
if [ "$beside" -eq 1 ]; then
  mkdir -p "$LOGS"
  for preset in release fuzz; do
    rm -f "$LOGS/$preset.configure" "$LOGS/$preset.configure.log"
    { status=0
      cmake --preset "$preset" >/dev/null 2>"$LOGS/$preset.configure.log" </dev/null || status=$?
      echo "$status" >"$LOGS/$preset.configure"; } &
    configure_pids+=($!)
  done
fi
# build_configured PRESET ARGS...: builds a preset configured above.
build_configured() {
  cat "$LOGS/$1.configure.log" >&2 2>/dev/null
  [ "$(cat "$LOGS/$1.configure" 2>/dev/null)" = 0 ] && cmake --build --preset "$1" "${@:2}"
}
stage build configure_and_build debug-asan

# The programs of the measured run, optimised: the release preset, shared
# with scripts/demo.sh. Then the device-record and profile parsers, the trip
# calculation, the server's actions and the map texts under libFuzzer (clang),
# about 20 s each from the seeds in fuzz/seeds; any crash, sanitizer report,
# broken contract or hang fails.
beside_stages=(release fuzz-build fuzz)
run_beside_stage() {
  case $1 in
    release) $configured release --target halvetorn halvetorn-server ${beside_jobs:+-j "$beside_jobs"} ;;
    fuzz-build) $configured fuzz ${beside_jobs:+-j "$beside_jobs"} ;;
    fuzz) ctest --preset fuzz --no-tests=error -j "$(nproc)" ;;
  esac
}
configured=configure_and_build
beside_jobs=
beside_pid=
if [ "$beside" -eq 1 ]; then
  configured=build_configured
  wait "${configure_pids[@]}"
  for name in "${beside_stages[@]}"; do
    rm -f "$LOGS/$name.log" "$LOGS/$name.result" "$LOGS/$name.seconds"
  done
  echo "test: ${beside_stages[*]} run beside the tests (output in build/logs)"
  # Two builds at once, each on half of the cores: together they keep the
  # machine busy while the tests wait on their one-at-a-time chains.
  beside_jobs=$(( $(nproc) / 2 + 1 ))
  # A process group of their own, so that an interrupted run stops them too.
  set -m
  (
    set +m
    logged_stage release run_beside_stage release &
    { logged_stage fuzz-build run_beside_stage fuzz-build
      logged_stage fuzz run_beside_stage fuzz; } &
    wait
  ) &
  beside_pid=$!
  set +m
else
  for name in "${beside_stages[@]}"; do
    stage "$name" run_beside_stage "$name"
  done
fi

# The unit and end-to-end tests and one short run of every benchmark.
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
trap '[ -z "$beside_pid" ] || kill -- -"$beside_pid" 2>/dev/null; ./scripts/pg-cluster.sh stop "$pg_dir" 2>/dev/null' EXIT
if HALVETORN_TEST_PG_URI=$(./scripts/pg-cluster.sh start "$pg_dir"); then
  export HALVETORN_TEST_PG_URI
  echo "test: the PostgreSQL store tests use $HALVETORN_TEST_PG_URI"
else
  echo "test: the PostgreSQL cluster did not start; its store tests fail"
  export HALVETORN_TEST_PG_URI=postgresql://127.0.0.1:1/unreachable
fi

# One CTest run for the unit tests, the end-to-end runs and the benchmarks;
# then each kind's result from its labels.
echo "test: --- unit, e2e, bench ---"
failed_log=build/test/Testing/Temporary/LastTestsFailed.log
rm -f "$failed_log"
start=$SECONDS
tests_status=0
"${tests[@]}" || tests_status=$?
tests_seconds="$((SECONDS - start)) s"
# kind LABEL-OPTIONS...: "passed" or how many of the kind's tests failed.
kind() {
  local listed failed
  listed=$(ctest --test-dir build/test -N "$@" 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: \(.*\)$/\1/p')
  if [ -z "$listed" ]; then
    echo "FAILED (no tests listed)"
    return
  fi
  failed=0
  if [ -f "$failed_log" ]; then
    failed=$(grep -Fxc -f <(printf '%s\n' "$listed") <(sed 's/^[0-9]*://' "$failed_log") || true)
  fi
  if [ "$failed" -eq 0 ]; then echo "passed"; else echo "FAILED ($failed of $(wc -l <<<"$listed") tests)"; fi
}
note unit "$(kind -LE 'e2e|xvfb|bench')" "$tests_seconds"
note e2e "$(kind -L 'e2e|xvfb')" "(with unit)"
note bench "$(kind -L bench)" "(with unit)"
ctest_failed=0
[ "$tests_status" -eq 0 ] || [ -s "$failed_log" ] || ctest_failed=1

if [ -n "$beside_pid" ]; then
  wait "$beside_pid" || true
  beside_pid=
  # The stages beside the tests come first in the summary, as when run in turn.
  tested_names=("${names[@]:2}") tested_results=("${results[@]:2}") tested_seconds=("${seconds[@]:2}")
  names=("${names[@]:0:2}") results=("${results[@]:0:2}") seconds=("${seconds[@]:0:2}")
  for name in "${beside_stages[@]}"; do
    noted_stage "$name"
  done
  names+=("${tested_names[@]}") results+=("${tested_results[@]}") seconds+=("${tested_seconds[@]}")
fi
if [ "$ctest_failed" -eq 1 ]; then
  note ctest "FAILED (exit code $tests_status)" ""
fi

# The measured run fails only when the client does (nothing listed, a crash).
stage measured ./scripts/measure.sh

summary
