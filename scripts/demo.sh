#!/usr/bin/env bash
# Builds quorv and runs it on a small demo BBS made afresh in build-demo/bbs: an inbound directory
# with files and their TIC files as a mailer leaves them, two file areas, a pass-through area and
# a bad-file directory. Shows the console of the run, then the log and what became of the files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build-demo"
cmake -S "$root" -B "$build" -DQUORV_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorv >/dev/null
bbs="$build/bbs"
rm -rf "$bbs"
mkdir -p "$bbs"/{in,quorv,mail,bad,files/util,files/games}

crlf() { printf '%s\r\n' "$@"; }
tic() {  # tic NAME AREA FILE DESC PASSWORD
  crlf "Area $2" "Origin 2:250/1" "From 2:250/1" "To Demo Sysop, 1:234/5" "File $3" \
       "Desc $4" "CRC 00000000" "Created by the demo hub" "Path 2:250/1 820000000" \
       "Seenby 2:250/1" "Pw $5" > "$bbs/in/$1"
}
head -c 2048 /dev/urandom > "$bbs/in/tool.zip"
head -c 5000 /dev/urandom > "$bbs/in/GAME.ZIP"
head -c 300 /dev/urandom > "$bbs/in/NODES.123"
head -c 100 /dev/urandom > "$bbs/in/lost.zip"
tic TOOL.TIC UTIL tool.zip "A useful archive utility" SECRET
tic GAME.TIC GAMES GAME.ZIP "A small game" SECRET
tic NODES.TIC NODEDIFF NODES.123 "The weekly nodelist difference" SECRET
tic ORPHAN.TIC UTIL missing.zip "This file never arrived" SECRET
tic LOST.TIC NOSUCHAREA lost.zip "An area this system does not carry" SECRET

cat > "$bbs/QUORV.CFG" <<CFG
; Quorvex demo configuration
ADDRESS 1:234/5
TICDIR $bbs/in
QUORV $bbs/quorv
MAILDIR $bbs/mail
BADDIR $bbs/bad
ORPHAN
ADDUPLOAD

AREA UTIL
SENDTO 1:234/6 1:234/7
PATH $bbs/files/util
PASSWORD secret
AREA GAMES
PATH $bbs/files/games
PASSWORD secret
AREA NODEDIFF*
UPLINK 2:250/1
SENDTO 1:234/6
PASSTHRU
PASSWORD secret

NODE 1:234/6 CRASH
CFG

cd "$bbs"
echo "== quorv ?"
"$build/quorv" '?' || true
echo
echo "== quorv (toss run)"
set +e
"$build/quorv"
level=$?
set -e
echo
echo "== exit status: $level"
echo "== QUORV.LOG"
tr -d '\r' < QUORV.LOG | iconv -f CP437 -t UTF-8 2>/dev/null || tr -d '\r' < QUORV.LOG
echo "== files"
find . -type f ! -name QUORV.LOG ! -name QUORV.CFG | sort
