#!/bin/sh
# Checks that src/ is built in floors: a folder's sources (its tests too) include headers of their
# own folder and of the folders below it, never of one above. Prints each include that runs up a
# floor as FILE:LINE, each folder that has no floor, and fails if it found any.
#   scripts/check_layers.sh [ROOT]   the tree whose src/ is checked (this one when not given)
# Every build runs it (QUORV_LAYER_CHECK, on by default), CTest as the test layer_check.
set -eu
root="${1:-$(dirname "$0")/..}"
cd "$root"

# The floors, bottom up: the one place that orders them. A header of a folder on a floor may be
# included from its own floor and every floor above.
floors="platform support fido log config distribute describe robot toss hatch control"

folders="$(find src -mindepth 1 -maxdepth 1 -type d | sed 's|^src/||' | LC_ALL=C sort |
  tr '\n' ' ')"
# Source names hold no blanks.
# shellcheck disable=SC2046
set -- $(find src -type f \( -name '*.h' -o -name '*.cc' \) | LC_ALL=C sort)
awk -v floors="$floors" -v folders="$folders" '
function offence(text) {
  print text
  bad++
}
BEGIN {
  count = split(floors, names, " ")
  for (i = 1; i <= count; i++) floor[names[i]] = i
  count = split(folders, list, " ")
  for (i = 1; i <= count; i++) {
    folder[list[i]] = 1
    if (!(list[i] in floor))
      offence("src/" list[i] "/: a folder with no floor (add it to scripts/check_layers.sh)")
  }
}
FNR == 1 {
  split(FILENAME, parts, "/")
  from = parts[2]
  # A folder with no floor is reported above; its files are not read.
  skip = !(from in floor)
  if (skip && !(from in folder)) offence(FILENAME ": a file outside the folders of src/")
}
skip { next }
/^[ \t]*#[ \t]*include[ \t]*"/ {
  name = $0
  sub(/^[^"]*"/, "", name)
  sub(/".*/, "", name)
  where = FILENAME ":" FNR ": #include \"" name "\": "
  if (name ~ /^\.\.?\//) {
    offence(where "headers are named from src/ (FOLDER/NAME.h)")
    next
  }
  slash = index(name, "/")
  if (slash == 0) next  # a header beside the test helpers (tests/)
  to = substr(name, 1, slash - 1)
  if (!(to in folder)) next
  if (!(to in floor))
    offence(where "src/" to "/ has no floor")
  else if (floor[to] > floor[from])
    offence(where from " may not include " to ", a floor above it")
}
END {
  if (bad) {
    print bad " include(s) or folder(s) against the floors, bottom up: " floors
    exit 1
  }
}' "$@"
