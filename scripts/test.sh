#!/usr/bin/env bash
# Builds both targets and runs every test: the Linux build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build's
# scenarios under Wine. Installs what is missing first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

./scripts/setup.sh
jobs=$(nproc)
./scripts/check-format.sh

echo "== Windows build (mingw-w64)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
./scripts/check-dll.sh build/windows/bin/Pinwright.fmx64
prefix=$(./scripts/wine-prefix.sh)

echo "== Linux build (sanitizers)"
cmake --preset linux -DPINWRIGHT_WINDOWS_BIN="$root/build/windows/bin" \
  -DPINWRIGHT_WINEPREFIX="$prefix" >/dev/null
cmake --build --preset linux -j "$jobs"

echo "== Concurrent calls under ThreadSanitizer"
cmake --preset linux-tsan >/dev/null
cmake --build --preset linux-tsan -j "$jobs"
build/linux-tsan/tests/e2e/e2e_tests --gtest_filter='ConcurrentCalls.*'

echo "== Tests"
ctest --preset linux -j "$jobs"
