# Sourced by scripts/test beside test-mariadb.sh: the FTP server (pyftpdlib), the SOCKS5 proxy
# (microsocks) and two SMTP servers (aiosmtpd) of the network tests, on 127.0.0.1 at free ports.
#
#   orvo_test_servers_start <build folder>
#
# makes <build folder>/ftp-test, <build folder>/socks-test and <build folder>/smtp-test, starts
# the servers and exports
#   ORVO_TEST_FTP=host:port:user:password:folder
#   ORVO_TEST_SOCKS5=host:port:user:password
#   ORVO_TEST_SMTP=host:port:user:password:maildir:cafile  (STARTTLS with a certificate for
#     127.0.0.1 made by openssl, AUTH LOGIN and PLAIN, each message a file in maildir)
#   ORVO_TEST_SMTP_PLAIN=host:port                         (no STARTTLS, no AUTH)
# One EXIT trap stops them by pid, also when the tests fail; it also runs the MariaDB server's
# stop (orvo_mariadb_stop) when that is defined, so neither replaces the other. A server that
# cannot be started leaves its variable unset: the tests that need it then fail and say so.

orvo_ftp_pid=""
orvo_socks_pid=""
orvo_smtp_pid=""
orvo_smtp_plain_pid=""

orvo_servers_free_port() {
  if declare -F orvo_mariadb_free_port >/dev/null; then
    orvo_mariadb_free_port
    return
  fi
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

# Waits up to 30 s until something answers on the port and the process still runs.
orvo_servers_wait() {
  local port="$1" pid="$2" i
  for i in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 1
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

orvo_servers_secret() { od -An -N8 -tx1 /dev/urandom | tr -d ' \n'; }

orvo_test_servers_start() {
  local build="$1" port user password python
  unset ORVO_TEST_FTP ORVO_TEST_SOCKS5 ORVO_TEST_SMTP ORVO_TEST_SMTP_PLAIN
  trap orvo_test_exit EXIT

  rm -rf "$build/ftp-test" "$build/socks-test" "$build/smtp-test"
  mkdir -p "$build/ftp-test/root" "$build/socks-test" "$build/smtp-test/mail"
  python=/usr/bin/python3
  [ -x "$python" ] || python="$(command -v python3)"
  if "$python" -c "import pyftpdlib" 2>/dev/null; then
    port="$(orvo_servers_free_port)"
    user=orvoftp
    password="$(orvo_servers_secret)"
    "$python" "$repo/tests/fixtures/ftp/ftp_server.py" --port "$port" --user "$user" \
      --password "$password" --folder "$build/ftp-test/root" --log "$build/ftp-test/server.log" \
      >/dev/null 2>&1 &
    orvo_ftp_pid=$!
    if orvo_servers_wait "$port" "$orvo_ftp_pid"; then
      export ORVO_TEST_FTP="127.0.0.1:$port:$user:$password:$build/ftp-test/root"
      echo "test-servers: FTP on 127.0.0.1:$port, folder $build/ftp-test/root"
    else
      echo "test-servers: the FTP server did not start (see $build/ftp-test/server.log)" >&2
    fi
  else
    echo "test-servers: pyftpdlib is missing (scripts/install-deps installs python3-pyftpdlib)" >&2
  fi

  if command -v microsocks >/dev/null; then
    port="$(orvo_servers_free_port)"
    user=orvosocks
    password="$(orvo_servers_secret)"
    microsocks -i 127.0.0.1 -p "$port" -u "$user" -P "$password" >"$build/socks-test/server.log" 2>&1 &
    orvo_socks_pid=$!
    if orvo_servers_wait "$port" "$orvo_socks_pid"; then
      export ORVO_TEST_SOCKS5="127.0.0.1:$port:$user:$password"
      echo "test-servers: SOCKS5 on 127.0.0.1:$port"
    else
      echo "test-servers: microsocks did not start (see $build/socks-test/server.log)" >&2
    fi
  else
    echo "test-servers: microsocks is missing (scripts/install-deps installs it)" >&2
  fi

  orvo_smtp_servers_start "$build/smtp-test" "$python"
}

# The SMTP servers: one with STARTTLS (a certificate for 127.0.0.1) and one user, one plain.
orvo_smtp_servers_start() {
  local folder="$1" python="$2" port user password
  if ! "$python" -c "import aiosmtpd" 2>/dev/null; then
    echo "test-servers: aiosmtpd is missing (scripts/install-deps installs python3-aiosmtpd)" >&2
    return 0
  fi
  if ! openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
      -keyout "$folder/key.pem" -out "$folder/cert.pem" >"$folder/openssl.log" 2>&1; then
    echo "test-servers: openssl could not make the SMTP certificate (see $folder/openssl.log)" >&2
    return 0
  fi
  port="$(orvo_servers_free_port)"
  user=orvosmtp
  password="$(orvo_servers_secret)"
  "$python" "$repo/tests/fixtures/smtp/smtp_server.py" --port "$port" --maildir "$folder/mail" \
    --cert "$folder/cert.pem" --key "$folder/key.pem" --user "$user" --password "$password" \
    >"$folder/server.log" 2>&1 &
  orvo_smtp_pid=$!
  if orvo_servers_wait "$port" "$orvo_smtp_pid"; then
    export ORVO_TEST_SMTP="127.0.0.1:$port:$user:$password:$folder/mail:$folder/cert.pem"
    echo "test-servers: SMTP with STARTTLS on 127.0.0.1:$port, mail in $folder/mail"
  else
    echo "test-servers: the SMTP server did not start (see $folder/server.log)" >&2
  fi
  port="$(orvo_servers_free_port)"
  mkdir -p "$folder/plain-mail"
  "$python" "$repo/tests/fixtures/smtp/smtp_server.py" --port "$port" --maildir "$folder/plain-mail" \
    >"$folder/plain-server.log" 2>&1 &
  orvo_smtp_plain_pid=$!
  if orvo_servers_wait "$port" "$orvo_smtp_plain_pid"; then
    export ORVO_TEST_SMTP_PLAIN="127.0.0.1:$port"
    echo "test-servers: SMTP without STARTTLS on 127.0.0.1:$port"
  else
    echo "test-servers: the plain SMTP server did not start (see $folder/plain-server.log)" >&2
  fi
}

orvo_test_servers_stop() {
  local pid
  for pid in "$orvo_ftp_pid" "$orvo_socks_pid" "$orvo_smtp_pid" "$orvo_smtp_plain_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  orvo_ftp_pid=""
  orvo_socks_pid=""
  orvo_smtp_pid=""
  orvo_smtp_plain_pid=""
  return 0
}

orvo_test_exit() {
  orvo_test_servers_stop
  if declare -F orvo_mariadb_stop >/dev/null; then
    orvo_mariadb_stop
  fi
}
