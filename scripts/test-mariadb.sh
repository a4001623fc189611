# Sourced by scripts/test: a MariaDB server of its own for the MySQL tests.
#
#   orvo_mariadb_start <folder>
#
# makes a fresh data folder in <folder>, starts mariadbd on 127.0.0.1 at a free port with its own
# socket and pid file, creates a database (utf8mb4) and a user with every right on it and on every
# database named after it followed by "_" and more, and exports
#   ORVO_TEST_MYSQL=host:port:user:password:database
# An EXIT trap stops the server, also when the tests fail. When the server cannot be started it
# exports ORVO_TEST_MYSQL_SKIP with the reason instead; the MySQL tests then skip with it.
#
# orvo_mariadb_stop stops the server started here (by its pid); it does nothing otherwise.

orvo_mariadb_dir=""
orvo_mariadb_pid=""

orvo_mariadb_skip() {
  echo "test-mariadb: $1; the MySQL tests will skip" >&2
  export ORVO_TEST_MYSQL_SKIP="$1"
  unset ORVO_TEST_MYSQL
  orvo_mariadb_stop
  return 0
}

# A port on 127.0.0.1 that nothing answers on.
orvo_mariadb_free_port() {
  local port tries first=20000 last=32767
  # Below the ephemeral ports: a port that an outgoing connection holds answers no connect test
  # but cannot be bound.
  read -r last _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null && last=$((last - 1))
  [ "$last" -gt $((first + 1000)) ] 2>/dev/null || { first=10000; last=32767; }
  for tries in $(seq 1 50); do
    port=$((first + RANDOM % (last - first + 1)))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

orvo_mariadb_client() {
  mariadb --no-defaults --protocol=socket --socket="$orvo_mariadb_dir/mariadbd.sock" -uroot "$@"
}

orvo_mariadb_start() {
  local folder="$1" user_opt=() port i
  unset ORVO_TEST_MYSQL ORVO_TEST_MYSQL_SKIP
  for tool in mariadbd mariadb-install-db mariadb mariadb-admin; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
      { orvo_mariadb_skip "$tool is not installed"; return 0; }
  done
  local server
  server="$(command -v mariadbd || echo /usr/sbin/mariadbd)"
  [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)

  orvo_mariadb_dir="$folder"
  # A server left running by an earlier run of this script in the same folder.
  if [ -f "$folder/mariadbd.pid" ]; then
    local old
    old="$(cat "$folder/mariadbd.pid" 2>/dev/null || true)"
    if [ -n "$old" ] && grep -q mariadbd "/proc/$old/cmdline" 2>/dev/null; then
      kill "$old" 2>/dev/null || true
      for i in $(seq 1 100); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
    fi
  fi
  rm -rf "$folder"
  mkdir -p "$folder/data" || { orvo_mariadb_skip "cannot make $folder"; return 0; }

  if ! mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$folder/data" \
      --auth-root-authentication-method=normal --skip-test-db >"$folder/install.log" 2>&1; then
    orvo_mariadb_skip "mariadb-install-db failed (see $folder/install.log)"
    return 0
  fi

  # A port found free can be taken by another process before the server binds it: another port
  # is tried then.
  local up="" attempt
  trap orvo_mariadb_stop EXIT
  for attempt in 1 2 3; do
    port="$(orvo_mariadb_free_port)" || { orvo_mariadb_skip "no free port on 127.0.0.1"; return 0; }
    : >"$folder/error.log"
    "$server" --no-defaults "${user_opt[@]}" --datadir="$folder/data" --bind-address=127.0.0.1 \
      --port="$port" --socket="$folder/mariadbd.sock" --pid-file="$folder/mariadbd.pid" \
      --log-error="$folder/error.log" --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_general_ci --skip-log-bin --innodb-buffer-pool-size=64M \
      >/dev/null 2>&1 &
    orvo_mariadb_pid=$!
    for i in $(seq 1 300); do
      if mariadb-admin --no-defaults --protocol=socket --socket="$folder/mariadbd.sock" -uroot \
        ping >/dev/null 2>&1; then
        up=1
        break
      fi
      kill -0 "$orvo_mariadb_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$up" ] && break
    if ! kill -0 "$orvo_mariadb_pid" 2>/dev/null; then
      wait "$orvo_mariadb_pid" 2>/dev/null || true
      orvo_mariadb_pid=""
      grep -q "Address already in use" "$folder/error.log" 2>/dev/null && continue
      orvo_mariadb_skip "mariadbd stopped at start-up (see $folder/error.log)"
      return 0
    fi
    break
  done
  [ -n "$up" ] || { orvo_mariadb_skip "mariadbd did not start on a free port (see $folder/error.log)"; return 0; }

  local name=orvotest password
  password="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  if ! orvo_mariadb_client >"$folder/setup.log" 2>&1 <<SQL; then
CREATE DATABASE $name CHARACTER SET utf8mb4;
CREATE USER '$name'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER '$name'@'localhost' IDENTIFIED BY '$password';
GRANT ALL ON \`$name\`.* TO '$name'@'127.0.0.1', '$name'@'localhost';
GRANT ALL ON \`${name}\\_%\`.* TO '$name'@'127.0.0.1', '$name'@'localhost';
SQL
    orvo_mariadb_skip "cannot create the test database (see $folder/setup.log)"
    return 0
  fi
  export ORVO_TEST_MYSQL="127.0.0.1:$port:$name:$password:$name"
  echo "test-mariadb: server on 127.0.0.1:$port, data in $folder"
}

orvo_mariadb_stop() {
  [ -n "$orvo_mariadb_pid" ] || return 0
  local pid="$orvo_mariadb_pid" i
  orvo_mariadb_pid=""
  mariadb-admin --no-defaults --protocol=socket --socket="$orvo_mariadb_dir/mariadbd.sock" -uroot \
    shutdown >/dev/null 2>&1 || kill "$pid" 2>/dev/null || true
  for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  return 0
}
