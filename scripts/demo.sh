#!/usr/bin/env bash
# Builds quorv when needed and runs it on a small demo system made afresh in a temporary folder:
# a hub (2:250/1) has sent this system (1:234/5) real ZIP, ARJ and LHA archives with FILE_ID.DIZ
# for a plain area, a prefix area and a pass-through area, with an orphan TIC, a TIC of an area
# this system does not carry and one with a wrong password among them; a second mail session
# brings a new version that replaces an old one. Two toss runs, then everything they wrote:
# the areas' FILES.LST, the outbound TICs, the netmail for the downlinks, DOWNLINK.DAT, the log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" demo
build="$root/build-demo"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DQUORV_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorv >/dev/null
quorv="$build/quorv"

# Configuration lines are read up to column 80, so the demo's paths stay short.
tmp="${TMPDIR:-/tmp}"
[ "${#tmp}" -le 24 ] || tmp=/tmp
bbs="$(mktemp -d "$tmp/quorv-demo.XXXXXX")"
mkdir -p "$bbs"/{inbound,quorv,netmail,bad,files/util,files/games,files/docs}

crlf() { printf '%s\r\n' "$@"; }

# The CRC-32 of a file as eight hexadecimal digits: gzip ends its output with it, little-endian.
crc32() {
  local b
  read -r -a b < <(gzip -c "$1" | tail -c 8 | head -c 4 | od -An -tx1)
  echo "${b[3]}${b[2]}${b[1]}${b[0]}" | tr a-f A-F
}

# tic NAME AREA FILE DESC [PASSWORD [REPLACES]]: a TIC as the hub's processor writes it.
tic() {
  local file="$bbs/inbound/$3" crc=00000000 size=0
  if [ -f "$file" ]; then crc="$(crc32 "$file")"; size="$(stat -c %s "$file")"; fi
  {
    crlf "Area $2" "Origin 2:250/1" "From 2:250/1" "To Demo Sysop, 1:234/5" "File $3"
    [ -z "${6:-}" ] || crlf "Replaces $6"
    crlf "Desc $4" "Size $size" "CRC $crc" "Created by the demo hub's file processor" \
         "Path 2:250/1 1798000000 Wed Dec 23 12:00:00 2026 UTC" "Seenby 2:250/1" \
         "Seenby 1:234/5" "Pw ${5:-SECRET}"
  } > "$bbs/inbound/$1"
}

# archive KIND NAME DIZ-LINE...: an archive made with the real archiver, FILE_ID.DIZ inside.
archive() {
  local kind="$1" name="$2"
  shift 2
  rm -rf "$bbs/make" && mkdir "$bbs/make"
  (
    cd "$bbs/make"
    local files=(README.TXT PROGRAM.DAT)
    if [ $# -gt 0 ]; then crlf "$@" > FILE_ID.DIZ; files=(FILE_ID.DIZ "${files[@]}"); fi
    printf 'Demo program %s, built %s\r\n' "$name" "$(date +%F)" > README.TXT
    head -c 3000 /dev/zero | tr '\0' 'Q' > PROGRAM.DAT
    case "$kind" in
      zip) zip -q -k "$name" "${files[@]}" ;;
      arj) arj a -y "$name" "${files[@]}" >/dev/null ;;
      lha) lha aq "$name" "${files[@]}" ;;
    esac
    mv "$name" "$bbs/inbound/"
  )
}

cat > "$bbs/QUORV.CFG" <<CFG
; The demo system 1:234/5: its hub is 2:250/1, its downlinks 1:234/6, 1:234/7
; and the point 1:234/7.1.
ADDRESS 1:234/5
TICDIR $bbs/inbound
QUORV $bbs/quorv
MAILDIR $bbs/netmail
BADDIR $bbs/bad
ZIP /usr/bin/unzip -o -j -C -P x !1! !2!
ARJ /usr/bin/7z e -y -bso0 -bsp0 -ssc- -px !1! !2!
LHA /usr/bin/7z e -y -bso0 -bsp0 -ssc- -px !1! !2!
ZOO /usr/bin/unar -q -nr -f -D !1! !2!
ARC /usr/bin/arc xo !1! !2!
PAK /usr/bin/unar -q -nr -f -D !1! !2!
SQZ /usr/bin/true !1! !2!
ADDUPLOAD
MAILSTATUS NORMAL
;
; Programs, kept here and sent on to both downlinks.
AREA UTIL
UPLINK 2:250/1
SENDTO 1:234/6 1:234/7
PATH $bbs/files/util
PASSWORD SECRET
;
; Games, sent on to one downlink.
AREA GAMES
UPLINK 2:250/1
SENDTO 1:234/6
PATH $bbs/files/games
PASSWORD SECRET
;
; Every area whose tag begins with DOCS: DOCSFAQ, DOCSFTSC, ...
AREA DOCS*
SENDTO 1:234/7
PATH $bbs/files/docs
PASSWORD SECRET
;
; Nodelist differences: only passed on, to a node and a point.
AREA NODEDIFF
UPLINK 2:250/1
SENDTO 1:234/6 1:234/7.1
PASSTHRU
PASSWORD SECRET
;
NODE 1:234/6 CRASH
NODE 1:234/7 HOLD DOWN7PW
NODE 1:234/7.1 NORMAL
CFG

# The first mail session from the hub.
archive zip TOOL10.ZIP "DemoTool 1.0 - a small file manager" \
  "for the demo system." "Freeware."
tic TOOL10.TIC UTIL TOOL10.ZIP "DemoTool 1.0"
archive arj GAME.ARJ "Space Demo 2.3" "A shoot-them-up in text mode." "Shareware, 30 days."
tic GAME.TIC GAMES GAME.ARJ "A game"
archive lha FAQ.LZH "The demo network's FAQ, December issue." "Answers for new sysops."
tic FAQ.TIC DOCSFAQ FAQ.LZH "The FAQ"
archive zip NODEDIFF.Z57
tic NODEDIFF.TIC NODEDIFF NODEDIFF.Z57 "Nodelist difference for day 357"
tic GHOST.TIC UTIL GHOST.ZIP "A file that never arrived"
archive zip WIN.ZIP "Tools for an area this system does not carry."
tic WIN.TIC WINDOWS WIN.ZIP "For the WINDOWS area"
archive zip CHEAT.ZIP "Someone else's file."
tic CHEAT.TIC GAMES CHEAT.ZIP "Sent with a wrong password" WRONG
rm -rf "$bbs/make"

cd "$bbs"
run() {
  echo "== $ quorv    ($1)"
  set +e
  TERM=dumb "$quorv"
  local level=$?
  set -e
  echo "== exit status: $level"
  echo
}

echo "== The demo system 1:234/5, made in $bbs (its configuration is QUORV.CFG there):"
echo "   areas UTIL and GAMES (kept and sent on), DOCS* (every tag that begins with DOCS),"
echo "   NODEDIFF (pass-through); downlinks 1:234/6 (crash), 1:234/7 (hold, a TIC password"
echo "   of its own) and the point 1:234/7.1; archivers unzip, 7z, unar and arc"
echo
echo "== The first mail session from the hub 2:250/1 left in inbound/:"
(cd inbound && stat -c '   %8s  %n' -- *)
echo
run "first mail session"

# The second mail session: version 1.1 replaces version 1.0.
archive zip TOOL11.ZIP "DemoTool 1.1 - a small file manager" "for the demo system." \
  "Now with a help screen."
tic TOOL11.TIC UTIL TOOL11.ZIP "DemoTool 1.1" SECRET TOOL10.ZIP
rm -rf "$bbs/make"
echo "== The second mail session brings TOOL11.ZIP, whose TIC says: Replaces TOOL10.ZIP"
run "second mail session"

cp437() { tr -d '\r' < "$1" | iconv -f CP437 -t UTF-8 2>/dev/null || tr -d '\r' < "$1"; }

# A 16-bit little-endian field of a stored message header.
word() { od -An -tu2 -j"$2" -N2 --endian=little "$1" | tr -d ' '; }
text() { dd if="$1" bs=1 skip="$2" count="$3" 2>/dev/null | tr -d '\000'; }
attributes() {
  local a="$1" names=()
  for bit in 1:private 2:crash 16:file-attached 128:kill/sent 256:local 512:hold 16384:0x4000; do
    (( a & ${bit%%:*} )) && names+=("${bit#*:}")
  done
  echo "${names[*]}"
}

echo "== Where the files went"
# names DIR [FIND-TESTS]: the names of the files in DIR, sorted, on one line.
names() { find "$1" -maxdepth 1 -type f "${@:2}" -printf '%f\n' 2>/dev/null | sort | tr '\n' ' '; }
for dir in files/util files/games files/docs quorv/TICS bad inbound; do
  list="$(names "$dir" ! -name '*.TIC' ! -name FILES.LST)"
  printf '   %-12s %s\n' "$dir" "${list:-(none)}"
done
printf '   %-12s %s\n' "TICs in bad" "$(names bad -name '*.TIC')"
printf '   %-12s %s\n' "TICs left" "$(names inbound -name '*.TIC')"
echo

for area in util games docs; do
  echo "== files/$area/FILES.LST"
  if [ -s "files/$area/FILES.LST" ]; then cp437 "files/$area/FILES.LST"; else echo "   none yet"; fi
done
echo

echo "== outbound TICs in quorv/TICS"
mapfile -t tics < <(find quorv/TICS -maxdepth 1 -name 'QV*.TIC' -printf '%f\n' 2>/dev/null | sort)
if [ ${#tics[@]} -eq 0 ]; then
  echo "   none yet"
else
  echo "   ${tics[*]}"
  echo "-- ${tics[0]}:"
  cp437 "quorv/TICS/${tics[0]}"
fi
echo

echo "== netmail in netmail/"
mapfile -t msgs < <(find netmail -maxdepth 1 -iname '*.msg' -printf '%f\n' | sort -n)
[ ${#msgs[@]} -gt 0 ] || echo "   none yet"
for m in "${msgs[@]}"; do
  f="netmail/$m"
  to="$(word "$f" 176):$(word "$f" 174)/$(word "$f" 166)"
  point="$(word "$f" 180)"
  [ "$point" = 0 ] || to="$to.$point"
  echo "   $m to $(text "$f" 36 36) at $to [$(attributes "$(word "$f" 186)")]"
  echo "      subject: $(text "$f" 72 72)"
  tail -c +191 "$f" | tr -d '\000' | tr '\r' '\n' | sed -n 's/^\x01/      ^A/p'
done
echo

echo "== quorv/DOWNLINK.DAT (the last TIC number of each downlink)"
if [ -s quorv/DOWNLINK.DAT ]; then
  size="$(stat -c %s quorv/DOWNLINK.DAT)"
  for ((at = 0; at + 258 <= size; at += 258)); do
    length="$(od -An -tu1 -j"$at" -N1 quorv/DOWNLINK.DAT | tr -d ' ')"
    printf '   %-14s %s\n' "$(text quorv/DOWNLINK.DAT $((at + 1)) "$length")" \
      "$(word quorv/DOWNLINK.DAT $((at + 256)))"
  done
else
  echo "   none yet"
fi
echo

echo "== QUORV.LOG"
cp437 QUORV.LOG
echo
echo "The demo system stays in $bbs (rm -rf it when done); see its QUORV.CFG,"
echo "and the manual page: man -l $root/doc/quorv.1"
