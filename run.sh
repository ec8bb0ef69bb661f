#!/usr/bin/env bash
# Builds and runs the package on the Linux host.
#   bash run.sh job    install what is missing, build, run the sample label job and print its packets
#   bash run.sh test   install what is missing, build and run every test
#   bash run.sh win    cross-build the Windows DLLs and check their exports
#   bash run.sh ci     what CI runs: format check, Windows build, tests (plain and sanitized)
set -euo pipefail
cd "$(dirname "$0")"
JOBS=$(nproc 2>/dev/null || echo 4)

PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang-format
          g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DQZ_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

run_tests() {  # run_tests DIR
  ctest --test-dir "$1" -j "$JOBS" --output-on-failure --timeout 300
}

win() {
  build build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake -DQZ_BENCHMARKS=OFF
  bash platform/tools/check-exports.sh win build-win
}

format_check() {
  local files
  files=$(git ls-files '*.cpp' '*.h' | grep -v '^platform/include/win32gap/' || true)
  # shellcheck disable=SC2086
  clang-format --dry-run --Werror $files
}

case "${1:-test}" in
  deps) deps ;;
  job)
    deps
    build build
    ./build/tools/qzjob examples/label.job --dump
    ;;
  test)
    deps
    build build
    run_tests build
    ;;
  win)
    deps
    win
    ;;
  ci)
    deps
    format_check
    win
    build build
    run_tests build
    build build-asan -DQZ_SANITIZE=ON -DQZ_BENCHMARKS=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    ;;
  *)
    echo "usage: bash run.sh [job|test|win|ci]" >&2
    exit 2
    ;;
esac
