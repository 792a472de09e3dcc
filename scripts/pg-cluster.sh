#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the store tests.
#   pg-cluster.sh start DIR   makes a cluster in DIR (which must not exist),
#                             starts it on a free port of 127.0.0.1 and prints
#                             its URI
#   pg-cluster.sh stop DIR    stops it and removes DIR
# The cluster runs as an unprivileged user (initdb refuses root: as root it
# runs as "nobody", who then owns DIR/data; DIR itself stays the caller's,
# so the caller writes its logs there even without root's permission
# override) and trusts every connection from 127.0.0.1, the only address it
# listens on; it has no Unix socket.
set -euo pipefail

BIN=/usr/lib/postgresql/15/bin
command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

case "$command" in
start)
  if [ -e "$dir" ]; then
    echo "pg-cluster: $dir exists already" >&2
    exit 1
  fi
  mkdir -m 0711 "$dir"
  mkdir -m 0700 "$dir/data"
  if [ "$(id -u)" -eq 0 ]; then chown nobody:nogroup "$dir/data"; fi
  "${as_owner[@]}" "$BIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
    --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  printf 'host all all 127.0.0.1/32 trust\n' >"$dir/hba"
  "${as_owner[@]}" cp "$dir/hba" "$dir/data/pg_hba.conf"
  # A port nothing listens on; another program may take it before the
  # cluster does, so the start is tried a few times.
  # Settings for a cluster whose data may be lost; one line, as pg_ctl puts
  # them into a shell command.
  settings="-c listen_addresses=127.0.0.1 -c unix_socket_directories='' -c fsync=off"
  settings+=" -c synchronous_commit=off -c full_page_writes=off -c max_connections=300"
  for _ in 1 2 3 4 5 6 7 8; do
    port=$(( 20000 + RANDOM % 40000 ))
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
    if "${as_owner[@]}" "$BIN/pg_ctl" start -w -t 60 -D "$dir/data" -l "$dir/data/server.log" \
         -o "$settings -p $port" >/dev/null; then
      echo "$port" >"$dir/port"
      echo "postgresql://postgres@127.0.0.1:$port/postgres"
      exit 0
    fi
  done
  echo "pg-cluster: the cluster in $dir did not start:" >&2
  "${as_owner[@]}" cat "$dir/data/server.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_owner[@]}" "$BIN/pg_ctl" stop -w -m fast -D "$dir/data" >/dev/null || true
  fi
  # DIR/data's contents are its owner's to remove; the folder itself is DIR's.
  if [ -d "$dir/data" ]; then "${as_owner[@]}" find "$dir/data" -mindepth 1 -delete; fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
