#!/usr/bin/env bash
# quorv's system calls per TIC by kind next to the safe floor's, from the strace summaries that
# bench/run.sh leaves in build-bench/strace/ (it writes this table to NAME.kinds there), most
# added calls first. Asserts nothing.
#
#   bench/calls.sh NAME FILES    NAME a scenario of run.sh, FILES its number of files
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-bench/strace
name=${1:?scenario name}
files=${2:?number of files}
# A summary of `strace -c -U calls,errors,name`: "calls [errors] name" per line, between rulers.
awk -v files="$files" '
  FNR == 1 { side = (FILENAME ~ /\.q$/) ? "q" : "s" }
  /^-/ || $NF == "syscall" || $NF == "total" { next }
  {
    kind = $NF
    kinds[kind] = 1
    calls[side, kind] += $1
    if (NF == 3) errors[side, kind] += $2
  }
  END {
    printf "%-18s %9s %9s %9s %9s\n", "per TIC", "quorv", "failing", "safe", "more"
    fflush()
    for (kind in kinds) {
      more = (calls["q", kind] - calls["s", kind]) / files
      printf "%-18s %9.2f %9.2f %9.2f %9.2f\n", kind, calls["q", kind] / files,
        errors["q", kind] / files, calls["s", kind] / files, more | "sort -k5,5 -g -r"
      tq += calls["q", kind]; ts += calls["s", kind]
    }
    close("sort -k5,5 -g -r")
    printf "%-18s %9.2f %9s %9.2f %9.2f\n", "total", tq / files, "", ts / files, (tq - ts) / files
  }' "$dir/$name.q" "$dir/$name.s"
