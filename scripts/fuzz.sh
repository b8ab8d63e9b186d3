#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: scripts/fuzz.sh [seconds] [target...] builds the fuzz build (clang)
# and runs each target (all of fuzz/*_fuzzer.cc when none is named, by the name before
# "_fuzzer") for the given seconds (30 when not given), in one process each, from its committed
# seeds in fuzz/corpus/TARGET. What a run finds stays for the next one in BUILD/corpus/TARGET; a
# crash's input is saved in BUILD/artifacts/TARGET/ and its log in BUILD/logs/TARGET.log. Every
# run adds a line to BUILD/logs/runs.tsv (end date, target, seconds taken, executions, outcome),
# from which the totals of all runs are summed (fuzz/README.md). QUORV_FUZZ_BUILD names the build
# directory (build-fuzz), QUORV_FUZZ_JOBS how many targets run at once (1: one after the other),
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
# QUORV_WERROR=ON (as scripts/test.sh sets it): compiler warnings are errors in this build too.
[ -z "${QUORV_WERROR:-}" ] || cmake -B "$build" -DQUORV_WERROR="$QUORV_WERROR" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*_fuzzer.cc; do
    name="$(basename "$source" .cc)"
    targets+=("${name%_fuzzer}")
  done
fi

read -r -a extra <<<"${QUORV_FUZZ_FLAGS:-}"
jobs="${QUORV_FUZZ_JOBS:-1}"
mkdir -p "$build/logs"
# The outcomes of this invocation's targets, apart from those of another one on the same build.
outcomes="$(mktemp -d)"
trap 'rm -rf "$outcomes"' EXIT

# Runs one target; its one-line outcome (and a finding's report) goes to OUTCOMES/TARGET.
run_target() {
  local target="$1"
  local program="$build/fuzz/${target}_fuzzer"
  local seeds="$root/fuzz/corpus/$target"
  local outcome="$outcomes/$target"
  if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
    echo "fuzz $target: no such target (fuzz/${target}_fuzzer.cc and fuzz/corpus/$target/)" \
      >"$outcome"
    return 1
  fi
  local corpus="$build/corpus/$target"
  local artifacts="$build/artifacts/$target"
  local log="$build/logs/$target.log"
  # A target works in a directory of its own under TMPDIR, which a crash leaves behind.
  local tmp="$build/tmp/$target"
  rm -rf "$tmp"
  mkdir -p "$corpus" "$artifacts" "$tmp"
  # The paths are absolute, as the target's current directory is its own. New inputs go to the
  # first corpus directory, so the committed seeds stay as they are.
  local status=0 began=$SECONDS
  TMPDIR="$tmp" "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${extra[@]}" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  local elapsed=$((SECONDS - began))
  [ "$status" -ne 0 ] || rm -rf "$tmp"
  local runs speed last cov ft units
  runs="$(awk '/^stat::number_of_executed_units/ {print $2}' "$log")"
  speed="$(awk '/^stat::average_exec_per_sec/ {print $2}' "$log")"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  units="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")"
  local result=finding
  [ "$status" -ne 0 ] || result="no finding"
  printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$target" "$elapsed" \
    "${runs:-0}" "$result" >>"$build/logs/runs.tsv"
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: ${elapsed} s, ${runs:-?} runs, ${speed:-?} exec/s, cov ${cov:-?}," \
         "ft ${ft:-?}, corpus ${units:-?} inputs: no finding" >"$outcome"
  else
    {
      echo "fuzz $target: FINDING (exit status $status), log $log:"
      grep -E '^(==[0-9]+==|SUMMARY|finding:|artifact_prefix|    #[0-9] )' "$log" | head -40 || true
    } >"$outcome"
  fi
  return "$status"
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait || true

passed=0
failed=0
for target in "${targets[@]}"; do
  outcome="$outcomes/$target"
  cat "$outcome" 2>/dev/null || echo "fuzz $target: no outcome"
  if grep -qs ': no finding$' "$outcome"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
