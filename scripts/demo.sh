#!/usr/bin/env bash
# The demo: a virtual board on a pty (as COM3) and on TCP (127.0.0.2:5001);
# the stand-in host loads the plug-in, shows what it registers, connects to
# both boards, reboots one and disconnects.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

./scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc)" --target Pinwright fmhost virtual-board >/dev/null
bin=build/linux-release/bin
board=build/linux-release/tools/virtual_board/virtual-board
address=${PINWRIGHT_DEMO_ADDRESS:-127.0.0.2}

ports=$(mktemp -d /tmp/pinwright-demo-XXXXXX)
board_pid=
tail_pid=
cleanup() {
  if [ -n "$board_pid" ]; then
    echo quit >&3 || true
    exec 3>&-
    wait "$board_pid" 2>/dev/null || true
  fi
  [ -z "$tail_pid" ] || kill "$tail_pid" 2>/dev/null || true
  rm -rf "$ports"
}
trap cleanup EXIT

mkfifo "$ports/control"
"$board" --serial COM3 --port-dir "$ports" --tcp "$address" --trace <"$ports/control" \
  >"$ports/board.log" 2>&1 &
board_pid=$!
exec 3>"$ports/control"
tail -n +1 -f "$ports/board.log" | sed -u 's/^/    [board] /' &
tail_pid=$!
for _ in $(seq 100); do
  grep -q '^ready' "$ports/board.log" && break
  sleep 0.1
done

sed "s/@IP@/$address/g" scripts/demo.fmh >"$ports/demo.fmh"
echo "== fmhost $bin/Pinwright.fmx (boards: COM3 and $address)"
PINWRIGHT_PORT_DIR=$ports "$bin/fmhost" --script "$ports/demo.fmh" "$bin/Pinwright.fmx"
