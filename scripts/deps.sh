#!/usr/bin/env bash
# Installs what building and testing Quorvex needs, from Debian's packages, when it is missing.
set -euo pipefail
# The archivers: unzip, p7zip-full, unar and arc extract (the sample configuration's commands), arj
# makes the ARJ archives of the tests; crashmail reads the netmail the tests write, as a tosser on
# this host would; binkd, the mailer, sends what the flow files of OUTBOUND list; strace kills the
# program at each of its write calls in turn.
packages=(build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev tmux zip unzip
          p7zip-full unar arc arj crashmail binkd strace)
# "deps.sh demo": also jlha-utils (which brings a Java runtime), to make the demo's LHA archives.
# "deps.sh fuzz": also clang with its libFuzzer and sanitizer runtimes, for scripts/fuzz.sh.
for need in "$@"; do
  case "$need" in
    demo) packages+=(jlha-utils) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
