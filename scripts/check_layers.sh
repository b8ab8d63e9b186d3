#!/bin/sh
# Checks that src/ is built in floors: a folder's sources (its tests too) include headers of their
# own folder and of the folders below it, never of one above. Prints each include that runs up a
# floor as FILE:LINE, each folder that has no floor, and fails if it found any.
#   scripts/check_layers.sh [ROOT]   the tree whose src/ is checked (this one when not given)
# The build runs it with -DQUORV_LAYER_CHECK=ON, CTest as the test layer_check.
set -eu
root="${1:-$(dirname "$0")/..}"
cd "$root"

# The floors, bottom up: the one place that orders them. A header of a folder on a floor may be
# included from its own floor and every floor above.
floors="platform support fido log config distribute describe toss hatch control"

folders="$(find src -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)"
# Source names hold no blanks.
# shellcheck disable=SC2046
set -- $(find src -type f \( -name '*.h' -o -name '*.cc' \) | LC_ALL=C sort)
awk -v floors="$floors" -v folders="$folders" '
BEGIN {
  count = split(floors, names, " ")
  for (i = 1; i <= count; i++) floor[names[i]] = i
  split(folders, list, "\n")
  for (i in list) {
    if (list[i] == "") continue
    folder[list[i]] = 1
    if (!(list[i] in floor)) {
      printf "src/%s/: a folder with no floor (add it to the floors of scripts/check_layers.sh)\n", list[i]
      bad++
    }
  }
}
FNR == 1 {
  split(FILENAME, parts, "/")
  from = parts[2]
  if (!(from in floor)) {
    # Reported above as a folder with no floor, or a file outside any folder.
    if (!(from in folder)) { printf "%s: a file outside the folders of src/\n", FILENAME; bad++ }
    nextfile
  }
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
  name = $0
  sub(/^[^"]*"/, "", name)
  sub(/".*/, "", name)
  if (name ~ /^\.\.?\//) {
    printf "%s:%d: #include \"%s\": headers are named from src/ (FOLDER/NAME.h)\n", FILENAME, FNR, name
    bad++
    next
  }
  slash = index(name, "/")
  if (slash == 0) next  # a header beside the test helpers (tests/)
  to = substr(name, 1, slash - 1)
  if (!(to in folder)) next
  if (!(to in floor)) {
    printf "%s:%d: #include \"%s\": src/%s/ has no floor\n", FILENAME, FNR, name, to
    bad++
  } else if (floor[to] > floor[from]) {
    printf "%s:%d: #include \"%s\": %s may not include %s, a floor above it\n", FILENAME, FNR, name, from, to
    bad++
  }
}
END {
  if (bad) {
    printf "%d include(s) or folder(s) against the floors, bottom up: %s\n", bad, floors
    exit 1
  }
}' "$@"
