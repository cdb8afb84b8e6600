#!/usr/bin/env bash
# Creates (once) the Wine prefix the Windows build is tested in, and prints its
# path. Wine maps COMn to the symlink dosdevices/comn inside the prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${PINWRIGHT_WINEPREFIX:-$root/build/wine-prefix}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -w || true
fi
[ -f "$prefix/system.reg" ] || { echo "could not create the Wine prefix $prefix" >&2; exit 1; }
echo "$prefix"
