#!/usr/bin/env bash
# The toss benchmark: builds quorv and the scenario tool (bench/scenario/scenario.cc) in a build
# directory of its own, then for every scenario builds BBS trees, tosses one with quorv and does
# the same file-system work on the others with the floor program, and prints quorv's figures next
# to the floor's. Asserts nothing. See bench/README.md.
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

# The sizes of quorv's outbound TICs and messages, which the floor writes too: from a small run.
sizes() {
  local name=$1 areas=$2 downlinks=$3 size=$4 zip=${5:-}
  "$tool" make "$tree/s" 5 "$areas" "$downlinks" "$size" $zip
  "$tool" measure "$tree/s" "$quorv" >/dev/null
  echo "$(mean_size "$tree/s/prog/TICS" '*.TIC') $(mean_size "$tree/s/mail" '*.msg')"
  rm -rf "$tree/s"
}

printf '%s, %s cores (nproc); trees in %s, of 50 MiB files in %s\n' "$(uname -sr)" "$(nproc)" \
  "$small_dir" "$big_dir"
printf '%-13s %8s %8s %6s %8s %6s %9s %7s %9s %9s %13s\n' scenario quorv_s floor_s ratio \
  pubfl_s ratio per_tic_ms MB/s peak_KiB floor_KiB "calls/TIC"
selected=("$@")
for scenario in "${scenarios[@]}"; do
  read -r name files areas downlinks size zip <<<"$scenario"
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " =~ " $name " ]]; then continue; fi
  zip=${zip:-}
  tree=$small_tree
  [ "$size" -lt 1048576 ] || tree=$big_tree
  read -r ticsize msgsize < <(sizes "$name" "$areas" "$downlinks" "$size" $zip)
  runs=$reps
  big=0
  [ "$size" -lt 1048576 ] || { runs=1; big=1; }
  best_q=; best_f=; best_p=; rss_q=; rss_f=; status=0
  declare -A command=(
    [q]="$quorv"
    [f]="$tool floor $tree/f $ticsize $msgsize"
    [p]="$tool floor $tree/p $ticsize $msgsize publish"
  )
  for ((r = 0; r < runs; r++)); do
    # The order turns from run to run, and no tree is removed before all have run (a small
    # scenario), since the file system is slower to allocate right after many deletions.
    order=(q f p)
    [ $((r % 3)) -eq 1 ] && order=(f p q)
    [ $((r % 3)) -eq 2 ] && order=(p q f)
    if [ $big = 0 ]; then
      for t in q f p; do "$tool" make "$tree/$t" "$files" "$areas" "$downlinks" "$size" $zip; done
    fi
    for t in "${order[@]}"; do
      [ $big = 0 ] || "$tool" make "$tree/$t" "$files" "$areas" "$downlinks" "$size" $zip
      # shellcheck disable=SC2086
      read -r wall rss level _ _ < <("$tool" measure "$tree/$t" ${command[$t]})
      if [ "$level" != 0 ]; then
        echo "$name: $t ended with $level; see $tree/$t/console.txt" >&2
        status=1
      fi
      case $t in
        q) best_q=$(min "$best_q" "$wall"); rss_q=$(max "$rss_q" "$rss") ;;
        f) best_f=$(min "$best_f" "$wall"); rss_f=$(max "$rss_f" "$rss") ;;
        p) best_p=$(min "$best_p" "$wall") ;;
      esac
      [ $big = 0 ] || rm -rf "${tree:?}/$t"
    done
    rm -rf "${tree:?}/q" "${tree:?}/f" "${tree:?}/p"
  done

  # The system calls, counted in runs of their own (strace slows every call down).
  for t in q f; do
    "$tool" make "$tree/$t" "$files" "$areas" "$downlinks" "$size" $zip
    # shellcheck disable=SC2086
    "$tool" measure "$tree/$t" /usr/bin/strace -c -f -U calls,errors,name \
      -o "$build/strace/$name.$t" ${command[$t]} >/dev/null
    rm -rf "${tree:?}/$t"
  done
  calls_q=$(total_calls "$build/strace/$name.q")
  calls_f=$(total_calls "$build/strace/$name.f")

  awk -v n="$name" -v files="$files" -v size="$size" -v q="$best_q" -v f="$best_f" -v p="$best_p" \
    -v rq="$rss_q" -v rf="$rss_f" -v cq="$calls_q" -v cf="$calls_f" 'BEGIN {
      printf "%-13s %8.3f %8.3f %6.2f %8.3f %6.2f %9.4f %7.1f %9d %9d %6.1f (%4.1f)\n", n, q, f,
        q / f, p, q / p, q * 1000 / files, files * size / q / 1048576, rq, rf, cq / files,
        cf / files }'
  unset command
done
echo "strace summaries: $build/strace/ (NAME.q quorv, NAME.f the floor)"
exit "${status:-0}"
