#!/usr/bin/env bash
# Our server under load, measured with wrk on loopback. Builds nothing: it
# takes the release build (cmake --preset release && cmake --build --preset
# release), installs wrk and curl with apt-get when they are missing, and then
#
#   1. seeds a fresh demo database (--seed-demo) and starts the server on a
#      free port of 127.0.0.1;
#   2. measures the front end alone (a request refused before the store) at
#      256 connections, then sends the client's own login and objects
#      requests (their bodies made by bench_request_bodies from the client's
#      code), half and half, for DURATION seconds at 8, 64 and 256
#      connections;
#   3. grows the demo account to 10,000 objects (--demo-objects 10000),
#      restarts the server and sends objects requests at 64 connections;
#   4. the faults (bench_fault_clients makes the hostile clients): a login's
#      latency while 40 clients read a 20 MiB update file without reading it
#      and 300 send half of a 1 MiB body and stop; a login while 4,608 idle
#      connections from 9 addresses (127.0.0.1-9, 512 each) are opened again
#      as soon as they are closed; logins and objects at 1,024 connections
#      from one address (the server given --max-connections-per-address 4096);
#      and, with --pg, PostgreSQL restarted under load: the seconds from its
#      accepting connections again until a login succeeds.
#
# Each run prints one line: requests/s, the latency's 50th and 99th
# percentiles, errors (connect, read, write, non-2xx replies) and time-outs
# (no reply within 10 s), or the fault's figures beside their goals; then the
# server's peak memory (VmHWM), its CPU time over all its threads, and the
# failures it reported, counted. The figures are printed, never judged.
#
#   scripts/bench-server.sh [--duration SECONDS] [--db URI] [--faults-only] [--pg]
#
# --duration: seconds per run (60). --db: the database the server uses, given
# to it as --db (a file, or postgresql://... once the server has that store);
# it is seeded afresh, so give one that holds nothing of value. Without it a
# new SQLite file in build/bench-server is used. --faults-only: step 4 alone.
# --pg: also restart PostgreSQL under load, on a cluster of its own
# (scripts/pg-cluster.sh) in a new folder of $TMPDIR (or /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

DURATION=60
DB=""
FAULTS_ONLY=0
PG=0
while [ $# -gt 0 ]; do
  case "$1" in
    --duration) DURATION="${2:?--duration needs a number of seconds}"; shift 2 ;;
    --db) DB="${2:?--db needs a database}"; shift 2 ;;
    --faults-only) FAULTS_ONLY=1; shift ;;
    --pg) PG=1; shift ;;
    *) echo "usage: scripts/bench-server.sh [--duration SECONDS] [--db URI] [--faults-only] [--pg]" >&2; exit 2 ;;
  esac
done
case "$DURATION" in
  ''|*[!0-9]*|0) echo "bench: --duration needs a whole number of seconds above 0" >&2; exit 2 ;;
esac

fail() {
  echo "bench: $*" >&2
  exit 1
}

BUILD="$ROOT/build/release"
SERVER="$BUILD/server/halvetorn-server"
BODIES="$BUILD/bench/bench_request_bodies"
FAULTS="$BUILD/bench/bench_fault_clients"
for program in "$SERVER" "$BODIES" "$FAULTS"; do
  [ -x "$program" ] || fail "$program is missing: cmake --preset release && cmake --build --preset release"
done

# wrk makes the load; curl checks the two requests once before it.
missing=()
for tool in wrk curl; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "bench: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

WORK="$ROOT/build/bench-server"
rm -rf "$WORK"
mkdir -p -m 0700 "$WORK"
if [ -z "$DB" ]; then
  DB="$WORK/bench.db"
fi

# The login first, then the objects list: the client's own bodies for demo/demo.
"$BODIES" demo demo >"$WORK/bodies.txt"
[ "$(wc -l <"$WORK/bodies.txt")" -eq 2 ] || fail "bench_request_bodies printed no bodies"

# wrk's script: MODE "mixed" alternates login and objects, "objects" sends
# only objects requests, "bare" a request the server refuses without its
# store (the front end's own cost). The last line of a run is the summary.
cat >"$WORK/requests.lua" <<EOF
local bodies = {}
for line in io.lines("$WORK/bodies.txt") do bodies[#bodies + 1] = line end
local headers = {["Content-Type"] = "application/x-www-form-urlencoded", ["User-Agent"] = "bench-server"}
local requests = {}
local next = 0

function init(args)
  local login = wrk.format("POST", "/cgi-bin/s.cgi", headers, bodies[1])
  local objects = wrk.format("POST", "/cgi-bin/s.cgi", headers, bodies[2])
    if args[1] == "objects" then
    requests = {objects}
  elseif args[1] == "bare" then
    requests = {wrk.format("GET", "/")}
  else
    requests = {login, objects}
  end
end

function request()
  next = next + 1
  return requests[(next % #requests) + 1]
end

function done(summary, latency, _)
  local e = summary.errors
  io.write(string.format("%.1f requests/s, p50 %.2f ms, p99 %.2f ms, errors %d " ..
    "(connect %d, read %d, write %d, status %d), time-outs %d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000,
    latency:percentile(99) / 1000, e.connect + e.read + e.write + e.status, e.connect, e.read,
    e.write, e.status, e.timeout))
end
EOF

SERVER_PID=""
stop_server() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
  fi
}
# The cluster's owner is "nobody" when we are root, who cannot enter $WORK.
PG_DIR=$(mktemp -u -d "${TMPDIR:-/tmp}/halvetorn-bench-pg.XXXXXX")
cleanup() {
  stop_server
  if [ -d "$PG_DIR" ]; then "$ROOT/scripts/pg-cluster.sh" stop "$PG_DIR" || true; fi
}
trap cleanup EXIT

# The server's connections and the hostile clients' together pass the usual 1,024 files.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

PORT=""
# start_server LABEL [OPTIONS...]: the options go after the usual ones.
start_server() {
  SERVER_ERR="$WORK/server-$1.err"
  shift
  "$SERVER" --db "$DB" --host 127.0.0.1 --port 0 "$@" >"$WORK/server.out" 2>"$SERVER_ERR" &
  SERVER_PID=$!
  PORT=""
  for _ in $(seq 1 300); do
    PORT=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$WORK/server.out")
    [ -n "$PORT" ] && break
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$PORT" ] || { cat "$SERVER_ERR" >&2; fail "the server did not start"; }
  # The first login hashes the password with its full work factor; later
  # ones are remembered. Both requests are checked once before the load.
  local reply
  reply=$(curl -sS --max-time 60 -H 'Content-Type: application/x-www-form-urlencoded' \
               --data-binary "$(sed -n 1p "$WORK/bodies.txt")" "http://127.0.0.1:$PORT/cgi-bin/s.cgi")
  [[ "$reply" == *$'\t'Success$'\t'* ]] || fail "the demo login failed: ${reply:0:200}"
  reply=$(curl -sS --max-time 60 -H 'Content-Type: application/x-www-form-urlencoded' \
               --data-binary "$(sed -n 2p "$WORK/bodies.txt")" "http://127.0.0.1:$PORT/cgi-bin/s.cgi" | wc -l)
  echo "bench: the server answers on port $PORT; the objects reply lists $reply objects"
}

peak_rss() {
  awk '/^VmHWM/ { printf "%.1f MB", $2 / 1024 }' "/proc/$SERVER_PID/status"
}

# The server's CPU time so far, all its threads, in seconds.
TICKS=$(getconf CLK_TCK)
cpu_seconds() {
  awk -v ticks="$TICKS" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / ticks }' "/proc/$SERVER_PID/stat"
}
CPU_MARK=0
WALL_MARK=0
mark_cpu() {
  CPU_MARK=$(cpu_seconds)
  WALL_MARK=$(date +%s.%N)
}
report_cpu() {
  local now wall
  now=$(cpu_seconds)
  wall=$(awk -v a="$WALL_MARK" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  awk -v a="$CPU_MARK" -v b="$now" -v w="$wall" -v l="$1" \
    'BEGIN { printf "bench:   server CPU %.2f s over %.1f s (%.2f cores) %s\n", b - a, w, (b - a) / (w > 0 ? w : 1), l }'
}

# What the server said of failed requests, counted (its standard error).
report_failures() {
  if [ -s "$SERVER_ERR" ]; then
    echo "bench: the server reported:"
    sort "$SERVER_ERR" | uniq -c | sort -rn | head -n 5 | sed 's/^/bench:   /'
  fi
}

run() {
  local connections=$1 mode=$2 label=$3
  local threads=$((connections < 4 ? connections : 4))
  local summary
  mark_cpu
  summary=$(wrk -t "$threads" -c "$connections" -d "${DURATION}s" --timeout 10s \
                -s "$WORK/requests.lua" "http://127.0.0.1:$PORT/cgi-bin/s.cgi" -- "$mode" | tail -n 1)
  printf 'bench: %-36s %3d connections: %s\n' "$label" "$connections" "$summary"
  report_cpu "during the run"
}

echo "bench: seeding the demo account into $DB"
"$SERVER" --db "$DB" --seed-demo >"$WORK/seed.out" 2>&1 || { cat "$WORK/seed.out" >&2; fail "seeding failed"; }

if [ "$FAULTS_ONLY" -eq 0 ]; then
start_server demo
run 256 bare "front end alone (no store),"
for connections in 8 64 256; do
  run "$connections" mixed "logins + objects (demo fleet),"
done
echo "bench: server peak RSS $(peak_rss) after the demo fleet runs"
report_failures
stop_server

echo "bench: growing the demo account to 10000 objects"
"$SERVER" --db "$DB" --seed-demo --demo-objects 10000 >"$WORK/seed.out" 2>&1 ||
  { cat "$WORK/seed.out" >&2; fail "seeding 10000 objects failed"; }
start_server large
run 64 objects "objects (10,000-object account),"
echo "bench: server peak RSS $(peak_rss) with the 10,000-object account at 64 connections (goal: 100 MB)"
report_failures
fi

# The faults. A 20 MiB update file for the slow readers.
UPDATES="$WORK/updates"
mkdir -p "$UPDATES"
head -c $((20 * 1024 * 1024)) /dev/urandom >"$UPDATES/halvetorn.bin"

echo "bench: faults: slow readers and half-sent bodies"
start_server crowd --updates "$UPDATES"
mark_cpu
printf 'bench: %s\n' "$("$FAULTS" crowd "$PORT" "$WORK/bodies.txt" /updates/halvetorn.bin 40 300)"
report_cpu "with the crowd connected"
report_failures
stop_server

echo "bench: faults: idle connections opened again as soon as they are closed"
start_server idle
mark_cpu
"$FAULTS" idle "$PORT" "$WORK/bodies.txt" 9 512 | sed 's/^/bench: /'
report_cpu "with the idle crowd connected"
report_failures
stop_server

echo "bench: faults: 1,024 connections from one address"
start_server one-address --max-connections 4096 --max-connections-per-address 4096
run 1024 mixed "logins + objects, one address,"
report_failures
stop_server

if [ "$PG" -eq 1 ]; then
  echo "bench: faults: PostgreSQL restarted under load"
  PG_URI=$("$ROOT/scripts/pg-cluster.sh" start "$PG_DIR")
  SAVED_DB=$DB
  DB=$PG_URI
  "$SERVER" --db "$DB" --seed-demo >"$WORK/seed.out" 2>&1 || { cat "$WORK/seed.out" >&2; fail "seeding PostgreSQL failed"; }
  start_server pg-restart
  as_owner=()
  if [ "$(id -u)" -eq 0 ]; then as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi
  wrk -t 4 -c 64 -d 20s --timeout 10s -s "$WORK/requests.lua" "http://127.0.0.1:$PORT/cgi-bin/s.cgi" \
      -- mixed >"$WORK/pg-restart.wrk" 2>&1 &
  WRK_PID=$!
  sleep 3
  errors_before=$(wc -l <"$SERVER_ERR")
  "${as_owner[@]}" /usr/lib/postgresql/15/bin/pg_ctl restart -w -m fast -D "$PG_DIR/data" >/dev/null
  recovered=$("$FAULTS" until-ok "$PORT" "$WORK/bodies.txt" "$(printf '\tSuccess\t')" 60 || true)
  case "$recovered" in
    [0-9]*) recovered="$recovered s after it accepts connections" ;;
    *) recovered="never: $recovered" ;;
  esac
  wait "$WRK_PID" || true
  errors_after=$(wc -l <"$SERVER_ERR")
  echo "bench: PostgreSQL restarted under load: a login succeeds again $recovered (goal: <= 5 s); the server wrote $((errors_after - errors_before)) lines to stderr meanwhile"
  printf 'bench:   the load around it: %s\n' "$(tail -n 1 "$WORK/pg-restart.wrk")"
  report_failures
  stop_server
  "$ROOT/scripts/pg-cluster.sh" stop "$PG_DIR"
  DB=$SAVED_DB
else
  echo "bench: faults: PostgreSQL restarted under load: not run (give --pg)"
fi
