#!/usr/bin/env bash
# Checks what the Windows plug-in file shows to the host: one export,
# FMExternCallProc, and imports from Windows system DLLs and FMWrapper.dll only.
set -euo pipefail
dll=$1
dump=$(x86_64-w64-mingw32-objdump -p "$dll")

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^[ \t]*\[/{print $NF; next} t{t=0}' <<<"$dump")
if [ "$exports" != "FMExternCallProc" ]; then
  echo "FAIL: $dll exports: ${exports:-nothing}" >&2
  exit 1
fi

allowed='^(KERNEL32|USER32|WS2_32|ADVAPI32|msvcrt|api-ms-win-crt-[a-z0-9-]+|FMWrapper)\.dll$'
bad=0
while read -r name; do
  [ -n "$name" ] || continue
  if ! grep -qiE "$allowed" <<<"$name"; then
    echo "FAIL: $dll imports $name" >&2
    bad=1
  fi
done < <(awk '/DLL Name:/{print $3}' <<<"$dump")
[ $bad -eq 0 ] || exit 1
grep -q 'DLL Name: FMWrapper.dll' <<<"$dump" || { echo "FAIL: $dll does not import FMWrapper.dll" >&2; exit 1; }
echo "ok: $dll exports FMExternCallProc only; imports $(awk '/DLL Name:/{printf "%s ", $3}' <<<"$dump")"
