#!/usr/bin/env bash
# Builds both targets and runs every test: the Linux build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build's
# scenarios under Wine. Also builds the release preset (the demo and the
# benchmarks) so that it cannot break unseen. Installs what is missing first.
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

# A gtest filter that matches nothing passes: a renamed test would drop out
# of the run unseen.
run_filtered() {  # BINARY FILTER
  local listed
  listed=$("$1" --gtest_list_tests --gtest_filter="$2")
  if ! grep -q '^  ' <<<"$listed"; then
    echo "no test matches $2 in $1" >&2
    return 1
  fi
  "$1" --gtest_filter="$2"
}

echo "== Release build (the demo's and the benchmarks' build; its tests are not run)"
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$jobs"

echo "== Concurrent calls under ThreadSanitizer"
cmake --preset linux-tsan >/dev/null
cmake --build --preset linux-tsan -j "$jobs"
run_filtered build/linux-tsan/tests/e2e/e2e_tests 'ConcurrentCalls.*'

echo "== Tests"
ctest --preset linux -j "$jobs" --no-tests=error
