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
PINWRIGHT_PORT_DIR=$work "$bin/fmhost" --script "$work/demo.fmh" "$bin/Pinwright.fmx"
