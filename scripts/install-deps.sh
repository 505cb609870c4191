#!/usr/bin/env bash
# Installs the Debian packages korvid needs, when missing: with --build only
# what building the POSIX program takes, else everything the tests take too
# (strace for the tests that inject faults and order system calls, jq and
# sqlite3 that read korvid-cat's exports as their users' tools do), the
# packages' included (dpkg-shlibdeps and file for the Debian package's
# dependencies, lintian to check it, mandoc for the Windows build's HTML
# manual pages, nsis for its installer).
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libhighwayhash-dev python3)
if [ "${1:-}" != --build ]; then
  packages+=(
    clang clang-tidy clang-format libclang-rt-14-dev googletest libbenchmark-dev
    g++-mingw-w64-x86-64-posix wine wine64 git strace jq sqlite3
    dpkg-dev file lintian mandoc nsis
  )
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
