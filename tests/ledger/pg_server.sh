#!/usr/bin/env bash
# A throwaway PostgreSQL server for the ledger tests.
#
#   pg_server.sh start DIR [PID]   starts a server and writes DIR/conninfo: a
#                                  libpq connection string, or "skip: WHY"
#                                  where no server can be started here
#   pg_server.sh restart DIR       restarts it (its sessions end, its data stay)
#   pg_server.sh stop DIR          stops it and removes its files
#
# The server lives in a fresh folder of its own under TMPDIR, listens only on
# a socket in that folder, and runs as an unprivileged user (nobody when this
# runs as root: the server refuses root). A watcher stops it when PID (by
# default the caller: ctest) is gone, however that ends.
set -u

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|restart|stop DIR [PID]" >&2
  exit 2
fi

# The user the server runs as, and how to become it.
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v runuser >/dev/null 2>&1; then
    as_server=(runuser -u nobody --)
  elif command -v setpriv >/dev/null 2>&1; then
    as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
fi

find_bindir() {
  local d
  if [ -n "${ETHBURN_PG_BINDIR:-}" ]; then
    echo "$ETHBURN_PG_BINDIR"
    return
  fi
  # Version 15 first (the one the tests are written for), then the newest.
  for d in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k5 -rn); do
    if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
      echo "$d"
      return
    fi
  done
}

stop_server() {
  local run bindir
  [ -f "$dir/rundir" ] || return 0
  run=$(cat "$dir/rundir")
  bindir=$(cat "$dir/bindir" 2>/dev/null || true)
  if [ -n "$bindir" ] && [ -f "$run/data/postmaster.pid" ]; then
    "${as_server[@]}" "$bindir/pg_ctl" -D "$run/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$run" in
    */ethburn-pg.*) rm -rf "$run" ;;
  esac
  rm -f "$dir/rundir" "$dir/bindir"
}

skip() {
  echo "skip: $*" >"$dir/conninfo"
  echo "ledger tests: no PostgreSQL server: $*"
  exit 0
}

case "$cmd" in
  stop)
    if [ -f "$dir/watcher" ]; then
      kill -- "-$(cat "$dir/watcher")" 2>/dev/null || true
      rm -f "$dir/watcher"
    fi
    stop_server
    rm -f "$dir/conninfo"
    exit 0
    ;;
  restart)
    # As the server's machine would: the sessions end, the data stay, and
    # the server comes back with the options it was started with.
    [ -f "$dir/rundir" ] && [ -f "$dir/bindir" ] || exit 1
    run=$(cat "$dir/rundir")
    "${as_server[@]}" "$(cat "$dir/bindir")/pg_ctl" -D "$run/data" -l "$run/server.log" -m fast -w -t 60 restart \
      </dev/null >"$run/pg_ctl.log" 2>&1
    exit $?
    ;;
  watch)
    # Waits for the process the server belongs to, then stops the server.
    tail --pid="${3:?}" -f /dev/null
    stop_server
    rm -f "$dir/watcher"
    exit 0
    ;;
  start) ;;
  *)
    echo "$0: unknown command $cmd" >&2
    exit 2
    ;;
esac

mkdir -p "$dir"
stop_server  # a server left by an earlier run that was cut short
rm -f "$dir/conninfo"
watch=${3:-$PPID}

bindir=$(find_bindir)
[ -n "$bindir" ] || skip "initdb and pg_ctl not found (install postgresql; scripts/setup does)"
if [ "$(id -u)" -eq 0 ] && [ ${#as_server[@]} -eq 0 ]; then
  skip "running as root, and neither runuser nor setpriv is there to run the server as nobody"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/ethburn-pg.XXXXXX") || skip "no temporary folder"
echo "$run" >"$dir/rundir"
echo "$bindir" >"$dir/bindir"
chmod 755 "$run"
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$run" || skip "cannot hand $run to nobody"
fi

if ! "${as_server[@]}" "$bindir/initdb" -D "$run/data" -U ethburn_test --auth=trust --no-sync -E UTF8 \
    --locale=C >"$run/initdb.log" 2>&1; then
  why=$(tail -n 3 "$run/initdb.log" | tr '\n' ' ')
  stop_server
  skip "initdb failed: $why"
fi
# One role logs in with a password, for the tests of a wrong one; every
# other connection through the socket is trusted.
cat >"$run/data/pg_hba.conf" <<'EOF'
local all ledger_password scram-sha-256
local all all trust
EOF

# Speed over durability: the server and its data go with the test run.
options="-c listen_addresses='' -c unix_socket_directories='$run' -c port=5432 -c fsync=off"
options+=" -c synchronous_commit=off -c full_page_writes=off -c max_connections=80"
if ! "${as_server[@]}" "$bindir/pg_ctl" -D "$run/data" -l "$run/server.log" -w -t 60 -o "$options" start \
    </dev/null >"$run/pg_ctl.log" 2>&1; then
  why=$(tail -n 3 "$run/server.log" 2>/dev/null | tr '\n' ' ')
  stop_server
  skip "the server did not start: $why"
fi

# The watcher has a session of its own (an interrupt of the test run does not
# reach it) and holds none of the caller's output.
setsid "$0" watch "$dir" "$watch" </dev/null >/dev/null 2>&1 &
echo $! >"$dir/watcher"

echo "host=$run port=5432 user=ethburn_test dbname=postgres" >"$dir/conninfo"
echo "ledger tests: PostgreSQL from $bindir in $run"
