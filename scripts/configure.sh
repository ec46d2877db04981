#!/usr/bin/env bash
# Usage: scripts/configure.sh <build folder> [cmake options...]
# Configures a Ninja build tree of the project. A tree left by another
# generator is configured afresh (its objects are rebuilt once).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
cache="$dir/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
  rm -rf "$cache" "$dir/CMakeFiles"
fi
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
