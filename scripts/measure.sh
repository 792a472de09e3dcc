#!/usr/bin/env bash
# The client with a large account, measured: builds the release preset (a
# sanitizer build would measure the sanitizers, not the program), seeds our
# server with the demo account grown to HALVETORN_MEASURE_OBJECTS objects
# (10000 by default), starts it on 127.0.0.1 at a free port and runs the client
# once, on a virtual display when there is none: it skips the updater (-D),
# logs in as demo/demo by itself, and ends as soon as its object list has
# filled and the list and a picture of the main window are written
# (HALVETORN_TEST_QUIT_AFTER=loaded). Then two lines:
#
#   measure: 10000 objects listed; peak RSS 182 MB; CPU 0.81 s (user 0.69, sys 0.12)
#   measure: peak RSS of the whole run; CPU from the start to the shown list (0.91 s to the exit)
#
# The peak RSS is the kernel's maximum resident set size of the client process
# over its whole run, as GNU time reports it (MB of 2^20 bytes). The CPU time
# is the client's user + system time from its start to the moment its test
# hook began the dump, 0.2 s after the list filled (time for the list to lay
# out and paint), as the client notes it in usage.txt; the time to the exit
# adds the writing of the list and the picture and the exit. The server's
# work is not counted.
#
# The figures are printed, never judged: the run fails only when the client
# fails (an exit code other than 0, a message box, a list of another length).
# The list, the picture and the logs stay in build/measure.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OBJECTS="${HALVETORN_MEASURE_OBJECTS:-10000}"

./scripts/deps.sh

# The release preset, shared with scripts/demo.sh; the updater is not needed.
BUILD=build/release
cmake --preset release >/dev/null
cmake --build --preset release --target halvetorn halvetorn-server

WORK="$ROOT/build/measure"
rm -rf "$WORK"
mkdir -p "$WORK/prog" "$WORK/home" "$WORK/dump"
mkdir -p -m 0700 "$WORK/run"

fail() {
  echo "measure: $*" >&2
  exit 1
}

SERVER="$BUILD/server/halvetorn-server"
"$SERVER" --db "$WORK/fleet.db" --seed-demo --demo-objects "$OBJECTS" >"$WORK/seed.out" 2>&1 ||
  { cat "$WORK/seed.out" >&2; fail "seeding $OBJECTS objects failed"; }
"$SERVER" --db "$WORK/fleet.db" --host 127.0.0.1 --port 0 --log "$WORK/requests.log" \
          >"$WORK/server.out" 2>&1 &
SERVER_PID=$!
trap 'kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true' EXIT
PORT=""
for _ in $(seq 1 300); do
  PORT=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$WORK/server.out")
  [ -n "$PORT" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || break
  sleep 0.1
done
[ -n "$PORT" ] || { cat "$WORK/server.out" >&2; fail "the server did not start"; }

# The program folder: the client and its settings template with one
# connection profile (see scripts/demo.sh); the updater is skipped, so the
# profile names no update address.
CLIENT="$WORK/prog/halvetorn"
install -m 0755 "$BUILD/app/halvetorn" "$CLIENT"
cat >"$WORK/prog/halvetorn.ini" <<EOF
[webserver]
connection_0=Measure|measure|127.0.0.1|9146|3|20|127.0.0.1:$PORT|cgi-bin/s.cgi||||||0||0||0|
active_connection=measure
EOF
: >"$WORK/dialogs.rules"  # no message box is expected: any one ends the run

display=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
status=0
env -u QT_QPA_PLATFORM HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" \
    XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/run" \
    HALVETORN_TEST_AUTOLOGIN=1 HALVETORN_TEST_DUMP="$WORK/dump" HALVETORN_TEST_QUIT_AFTER=loaded \
    HALVETORN_TEST_DIALOGS="$WORK/dialogs.rules" HALVETORN_TEST_DIALOG_LOG="$WORK/dialogs.log" \
  timeout 300 "${display[@]}" /usr/bin/time -f '%M %U %S' -o "$WORK/time.txt" \
    "$CLIENT" -Udemo -Pdemo -D >"$WORK/client.out" 2>&1 || status=$?

if [ "$status" -ne 0 ] || [ ! -f "$WORK/dump/objects.tsv" ] || [ ! -f "$WORK/dump/main.png" ]; then
  cat "$WORK/client.out" >&2
  [ -s "$WORK/dialogs.log" ] && { echo "measure: message boxes:" >&2; cat "$WORK/dialogs.log" >&2; }
  fail "the client ended with code $status before its object list was written"
fi
listed=$(wc -l <"$WORK/dump/objects.tsv")
[ "$listed" -eq "$OBJECTS" ] || fail "the client listed $listed objects of $OBJECTS"
# The last line of the time file: GNU time writes a note above it when the
# program ended by a signal.
read -r rss_kb run_user run_sys < <(tail -n 1 "$WORK/time.txt")
usage() { awk -v name="$1" '$1 == name { print $2 }' "$WORK/dump/usage.txt" 2>/dev/null; }
user_us=$(usage user_us)
system_us=$(usage system_us)
awk -v n="$listed" -v kb="$rss_kb" -v u="$user_us" -v s="$system_us" -v ru="$run_user" -v rs="$run_sys" 'BEGIN {
  if (u == "" || s == "")
    cpu = "CPU to the shown list not noted"
  else
    cpu = sprintf("CPU %.2f s (user %.2f, sys %.2f)", (u + s) / 1e6, u / 1e6, s / 1e6)
  printf "measure: %d objects listed; peak RSS %.0f MB; %s\n", n, kb / 1024, cpu
  printf "measure: peak RSS of the whole run; CPU from the start to the shown list (%.2f s to the exit)\n", ru + rs }'
echo "measure: the main window is pictured in $WORK/dump/main.png"
