#!/usr/bin/env bash
# The demo: two virtual boards, one on a pty (as COM3) and one on TCP
# (127.0.0.2:5001); the stand-in host loads the plug-in, shows what it
# registers, connects to both boards, reboots one and disconnects.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

./scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc)" --target Pinwright fmhost virtual-board >/dev/null
bin=build/linux-release/bin
board=build/linux-release/tools/virtual_board/virtual-board
address=${PINWRIGHT_DEMO_ADDRESS:-127.0.0.2}

work=$(mktemp -d /tmp/pinwright-demo-XXXXXX)
boards=()
tails=()
cleanup() {
  for fd in 3 4; do { echo quit >&$fd; } 2>/dev/null || true; done
  exec 3>&- 4>&- || true
  for pid in "${boards[@]}"; do wait "$pid" 2>/dev/null || true; done
  sleep 0.2  # the boards' last lines
  for pid in "${tails[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_board() {  # NAME FD ARGS...: the board's trace is shown beside fmhost's output
  local name=$1 fd=$2
  shift 2
  mkfifo "$work/$name-in"
  "$board" --trace "$@" <"$work/$name-in" >"$work/$name.log" 2>&1 &
  boards+=($!)
  eval "exec $fd>\"$work/$name-in\""
  tail -n +1 -f "$work/$name.log" > >(sed -u "s/^/    [$name board] /") &
  tails+=($!)
  for _ in $(seq 100); do
    grep -q '^ready' "$work/$name.log" && return 0
    sleep 0.1
  done
  echo "the $name board did not start" >&2
  exit 1
}
start_board COM3 3 --serial COM3 --port-dir "$work"
start_board "$address" 4 --tcp "$address"
# What the serial board's input and sensor hold for the demo's reads.
printf '%s\n' "input 2 1" "analog A0 512" >&3
sleep 0.2

sed "s/@IP@/$address/g" scripts/demo.fmh >"$work/demo.fmh"
echo "== fmhost $bin/Pinwright.fmx (boards: COM3 and $address)"
# fmhost reads the script line by line; a line "!COM3 COMMAND" or
# "!$address COMMAND" hands a control command (an input that changes) to that
# board once fmhost has shown every answer before it.
mkfifo "$work/fmhost-in"
PINWRIGHT_PORT_DIR=$work "$bin/fmhost" "$bin/Pinwright.fmx" <"$work/fmhost-in" |
  tee "$work/fmhost.out" &
fmhost=$!
exec 5>"$work/fmhost-in"
count() { grep -c -x -F -e "$1" "$2" || true; }  # LINE FILE
controls=0
while IFS= read -r line; do
  if [ "${line#!}" = "$line" ]; then
    echo "$line" >&5
    continue
  fi
  name=${line%% *} name=${name#!} command=${line#* }
  if [ "$name" = "$address" ]; then fd=4; else fd=3; fi
  controls=$((controls + 1))
  echo "echo -- [$name board] $command" >&5
  until [ "$(grep -c '^-- \[.* board\] ' "$work/fmhost.out" || true)" -ge "$controls" ]; do sleep 0.05; done
  oks=$(count ok "$work/$name.log")
  echo "$command" >&$fd
  until [ "$(count ok "$work/$name.log")" -gt "$oks" ]; do sleep 0.05; done
done <"$work/demo.fmh"
exec 5>&-
wait "$fmhost"
