#!/usr/bin/env bash
# The toss benchmark: builds quorv and the scenario tool (bench/scenario/scenario.cc) in a build
# directory of its own, then for every scenario builds a BBS tree, tosses it with quorv, does the
# same file-system work with the floor program, and prints quorv's figures next to the floor's.
# Asserts nothing. See bench/README.md.
#
#   bench/run.sh                 every scenario
#   bench/run.sh 1000x5          only the scenarios whose names are given
#
# QUORV_BENCH_DIR: where the trees are made (default /tmp; the 50 MiB scenario needs 21 GB free).
# QUORV_BENCH_REPS: runs per scenario, the fastest counts (default 3; 1 for the 50 MiB files).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
scratch=${QUORV_BENCH_DIR:-/tmp}
reps=${QUORV_BENCH_REPS:-3}

# strace counts the system calls, unzip is the archiver of the ZIP scenario.
missing=()
for tool in strace unzip cmake g++; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  "$root/scripts/deps.sh"
  command -v strace >/dev/null || {
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq --no-install-recommends strace
  }
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORV_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j8 --target quorv quorv_scenario >/dev/null
quorv=$build/quorv
tool=$build/quorv_scenario

# name files areas downlinks-per-area size [zip]
scenarios=(
  "1000x5 1000 4 5 4096"
  "10000x5 10000 40 5 4096"
  "2000x99 2000 11 9 4096"
  "200x5x50M 200 4 5 52428800"
  "1000x5-unzip 1000 4 5 4096 zip"
)

tree=$(mktemp -d "$scratch/quorv-bench.XXXXXX")
trap 'rm -rf "$tree"' EXIT

# Mean size in bytes of the files matching a pattern in a directory.
mean_size() {
  find "$1" -maxdepth 1 -name "$2" -printf '%s\n' | awk '{ s += $1; n++ } END { print n ? int(s / n) : 0 }'
}

# The total of system calls in an `strace -c` summary.
total_calls() { awk '$NF == "total" { print $1 }' "$1"; }

printf '%s, %s cores\n' "$(uname -sr)" "$(nproc)"
printf '%-13s %9s %9s %6s %9s %8s %10s %10s %12s\n' scenario quorv_s floor_s ratio per_tic_ms MB/s \
  peak_KiB floor_KiB calls/TIC
selected=("$@")
for scenario in "${scenarios[@]}"; do
  read -r name files areas downlinks size zip <<<"$scenario"
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " =~ " $name " ]]; then continue; fi
  runs=$reps
  [ "$size" -lt 1048576 ] || runs=1
  best_q=; best_f=; rss_q=0; rss_f=0
  for ((r = 0; r < runs; r++)); do
    rm -rf "$tree/q"
    "$tool" make "$tree/q" "$files" "$areas" "$downlinks" "$size" ${zip:-}
    read -r wall rss level < <("$tool" measure "$tree/q" "$quorv")
    [ "$level" = 0 ] || echo "quorv ended with level $level in $name (see $tree/q/console.txt)" >&2
    ticsize=$(mean_size "$tree/q/prog/TICS" '*.TIC')
    msgsize=$(mean_size "$tree/q/mail" '*.msg')
    rm -rf "$tree/q"
    [ -n "$best_q" ] && awk "BEGIN { exit !($wall >= $best_q) }" || best_q=$wall
    [ "$rss" -gt "$rss_q" ] && rss_q=$rss

    "$tool" make "$tree/f" "$files" "$areas" "$downlinks" "$size" ${zip:-}
    read -r wall rss level < <("$tool" measure "$tree/f" "$tool" floor "$tree/f" "$ticsize" "$msgsize")
    rm -rf "$tree/f"
    [ -n "$best_f" ] && awk "BEGIN { exit !($wall >= $best_f) }" || best_f=$wall
    [ "$rss" -gt "$rss_f" ] && rss_f=$rss
  done

  # The system calls, counted in runs of their own (strace slows every call down).
  "$tool" make "$tree/q" "$files" "$areas" "$downlinks" "$size" ${zip:-}
  "$tool" measure "$tree/q" /usr/bin/strace -c -f -U calls,errors,name -o "$tree/q.strace" "$quorv" >/dev/null
  rm -rf "$tree/q"
  "$tool" make "$tree/f" "$files" "$areas" "$downlinks" "$size" ${zip:-}
  "$tool" measure "$tree/f" /usr/bin/strace -c -f -U calls,errors,name -o "$tree/f.strace" "$tool" floor "$tree/f" \
    "$ticsize" "$msgsize" >/dev/null
  rm -rf "$tree/f"
  calls_q=$(total_calls "$tree/q.strace")
  calls_f=$(total_calls "$tree/f.strace")
  mkdir -p "$build/strace"
  cp "$tree/q.strace" "$build/strace/$name.quorv"
  cp "$tree/f.strace" "$build/strace/$name.floor"

  awk -v n="$name" -v files="$files" -v size="$size" -v q="$best_q" -v f="$best_f" -v rq="$rss_q" \
    -v rf="$rss_f" -v cq="$calls_q" -v cf="$calls_f" 'BEGIN {
      printf "%-13s %9.3f %9.3f %6.2f %9.4f %8.1f %10d %10d %5.1f (%4.1f)\n", n, q, f, q / f,
        q * 1000 / files, files * size / q / 1048576, rq, rf, cq / files, cf / files }'
done
echo "strace summaries: $build/strace/"
