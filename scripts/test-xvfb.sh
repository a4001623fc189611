# Sourced by scripts/test: a virtual X server for the window tests (label "gui").
#
#   orvo_xvfb_start
#
# When DISPLAY is unset, starts one Xvfb on the first free display number (:90 upwards,
# 1280x1024x24, no TCP) and exports DISPLAY; an EXIT trap stops that server by its process id.
# When DISPLAY is set, it is used as it is. When no server can be started the window tests skip.

orvo_xvfb_pid=""

orvo_xvfb_start() {
  [ -n "${DISPLAY:-}" ] && return 0
  command -v Xvfb >/dev/null || { echo "test-xvfb: Xvfb is not installed; the window tests will skip" >&2; return 0; }
  local display i
  for display in $(seq 90 190); do
    # A display is taken when its lock file or its socket exists.
    [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    orvo_xvfb_pid=$!
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$display" ] && break
      kill -0 "$orvo_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$orvo_xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$display" ]; then
      export DISPLAY=":$display"
      orvo_xvfb_chain_trap
      echo "test-xvfb: Xvfb on display :$display"
      return 0
    fi
    wait "$orvo_xvfb_pid" 2>/dev/null || true
    orvo_xvfb_pid=""
  done
  echo "test-xvfb: no free display; the window tests will skip" >&2
  return 0
}

# Adds orvo_xvfb_stop to the EXIT trap, keeping a trap that is there (the MariaDB server's).
orvo_xvfb_chain_trap() {
  local existing
  existing="$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")"
  if [ -n "$existing" ]; then
    trap "orvo_xvfb_stop; $existing" EXIT
  else
    trap orvo_xvfb_stop EXIT
  fi
}

orvo_xvfb_stop() {
  [ -n "$orvo_xvfb_pid" ] || return 0
  local pid="$orvo_xvfb_pid"
  orvo_xvfb_pid=""
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return 0
}
