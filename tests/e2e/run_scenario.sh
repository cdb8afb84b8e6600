#!/usr/bin/env bash
# Runs one fmhost scenario against the plug-in and two virtual boards (one on
# a serial port, one on TCP), and compares the transcript with the expected
# one.
#   run_scenario.sh linux BIN_DIR VIRTUAL_BOARD SCENARIO COM IP
#   run_scenario.sh wine  BIN_DIR VIRTUAL_BOARD SCENARIO COM IP WINEPREFIX
# In the scenario and its .expected and .board files, @COM@ and @IP@ stand for
# the port and the network board's address, @PLATFORM@ for the platform word.
# Header lines of the scenario may add to the boards:
#   # board: ARGS          more virtual-board options for every board
#   # tcp board: ARGS      more options for the network board only
#   # second serial: NAME  one more serial board, on port NAME
set -euo pipefail
mode=$1 bin=$2 board=$3 scenario=$4 com=$5 ip=$6 prefix=${7:-}

work=$(mktemp -d /tmp/pinwright-scenario-XXXXXX)
board_pids=()
cleanup() {
  for fd in 3 4 5; do { echo quit >&$fd; } 2>/dev/null || true; done
  exec 3>&- 4>&- 5>&- || true
  for pid in "${board_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

substitute() { sed -e "s/@COM@/$com/g" -e "s/@IP@/$ip/g" -e "s/@PLATFORM@/$platform/g" "$1"; }

if [ "$mode" = wine ]; then
  platform=Windows
  serial_args=(--serial "$com" --port-dir "$work" --wine-dosdevices "$prefix/dosdevices")
else
  platform=Linux
  serial_args=(--serial "$com" --port-dir "$work")
fi
# Extra board options may stand in the scenario's first line: "# board: ...".
extra=(); read -r -a extra < <(sed -n '1s/^# board: *//p' "$scenario") || true
tcp_extra=(); read -r -a tcp_extra < <(sed -n 's/^# tcp board: *//p' "$scenario") || true
second=$(sed -n 's/^# second serial: *//p' "$scenario")

# Two boards, as on a desk: one on the serial line, one on the network.
start_board() {  # NAME FD ARGS...
  local name=$1 fd=$2
  shift 2
  mkfifo "$work/$name-in"
  "$board" "$@" "${extra[@]}" <"$work/$name-in" >"$work/$name-out" 2>&1 &
  board_pids+=($!)
  eval "exec $fd>\"$work/$name-in\""
  for _ in $(seq 100); do
    grep -q '^ready' "$work/$name-out" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the $name board did not start:"
  cat "$work/$name-out"
  exit 1
}
start_board serial 3 "${serial_args[@]}"
start_board tcp 4 --tcp "$ip" "${tcp_extra[@]}"
if [ -n "$second" ]; then
  serial_args[1]=$second
  start_board second 5 "${serial_args[@]}"
fi

substitute "$scenario" >"$work/script.txt"
substitute "${scenario%.fmh}.expected" >"$work/expected.txt"

if [ "$mode" = wine ]; then
  # No Mono or Gecko: nothing here needs them, and a prefix must not try to
  # install them.
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # A wineserver that daemonises leads a session of its own, so the board's
  # pty it opens becomes its controlling terminal, and the board's reboot
  # (the pty going away) hangs the server up. Run in the foreground it leads
  # no session. Wine must not start one of its own before this one listens.
  wineserver -f -p5 </dev/null >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 200); do
    [ -S "/proc/$server/cwd/socket" ] && break
    kill -0 "$server" 2>/dev/null || break  # ours from an earlier run still serves
    sleep 0.05
  done
  # Wine's drive Z: is the Unix root.
  windows_path() { printf 'Z:%s' "${1//\//\\}"; }
  plugin=$(windows_path "$(cd "$bin" && pwd)/Pinwright.fmx64")
  script=$(windows_path "$work/script.txt")
  status=0
  wine "$bin/fmhost.exe" --script "$script" "$plugin" >"$work/actual.txt" 2>&1 || status=$?
else
  status=0
  PINWRIGHT_PORT_DIR=$work "$bin/fmhost" --script "$work/script.txt" "$bin/Pinwright.fmx" \
    >"$work/actual.txt" 2>&1 || status=$?
fi

# What the boards must have printed: each line of SCENARIO.board, "serial LINE"
# or "tcp LINE", is a whole line of that board's output: a frame of its trace
# ("# board: --trace") or a key=value line of its state, asked for here.
missing=0
if [ -f "${scenario%.fmh}.board" ]; then
  for board_fd in serial:3 tcp:4; do
    echo state >&"${board_fd#*:}"
    for _ in $(seq 100); do
      grep -qx ok "$work/${board_fd%:*}-out" && break
      sleep 0.1
    done
  done
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    grep -qxF -- "${line#* }" "$work/${line%% *}-out" || { echo "not on the board: $line"; missing=1; }
  done < <(substitute "${scenario%.fmh}.board")
fi

if [ "$status" -ne 0 ] || [ "$missing" -ne 0 ] || ! diff -u "$work/expected.txt" "$work/actual.txt"; then
  echo "--- fmhost exited with $status; its output:"
  cat "$work/actual.txt"
  echo "--- virtual boards' output:"
  cat "$work/serial-out" "$work/tcp-out" ${second:+"$work/second-out"}
  exit 1
fi
echo "transcript matches ($mode)"
