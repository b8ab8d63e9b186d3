#!/usr/bin/env bash
# The toss benchmark: builds quorv and the scenario tool (bench/scenario/scenario.cc) in a build
# directory of its own, then for every scenario builds BBS trees, tosses one with quorv and does
# the same file-system work on the others with the three floors (bare, publishing, safe), and
# prints quorv's figures next to theirs. Asserts nothing. See bench/README.md.
#
#   bench/run.sh                 every scenario
#   bench/run.sh 1000x5 2000x99  only the scenarios named
#
# QUORV_BENCH_DIR: where the trees of small files are made (default /dev/shm, a tmpfs, where the
#   figures are the programs' own and not those of a disk shared with other work; /tmp if there is
#   no /dev/shm).
# QUORV_BENCH_BIG_DIR: where the trees of the 50 MiB files are made (default /tmp; 11 GB free).
# QUORV_BENCH_REPS: runs per scenario, the fastest counts (default 3; 1 for the 50 MiB files).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
small_dir=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && small_dir=/dev/shm
small_dir=${QUORV_BENCH_DIR:-$small_dir}
big_dir=${QUORV_BENCH_BIG_DIR:-/tmp}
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
cmake --build "$build" -j4 --target quorv quorv_scenario >/dev/null
quorv=$build/quorv
tool=$build/quorv_scenario

# name files areas downlinks-per-area size [options of `quorv_scenario make`]
# 10,000 files to 5 downlinks each need 100,000 messages, more than the 65,535 numbers a mail
# directory has: the scenario of 10,000 files goes through flow files.
# The hub has a thousand TICs waiting for each of its 20 downlinks, past the 999 decimal names.
# With DUPEDAYS on, a system has remembered a month of files: 30,000 in QUORV.DUP, each TIC looked
# up there and its file appended; the hub with them is compared with the same toss with an empty
# TICS. The last has 2,500 for each (50,000 TICs, 100,000 messages numbered from 20,000, so that
# the numbers 2 to 19,999 are free), for the peak memory of a mail directory of 100,000 messages.
scenarios=(
  "1000x5 1000 4 5 4096"
  "10000x5-outbound 10000 40 5 4096 outbound"
  "2000x99 2000 11 9 4096"
  "200x5x50M 200 4 5 52428800"
  "1000x5-unzip 1000 4 5 4096 zip"
  "1000x5-outbound 1000 4 5 4096 outbound"
  "1000x5-hub 1000 4 5 4096 waiting=1000"
  "1000x5-dupes 1000 4 5 4096 dupes=30000"
  "1000x5-hub-dupes 1000 4 5 4096 waiting=1000 dupes=30000"
  "1000x5-hub100k 1000 4 5 4096 waiting=2500 msgfrom=20000"
)

small_tree=$(mktemp -d "$small_dir/quorv-bench.XXXXXX")
big_tree=$(mktemp -d "$big_dir/quorv-bench.XXXXXX")
trap 'rm -rf "$small_tree" "$big_tree"' EXIT
tree=$small_tree
mkdir -p "$build/strace"

# Mean size in bytes of the files matching a pattern in a directory.
mean_size() {
  find "$1" -maxdepth 1 -name "$2" -printf '%s\n' | awk '{ s += $1; n++ } END { print n ? int(s / n) : 0 }'
}
# The total of system calls in an `strace -c -U calls,...` summary.
total_calls() { awk '$NF == "total" { print $1 }' "$1"; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b > a) ? b : a }'; }

# The sizes of quorv's outbound TICs and messages, which the floors write too: from a small run
# of the scenario without the TICs and messages already waiting.
sizes() {
  local areas=$1 downlinks=$2 size=$3 option options=()
  shift 3
  for option in "$@"; do [[ $option == waiting=* || $option == msgfrom=* ]] || options+=("$option"); done
  "$tool" make "$tree/z" 5 "$areas" "$downlinks" "$size" "${options[@]}"
  "$tool" measure "$tree/z" "$quorv" >/dev/null
  echo "$(mean_size "$tree/z/prog/TICS" '*.TIC') $(mean_size "$tree/z/mail" '*.msg')"
  rm -rf "$tree/z"
}

printf '%s, %s cores (nproc); trees in %s, of 50 MiB files in %s\n' "$(uname -sr)" "$(nproc)" \
  "$small_dir" "$big_dir"
printf '%-17s %8s %8s %6s %8s %6s %8s %6s %9s %7s %9s %9s  %s\n' scenario quorv_s floor_s ratio \
  pubfl_s ratio safe_s RATIO per_tic_ms MB/s peak_KiB floor_KiB \
  "calls/TIC: quorv (floor publishing safe)"
selected=("$@")
for scenario in "${scenarios[@]}"; do
  read -r name files areas downlinks size options <<<"$scenario"
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " =~ " $name " ]]; then continue; fi
  # shellcheck disable=SC2206
  options=(${options:-})
  tree=$small_tree
  [ "$size" -lt 1048576 ] || tree=$big_tree
  read -r ticsize msgsize < <(sizes "$areas" "$downlinks" "$size" "${options[@]}")
  runs=$reps
  big=0
  [ "$size" -lt 1048576 ] || { runs=1; big=1; }
  declare -A best=() rss=()
  status=${status:-0}
  declare -A command=(
    [q]="$quorv"
    [f]="$tool floor $tree/f $ticsize $msgsize"
    [p]="$tool floor $tree/p $ticsize $msgsize publish"
    [s]="$tool floor $tree/s $ticsize $msgsize safe"
  )
  programs=(q f p s)
  for ((r = 0; r < runs; r++)); do
    # The order turns from run to run, and no tree is removed before all have run (a small
    # scenario), since the file system is slower to allocate right after many deletions.
    order=("${programs[@]:r%4}" "${programs[@]:0:r%4}")
    if [ $big = 0 ]; then
      for t in "${programs[@]}"; do
        "$tool" make "$tree/$t" "$files" "$areas" "$downlinks" "$size" "${options[@]}"
      done
    fi
    for t in "${order[@]}"; do
      [ $big = 0 ] || "$tool" make "$tree/$t" "$files" "$areas" "$downlinks" "$size" "${options[@]}"
      # shellcheck disable=SC2086
      read -r wall peak level _ _ < <("$tool" measure "$tree/$t" ${command[$t]})
      if [ "$level" != 0 ]; then
        echo "$name: $t ended with $level; see $tree/$t/console.txt" >&2
        status=1
      fi
      best[$t]=$(min "${best[$t]:-}" "$wall")
      rss[$t]=$(max "${rss[$t]:-}" "$peak")
      [ $big = 0 ] || rm -rf "${tree:?}/$t"
    done
    for t in "${programs[@]}"; do rm -rf "${tree:?}/$t"; done
  done

  # The system calls, counted in runs of their own (strace slows every call down).
  declare -A calls=()
  for t in "${programs[@]}"; do
    "$tool" make "$tree/$t" "$files" "$areas" "$downlinks" "$size" "${options[@]}"
    # shellcheck disable=SC2086
    "$tool" measure "$tree/$t" /usr/bin/strace -c -f -U calls,errors,name \
      -o "$build/strace/$name.$t" ${command[$t]} >/dev/null
    rm -rf "${tree:?}/$t"
    calls[$t]=$(total_calls "$build/strace/$name.$t")
  done
  "$root/bench/calls.sh" "$name" "$files" >"$build/strace/$name.kinds"

  awk -v n="$name" -v files="$files" -v size="$size" -v q="${best[q]}" -v f="${best[f]}" \
    -v p="${best[p]}" -v s="${best[s]}" -v rq="${rss[q]}" -v rf="${rss[f]}" -v cq="${calls[q]}" \
    -v cf="${calls[f]}" -v cp="${calls[p]}" -v cs="${calls[s]}" 'BEGIN {
      printf "%-17s %8.3f %8.3f %6.2f %8.3f %6.2f %8.3f %6.2f %9.4f %7.1f %9d %9d  %6.1f (%.1f %.1f %.1f)\n",
        n, q, f, q / f, p, q / p, s, q / s, q * 1000 / files, files * size / q / 1048576, rq, rf,
        cq / files, cf / files, cp / files, cs / files }'
  unset command best rss calls
done
echo "strace summaries: $build/strace/ (NAME.q quorv, NAME.f the floor, NAME.p the publishing"
echo "floor, NAME.s the safe floor; NAME.kinds quorv's calls per TIC by kind against the safe floor's)"
exit "${status:-0}"
