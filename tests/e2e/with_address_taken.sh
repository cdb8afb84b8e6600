#!/usr/bin/env bash
# Runs COMMAND while a board holds port 5001 of ADDRESS, as one of another run
# of the suite would, and passes only when COMMAND passes having found ADDRESS
# taken (run_scenario.sh says so) and moved on to a fallback.
#   with_address_taken.sh VIRTUAL_BOARD ADDRESS COMMAND...
set -euo pipefail
board=$1 address=$2
shift 2

coproc holder { exec "$board" --tcp "$address"; }
exec 7>&"${holder[1]}"
# "ready", or nothing when another run's board holds the address already.
read -r -t 10 _ <&"${holder[0]}" || true

status=0
output=$("$@" 2>&1) || status=$?
echo "$output"
{ echo quit >&7; } 2>/dev/null || true
exec 7>&-
wait

[ "$status" -eq 0 ] || exit "$status"
if ! grep -qxF "$address:5001 is taken" <<<"$output"; then
  echo "$address was not found taken"
  exit 1
fi
