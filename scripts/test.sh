#!/usr/bin/env bash
# Builds Quorvex twice (a normal build and one with AddressSanitizer and UndefinedBehaviorSanitizer),
# warnings as errors, and runs the whole test suite, unit and end-to-end, in both; then each fuzz
# target for 30 seconds from its committed seeds (scripts/fuzz.sh, in a clang build of its own).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
jobs="$(nproc)"
status=0
for kind in release sanitize; do
  build="$root/build-ci-$kind"
  flags=(-DQUORV_WERROR=ON)
  [ "$kind" = sanitize ] && flags+=(-DQUORV_SANITIZE=ON -DQUORV_BENCHMARKS=OFF)
  echo "== $kind build"
  cmake -S "$root" -B "$build" "${flags[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
  echo "== $kind tests"
  # The crash-consistency tests kill fewer runs where every run is several times slower: fewer
  # random kills, and a kill at every third write call.
  kills=200
  stride=1
  [ "$kind" = sanitize ] && kills=100 && stride=3
  (cd "$build" && QUORV_CRASH_KILLS="${QUORV_CRASH_KILLS:-$kills}" \
    QUORV_KILL_STRIDE="${QUORV_KILL_STRIDE:-$stride}" \
    ctest --output-on-failure -j "$jobs" --timeout 300) || status=1
done
echo "== fuzz targets"
fuzzStart=$SECONDS
# From the committed seeds alone, as on a fresh machine.
rm -rf "$root/build-ci-fuzz/corpus"
# One target a core: each is one process.
QUORV_FUZZ_JOBS="${QUORV_FUZZ_JOBS:-$jobs}" QUORV_FUZZ_BUILD="$root/build-ci-fuzz" \
  QUORV_WERROR=ON \
  "$root/scripts/fuzz.sh" 30 || status=1
echo "== $SECONDS s in all, $((SECONDS - fuzzStart)) s of them for the fuzz build and runs"
exit $status
