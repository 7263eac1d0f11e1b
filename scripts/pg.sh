#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests, reachable only through a Unix socket in its own
# folder (no TCP port), with a database "kivo_tests" whose encoding (SQL_ASCII) keeps the bytes of
# every code page as they are.
#
#   scripts/pg.sh start DIR     creates a server in the empty or missing folder DIR and starts it;
#                               prints the variables that reach it (eval "$(scripts/pg.sh start d)")
#   scripts/pg.sh stop DIR      stops the server of DIR
#   scripts/pg.sh run CMD ...   starts a server in a new temporary folder, runs CMD with PGHOST,
#                               PGUSER, PGDATABASE and KIVO_REQUIRE_PG=1 (the PostgreSQL tests
#                               then fail rather than skip when no server answers), then stops the
#                               server and removes the folder, also when CMD fails; exits with
#                               CMD's status
#
# As root the server runs as the "postgres" user (runuser), which owns the folder. The programs
# come from /usr/lib/postgresql/*/bin (packages postgresql and libpq-dev, see scripts/deps.sh).
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [[ -z $bin || ! -x $bin/initdb ]]; then
  echo "pg.sh: no PostgreSQL server programs in /usr/lib/postgresql/*/bin (scripts/deps.sh installs them)" >&2
  exit 1
fi

# Runs a server program as the user that owns the server.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}

owner_name() {
  if [[ $(id -u) -eq 0 ]]; then echo postgres; else id -un; fi
}

start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [[ $(id -u) -eq 0 ]]; then chown postgres: "$dir"; fi
  as_owner "$bin/initdb" -D "$dir/data" -A trust -U "$(owner_name)" -E UTF8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; return 1; }
  # fsync off: a throwaway server needs no durability, and the tests run faster.
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -s \
    -o "-k $dir -c listen_addresses='' -c fsync=off -c max_connections=200" start ||
    { cat "$dir/server.log" >&2; return 1; }
  "$bin/createdb" -h "$dir" -U "$(owner_name)" -E SQL_ASCII -T template0 --locale=C kivo_tests
  printf 'export PGHOST=%q PGUSER=%q PGDATABASE=kivo_tests\n' "$dir" "$(owner_name)"
}

stop() {
  local dir=$1
  [[ -d $dir/data ]] || return 0
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -s stop || true
}

case "${1:-}" in
  start) [[ $# -eq 2 ]] || { echo "usage: pg.sh start DIR" >&2; exit 2; }; start "$2" ;;
  stop) [[ $# -eq 2 ]] || { echo "usage: pg.sh stop DIR" >&2; exit 2; }; stop "$2" ;;
  run)
    shift
    [[ $# -ge 1 ]] || { echo "usage: pg.sh run CMD ..." >&2; exit 2; }
    dir=$(mktemp -d /tmp/kivo-pg.XXXXXX)
    trap 'stop "$dir"; rm -rf "$dir"' EXIT
    eval "$(start "$dir")"
    export KIVO_REQUIRE_PG=1
    status=0
    "$@" || status=$?
    exit $status
    ;;
  *) echo "usage: pg.sh start DIR | stop DIR | run CMD ..." >&2; exit 2 ;;
esac
