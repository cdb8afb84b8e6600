#!/usr/bin/env bash
# Runs one fmhost scenario against the plug-in and a virtual board, and
# compares the transcript with the expected one.
#   run_scenario.sh linux BIN_DIR VIRTUAL_BOARD SCENARIO COM IP
#   run_scenario.sh wine  BIN_DIR VIRTUAL_BOARD SCENARIO COM IP WINEPREFIX
# In the scenario and its .expected file, @COM@ and @IP@ stand for the port
# and the board's address, @PLATFORM@ for the platform word.
set -euo pipefail
mode=$1 bin=$2 board=$3 scenario=$4 com=$5 ip=$6 prefix=${7:-}

work=$(mktemp -d /tmp/pinwright-scenario-XXXXXX)
board_pid=
cleanup() {
  if [ -n "$board_pid" ]; then
    echo quit >&3 || true
    exec 3>&- || true
    wait "$board_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

substitute() { sed -e "s/@COM@/$com/g" -e "s/@IP@/$ip/g" -e "s/@PLATFORM@/$platform/g" "$1"; }

board_args=(--serial "$com" --port-dir "$work" --tcp "$ip")
if [ "$mode" = wine ]; then
  platform=Windows
  board_args+=(--wine-dosdevices "$prefix/dosdevices")
else
  platform=Linux
fi
# Extra board options may stand in the scenario's first line: "# board: ...".
extra=(); read -r -a extra < <(sed -n '1s/^# board: *//p' "$scenario") || true
board_args+=("${extra[@]}")

mkfifo "$work/board-in"
"$board" "${board_args[@]}" <"$work/board-in" >"$work/board-out" 2>&1 &
board_pid=$!
exec 3>"$work/board-in"
for _ in $(seq 100); do
  grep -q '^ready' "$work/board-out" 2>/dev/null && break
  sleep 0.1
done
grep -q '^ready' "$work/board-out" || { echo "the virtual board did not start:"; cat "$work/board-out"; exit 1; }

substitute "$scenario" >"$work/script.txt"
substitute "${scenario%.fmh}.expected" >"$work/expected.txt"

if [ "$mode" = wine ]; then
  export WINEPREFIX=$prefix WINEDEBUG=-all
  # Started here so that the server's own diagnostics stay out of the test log.
  wineserver -p5 </dev/null >/dev/null 2>&1 || true
  plugin=$(winepath -w "$bin/Pinwright.fmx64")
  script=$(winepath -w "$work/script.txt")
  wine "$bin/fmhost.exe" --script "$script" "$plugin" >"$work/actual.txt" 2>&1
else
  PINWRIGHT_PORT_DIR=$work "$bin/fmhost" --script "$work/script.txt" "$bin/Pinwright.fmx" \
    >"$work/actual.txt" 2>&1
fi

if ! diff -u "$work/expected.txt" "$work/actual.txt"; then
  echo "--- virtual board output:"
  cat "$work/board-out"
  exit 1
fi
echo "transcript matches ($mode)"
