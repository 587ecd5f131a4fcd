#!/usr/bin/env bash
# Installs what the build and the tests need (Debian, as root), builds hdrmend
# with its test build, and runs the whole suite. Works without a terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++ libncurses-dev libgtest-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's interpreter, whatever else stands first on PATH.
python=/usr/bin/python3
cmake -S . -B build -DPython3_EXECUTABLE="$python"
cmake --build build -j "$(nproc)"
cd build
ctest --output-on-failure -j 2
