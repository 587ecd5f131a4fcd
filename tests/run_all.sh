#!/usr/bin/env bash
# Installs what the builds and the tests need (Debian, as root), builds hdrmend
# natively and for Windows, and runs the whole suite on both: the native one
# directly, the Windows one under wine. Works without a terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++ clang libclang-rt-14-dev libncurses-dev zlib1g-dev libgtest-dev nlohmann-json3-dev python3 dpkg-dev groff-base lintian tmux less strace locales
          g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 xvfb xdotool imagemagick
          python3-dbf python3-dbfread gdal-bin python3-gdal octave octave-io
          spatialite-bin r-cran-foreign libdbd-xbase-perl python3-pyshp shapelib)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's interpreter, whatever else stands first on PATH: the DBF readers
# that judge the repairs are Debian packages.
python=/usr/bin/python3
jobs=$(nproc)

# Every option the suite relies on is set here, whatever an earlier configure
# (the README's run command, say) left in a build folder's cache; and a ctest
# that finds no tests fails.
cmake -S . -B build -DPython3_EXECUTABLE="$python" -DHDRMEND_TESTS=ON -DHDRMEND_SANITIZE=OFF -DHDRMEND_FUZZ=OFF -DHDRMEND_STATIC_LIBS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure --no-tests=error -j 2)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, with a
# bounded run of the fuzzer over the whole check and repair.
CC=clang CXX=clang++ cmake -S . -B build-san -DHDRMEND_TESTS=ON -DHDRMEND_SANITIZE=ON -DHDRMEND_FUZZ=ON \
  -DHDRMEND_FUZZ_SECONDS=60 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE="$python"
cmake --build build-san -j "$jobs"
(cd build-san && ctest --output-on-failure --no-tests=error -j 2)

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DHDRMEND_TESTS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE="$python"
cmake --build build-win -j "$jobs"
(cd build-win && ctest --output-on-failure --no-tests=error -j 2)
