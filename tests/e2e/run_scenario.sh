#!/usr/bin/env bash
# Runs one fmhost scenario against the plug-in and two virtual boards (one on
# a serial port, one on TCP), and compares the transcript with the expected
# one.
#   run_scenario.sh linux BIN_DIR VIRTUAL_BOARD SCENARIO COM IP
#   run_scenario.sh wine  BIN_DIR VIRTUAL_BOARD SCENARIO COM IP WINEPREFIX
# IP is the address the scenario prefers for its network board, a 127.0.X.Y
# of its own. While another run of the suite holds it, the board moves on to
# 127.1.X.Y, 127.2.X.Y, ..., as the C++ tests' boards do (their reasons are in
# tools/virtual_board/testing/loopback_address.h).
# In the scenario and its .expected and .board files, @COM@ and @IP@ stand for
# the port and the address the network board listens on, @IP0@ for that
# address with every part written in three digits (127.000.003.021),
# @PLATFORM@ for the platform word.
# Header lines of the scenario may add to the boards:
#   # board: ARGS          more virtual-board options for every board
#   # tcp board: ARGS      more options for the network board only
#   # second serial: NAME  one more serial board, on port NAME
# A scenario line "!serial COMMAND", "!tcp COMMAND" or "!second COMMAND"
# gives that board a control command (virtual-board --help) once every
# command before it has been answered; it adds nothing to the transcript.
# SCENARIO.board, when there is one, lists what the serial and the network
# board have printed by the end, each line naming the board and a whole line
# of its output: a line of its trace ("# board: --trace") or a key=value line
# of its state, asked for at the end.
#   serial LINE        printed at least once
#   serial 2x LINE     printed exactly twice
#   serial !LINE       never printed
# and the same with "tcp". A frame the board received ("<- HEX") takes a count
# or "!": "serial 1x <- 05 01 01 0D 0A" says that command went out once, so
# that a command sent again shows.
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

substitute() {
  sed -e "s/@COM@/$com/g" -e "s/@IP@/$ip/g" -e "s/@IP0@/$ip0/g" -e "s/@PLATFORM@/$platform/g" "$1"
}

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
start_board() {  # NAME FD ARGS...: returns 3 when its TCP address is taken
  local name=$1 fd=$2 pid status=0
  shift 2
  [ -p "$work/$name-in" ] || mkfifo "$work/$name-in"
  "$board" "$@" "${extra[@]}" <"$work/$name-in" >"$work/$name-out" 2>&1 &
  pid=$!
  eval "exec $fd>\"$work/$name-in\""
  for _ in $(seq 100); do
    if grep -q '^ready' "$work/$name-out" 2>/dev/null; then
      board_pids+=("$pid")
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  eval "exec $fd>&-"
  [ "$status" -eq 3 ] && return 3  # the board's status for it (virtual-board --help)
  echo "the $name board did not start:"
  cat "$work/$name-out"
  exit 1
}
start_board serial 3 "${serial_args[@]}"
# Starts the network board on PREFERRED, a 127.0.X.Y, or else on the first
# free fallback, and sets ip to the address it listens on. The board binds
# the address itself: a bind here first, to see whether it is free, would
# race with the other runs.
start_tcp_board() {  # PREFERRED
  local n
  case $1 in
    127.0.*.*) ;;
    *) echo "a scenario's preferred address is a 127.0.X.Y, not $1"; exit 2 ;;
  esac
  for n in $(seq 0 15); do  # as many tries as kLoopbackTries
    ip=127.$n.${1#127.0.}
    start_board tcp 4 --tcp "$ip" "${tcp_extra[@]}" && return 0
    echo "$ip:5001 is taken"
  done
  echo "port 5001 is taken on $1 and on all its fallbacks, 127.1.${1#127.0.} to $ip"
  exit 1
}
start_tcp_board "$ip"
ip0=$(IFS=. && printf '%03d.%03d.%03d.%03d' $ip)
if [ -n "$second" ]; then
  serial_args[1]=$second
  start_board second 5 "${serial_args[@]}"
fi

substitute "$scenario" >"$work/script.txt"
substitute "${scenario%.fmh}.expected" >"$work/expected.txt"

# Feeds fmhost its script line by line, handing the control lines to the
# boards in between; without control lines fmhost reads the script itself.
board_fd() {
  case $1 in serial) echo 3 ;; tcp) echo 4 ;; second) echo 5 ;; esac
}
wait_for() {  # FILE PATTERN COUNT [SECONDS]: until FILE has COUNT lines matching PATTERN
  for _ in $(seq $((${4:-10} * 20))); do
    [ "$(grep -c -x -e "$2" "$1" 2>/dev/null || true)" -ge "$3" ] && return 0
    sleep 0.05
  done
  echo "timed out waiting for \"$2\" in $1"
  return 1
}
feed_script() {
  local n=0 line board
  while IFS= read -r line; do
    case $line in
      '!serial '* | '!tcp '* | '!second '*)
        board=${line%% *} board=${board#!}
        n=$((n + 1))
        echo "echo scenario-sync $n" >&6
        # The call before it may take its whole bound: one to a TCP board
        # that never answers, or never ends its answer, lasts up to some 16 s.
        wait_for "$work/actual.txt" "scenario-sync $n" 1 60 || return 1
        local oks
        oks=$(grep -c -x ok "$work/$board-out" || true)
        echo "${line#* }" >&"$(board_fd "$board")"
        wait_for "$work/$board-out" ok $((oks + 1)) || return 1
        ;;
      *) echo "$line" >&6 ;;
    esac
  done <"$work/script.txt"
}
controlled=0
grep -q '^!' "$work/script.txt" && controlled=1
# A command without "within" that never returns, or a run that never ends,
# fails the scenario here, well before CTest's time-out; the longest
# scenario takes about a quarter of this.
fmhost_bound=120
run_fmhost() {  # the fmhost command line, without --script
  if [ "$controlled" = 0 ]; then
    timeout -k 5 "$fmhost_bound" "$@" --script "$script" "$plugin" >"$work/actual.txt" 2>&1 ||
      status=$?
    return 0
  fi
  mkfifo "$work/fmhost-in"
  timeout -k 5 "$fmhost_bound" "$@" "$plugin" <"$work/fmhost-in" >"$work/actual.txt" 2>&1 &
  local fmhost_pid=$!
  exec 6>"$work/fmhost-in"
  feed_script || status=1
  exec 6>&-
  wait "$fmhost_pid" || status=$?
  sed -i '/^scenario-sync [0-9]*$/d' "$work/actual.txt"
}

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
  run_fmhost wine "$bin/fmhost.exe"
else
  status=0
  script=$work/script.txt plugin=$bin/Pinwright.fmx
  PINWRIGHT_PORT_DIR=$work run_fmhost "$bin/fmhost"
fi

case $status in
  124 | 137) echo "the scenario hung: fmhost had not ended after $fmhost_bound s" ;;
esac

# What the boards must have printed (SCENARIO.board, in the header above).
missing=0
if [ -f "${scenario%.fmh}.board" ]; then
  for board_fd in serial:3 tcp:4; do
    oks=$(grep -c -x ok "$work/${board_fd%:*}-out" || true)
    echo state >&"${board_fd#*:}"
    wait_for "$work/${board_fd%:*}-out" ok $((oks + 1)) || missing=1
  done
  count_pattern='^([0-9]+)x (.*)$'
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    want=${line#* } out="$work/${line%% *}-out"
    if [[ $want =~ $count_pattern ]]; then
      times=$(grep -cxF -- "${BASH_REMATCH[2]}" "$out" || true)
      [ "$times" -eq "${BASH_REMATCH[1]}" ] || { echo "printed $times time(s): $line"; missing=1; }
    elif [ "${want:0:1}" = "!" ]; then
      ! grep -qxF -- "${want:1}" "$out" || { echo "on the board: $line"; missing=1; }
    elif [ "${want:0:3}" = "<- " ]; then
      echo "how many times did this frame go out? $line"
      missing=1
    else
      grep -qxF -- "$want" "$out" || { echo "not on the board: $line"; missing=1; }
    fi
  done < <(substitute "${scenario%.fmh}.board")
fi

if [ "$status" -ne 0 ] || [ "$missing" -ne 0 ] || ! diff -u "$work/expected.txt" "$work/actual.txt"; then
  echo "--- fmhost exited with $status; its output:"
  cat "$work/actual.txt"
  echo "--- virtual boards' output:"
  cat "$work/serial-out" "$work/tcp-out" ${second:+"$work/second-out"}
  exit 1
fi

# A header line "# serial line: SETTINGS" asks that the serial board (run
# with --trace) reported its line settings, and every time as SETTINGS: a pty
# carries bytes whatever its settings say, so only the board's reports show
# how the plug-in left the line.
line=$(sed -n 's/^# serial line: *//p' "$scenario")
if [ -n "$line" ]; then
  reports=$(grep '^line ' "$work/serial-out" || true)
  if [ -z "$reports" ] || grep -qvxF "line $line" <<<"$reports"; then
    echo "--- the serial board's line settings are not \"$line\":"
    cat "$work/serial-out"
    exit 1
  fi
fi
echo "transcript matches ($mode)"
