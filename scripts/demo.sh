#!/usr/bin/env bash
# The whole road on one machine: installs what is missing, builds the client,
# its update helper and our server, seeds the server with the demo account and
# starts it on 127.0.0.1 at a free port, installs the client into a folder of
# the user's own (so its updater can replace files there) with a settings
# template pointing at that server, and runs it. Without a display the client
# runs on a virtual one, logs in as demo/demo by itself and saves a picture of
# its main window with the demo fleet listed, then opens the trip report of
# the first object listed and saves a picture of it. The server stops at the
# end.
#
#   HALVETORN_INSTALL_DIR  where the client goes (default ~/.local/opt/halvetorn)
#   Arguments are passed on to the client.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

./scripts/deps.sh

# The release preset of CMakePresets.json; only the programs are built.
BUILD=build/release
cmake --preset release >/dev/null
cmake --build --preset release --target halvetorn halvetorn-update halvetorn-server

DEMO="$ROOT/build/demo"
INSTALL="${HALVETORN_INSTALL_DIR:-$HOME/.local/opt/halvetorn}"
mkdir -p "$DEMO/updates" "$DEMO/data" "$INSTALL"
if [ ! -w "$INSTALL" ]; then
  echo "demo: $INSTALL is not writable by $(id -un); set HALVETORN_INSTALL_DIR" >&2
  exit 1
fi
INSTALL=$(cd "$INSTALL" && pwd)

# The server: demo data, then a free port on loopback. The updates it offers
# are the files just installed, so the update check finds nothing to do.
SERVER="$BUILD/server/halvetorn-server"
"$SERVER" --db "$DEMO/demo.db" --seed-demo
for program in halvetorn halvetorn-update; do
  install -p -m 0755 "$BUILD/app/$program" "$INSTALL/$program"
  install -p -m 0644 "$BUILD/app/$program" "$DEMO/updates/$program"
done
"$SERVER" --db "$DEMO/demo.db" --host 127.0.0.1 --port 0 --log "$DEMO/requests.log" \
          --updates "$DEMO/updates" >"$DEMO/server.out" 2>&1 &
SERVER_PID=$!
trap 'kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true' EXIT
PORT=""
for _ in $(seq 1 300); do
  PORT=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$DEMO/server.out")
  [ -n "$PORT" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$PORT" ]; then
  echo "demo: the server did not start:" >&2
  cat "$DEMO/server.out" >&2
  exit 1
fi
echo "demo: server on http://127.0.0.1:$PORT (log: $DEMO/requests.log)"

# The settings template beside the program, copied into the data folder at the
# first start: one connection profile (title|id|event server|event port|check
# and reconnect intervals|server|script|proxy x4|update address|uploads x5|).
cat >"$INSTALL/halvetorn.ini" <<EOF
[webserver]
connection_0=Demo server|demo|127.0.0.1|9146|3|20|127.0.0.1:$PORT|cgi-bin/s.cgi|||||http://127.0.0.1:$PORT/cgi-bin/software_updater.cgi|0||0||0|
active_connection=demo
EOF

# The demo keeps its data folder apart and starts it from the template each
# time, since the port changes from run to run.
export XDG_DATA_HOME="$DEMO/data"
rm -f "$DEMO/data/Halvetorn/halvetorn.ini"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -p -m 0700 "$DEMO/run"
  export XDG_RUNTIME_DIR="$DEMO/run"
fi

# The client writes its interpretation log where it runs: in the demo's folder.
cd "$DEMO"
CLIENT="$INSTALL/halvetorn"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: log in as demo with the password demo"
  status=0
  "$CLIENT" -Udemo -Pdemo "$@" || status=$?
  exit "$status"
fi

SHOT="$ROOT/build/demo-main-window.png"
DUMP="$DEMO/dump"
rm -rf "$DUMP"
: >"$DEMO/dialogs.rules"  # no message box is expected: any one ends the run
echo "demo: no display; running the client on a virtual one"
status=0
HALVETORN_TEST_AUTOLOGIN=1 HALVETORN_TEST_DUMP="$DUMP" HALVETORN_TEST_QUIT_AFTER=loaded \
HALVETORN_TEST_DIALOGS="$DEMO/dialogs.rules" HALVETORN_TEST_DIALOG_LOG="$DEMO/dialogs.log" \
  timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" "$CLIENT" -Udemo -Pdemo "$@" || status=$?
if [ "$status" -ne 0 ] || [ ! -f "$DUMP/main.png" ]; then
  echo "demo: the client ended with code $status" >&2
  [ -s "$DEMO/dialogs.log" ] && { echo "demo: message boxes:" >&2; cat "$DEMO/dialogs.log" >&2; }
  exit 1
fi
cp "$DUMP/main.png" "$SHOT"
echo "demo: logged in as demo; $(wc -l <"$DUMP/objects.tsv") objects listed:"
cut -f2,3 "$DUMP/objects.tsv" | sed 's/^/  /'
echo "demo: the main window is pictured in $SHOT"

# The trip report of the first object listed, opened by a double click on its row.
FIRST_ID=$(head -n 1 "$DUMP/objects.tsv" | cut -f1)
REPORT_SHOT="$ROOT/build/demo-report.png"
REPORT_DUMP="$DEMO/report"
rm -rf "$REPORT_DUMP"
status=0
HALVETORN_TEST_AUTOLOGIN=1 HALVETORN_TEST_DUMP="$REPORT_DUMP" HALVETORN_TEST_REPORT="$FIRST_ID" \
HALVETORN_TEST_QUIT_AFTER=report \
HALVETORN_TEST_DIALOGS="$DEMO/dialogs.rules" HALVETORN_TEST_DIALOG_LOG="$DEMO/dialogs.log" \
  timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" "$CLIENT" -Udemo -Pdemo "$@" || status=$?
if [ "$status" -ne 0 ] || [ ! -f "$REPORT_DUMP/report.png" ]; then
  echo "demo: the trip report of object $FIRST_ID was not shown (client exit code $status)" >&2
  [ -s "$DEMO/dialogs.log" ] && { echo "demo: message boxes:" >&2; cat "$DEMO/dialogs.log" >&2; }
  exit 1
fi
cp "$REPORT_DUMP/report.png" "$REPORT_SHOT"
echo "demo: the trip report of $(head -n 1 "$DUMP/objects.tsv" | cut -f2,3 | tr '\t' ' ') is pictured in $REPORT_SHOT"
