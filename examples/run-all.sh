#!/usr/bin/env bash
# Builds the four programs and runs each on its bundled example inputs, every
# program in a directory of its own under out/, as the front end would.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target vorten vorten2 plimsa dombral >/dev/null

run() {  # program, folder of example inputs
  local program=$1 inputs=$2 dir="$root/out/$1"
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$root/examples/$inputs"/*.DAT "$dir"/
  cp "$root/examples/$inputs"/*.INI "$dir"/ 2>/dev/null || true
  echo "== $program (inputs from examples/$inputs)"
  (cd "$dir" && "$root/build/$program/$program")
  echo "   results in $dir:"
  for f in "$dir"/*.TRF "$dir"/*.SAL; do
    if [ -e "$f" ]; then printf '   %-10s %6d lines\n' "$(basename "$f")" "$(wc -l <"$f")"; fi
  done
}

run vorten vorten
run vorten2 vorten2
run plimsa plimsa
run dombral plimsa
