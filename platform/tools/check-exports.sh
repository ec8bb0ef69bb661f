#!/usr/bin/env bash
# Checks that each built driver module exports exactly the names of its .def file.
#   check-exports.sh win BUILD_DIR     Windows DLLs, through objdump's export table
#   check-exports.sh linux MODULE DEF  one Linux shared object, through its dynamic symbols
# The win step also checks the installer: DrvSetup.exe exports nothing, so it
# is checked for being a PE32+ GUI program that needs no MinGW runtime DLL.
set -euo pipefail
cd "$(dirname "$0")/../.."

def_names() {  # the names the build reads from the .def file
  cmake -DDEF="$1" -P cmake/def_file.cmake | sort
}

win_exports() {
  x86_64-w64-mingw32-objdump -p "$1" |
    awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && NF==0 {t=0} t {print $NF}' | sort
}

linux_exports() {
  nm -D --defined-only "$1" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' |
    grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' | sort
}

check_program() {  # check_program EXE
  local headers
  headers=$(x86_64-w64-mingw32-objdump -p "$1")
  if ! grep -q '^Magic.*(PE32+)' <<<"$headers" || ! grep -q '^Subsystem.*(Windows GUI)' <<<"$headers"; then
    echo "$1: not a PE32+ Windows GUI program" >&2
    return 1
  fi
  local runtime
  runtime=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | grep -i -E '^(libgcc|libstdc|libwinpthread)' || true)
  if [ -n "$runtime" ]; then
    echo "$1: needs MinGW runtime DLLs: $runtime" >&2
    return 1
  fi
  echo "$1: PE32+ GUI program without MinGW runtime DLLs"
}

compare() {  # compare MODULE EXPECTED ACTUAL
  if ! diff -u <(echo "$2") <(echo "$3"); then
    echo "$1: exports differ from its .def file" >&2
    return 1
  fi
  echo "$1: exports match ($(echo "$2" | wc -l) names)"
}

case "$1" in
  win)
    status=0
    for pair in "graphics/QZ907R.dll:graphics/QZ907R.def" "ui/QZ907R1.dll:ui/QZ907R1.def"; do
      dll="$2/${pair%%:*}"
      def="${pair##*:}"
      [ -f "$def" ] || continue
      if [ ! -f "$dll" ]; then
        echo "$dll: not built" >&2
        status=1
        continue
      fi
      compare "$dll" "$(def_names "$def")" "$(win_exports "$dll")" || status=1
    done
    if [ -f installer/main.cpp ]; then
      if [ -f "$2/installer/DrvSetup.exe" ]; then
        check_program "$2/installer/DrvSetup.exe" || status=1
      else
        echo "$2/installer/DrvSetup.exe: not built" >&2
        status=1
      fi
    fi
    exit $status
    ;;
  linux)
    compare "$2" "$(def_names "$3")" "$(linux_exports "$2")"
    ;;
  *)
    echo "usage: check-exports.sh win BUILD_DIR | linux MODULE DEF" >&2
    exit 2
    ;;
esac
