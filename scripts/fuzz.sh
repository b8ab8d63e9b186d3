#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: scripts/fuzz.sh [seconds] [target...] builds the fuzz build (clang)
# and runs each target (all of fuzz/*_fuzzer.cc when none is named, by the name before
# "_fuzzer") for the given seconds (30 when not given), one after the other in one process each,
# from its committed seeds in fuzz/corpus/TARGET. What a run finds stays for the next one in
# BUILD/corpus/TARGET; a crash's input is saved in BUILD/artifacts/TARGET/ and its log in
# BUILD/logs/TARGET.log. QUORV_FUZZ_BUILD names the build directory (build-fuzz),
# QUORV_FUZZ_FLAGS adds libFuzzer flags (for example -max_len=65536).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=30
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi
"$root/scripts/deps.sh" fuzz
build="$(realpath -m "${QUORV_FUZZ_BUILD:-$root/build-fuzz}")"
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DQUORV_FUZZ=ON \
    -DQUORV_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*_fuzzer.cc; do
    name="$(basename "$source" .cc)"
    targets+=("${name%_fuzzer}")
  done
fi

read -r -a extra <<<"${QUORV_FUZZ_FLAGS:-}"
passed=0
failed=0
for target in "${targets[@]}"; do
  program="$build/fuzz/${target}_fuzzer"
  seeds="$root/fuzz/corpus/$target"
  if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
    echo "fuzz $target: no such target (fuzz/${target}_fuzzer.cc and fuzz/corpus/$target/)"
    failed=$((failed + 1))
    continue
  fi
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/logs/$target.log"
  # A target works in a directory of its own under TMPDIR, which a crash leaves behind.
  tmp="$build/tmp/$target"
  rm -rf "$tmp"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")" "$tmp"
  # The paths are absolute, as the target's current directory is its own. New inputs go to the
  # first corpus directory, so the committed seeds stay as they are.
  set +e
  TMPDIR="$tmp" "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${extra[@]}" "$corpus" "$seeds" >"$log" 2>&1
  status=$?
  set -e
  [ "$status" -ne 0 ] || rm -rf "$tmp"
  runs="$(awk '/^stat::number_of_executed_units/ {print $2}' "$log")"
  speed="$(awk '/^stat::average_exec_per_sec/ {print $2}' "$log")"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  units="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")"
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz $target: ${seconds} s, ${runs:-?} runs, ${speed:-?} exec/s, cov ${cov:-?}," \
         "ft ${ft:-?}, corpus ${units:-?} inputs: no finding"
  else
    failed=$((failed + 1))
    echo "fuzz $target: FINDING (exit status $status), log $log:"
    grep -E '^(==[0-9]+==|SUMMARY|finding:|artifact_prefix|    #[0-9] )' "$log" | head -40 || true
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
