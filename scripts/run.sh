#!/usr/bin/env bash
# Builds the program and runs it against the controller emulator: the emulator
# opens a pseudo-terminal, the program's settings point at it. Under Xvfb when
# there is no display. Ctrl-C stops both.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
[ -n "${DISPLAY:-}" ] || "$top/scripts/deps.sh" xvfb xauth

prog="$top/build/zolt-admin"
emu_out=$(mktemp)
"$top/build/zolt-emulator" >"$emu_out" &
emu_pid=$!
cleanup() {
  kill "$emu_pid" 2>/dev/null || true
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$emu_out"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 50); do [ -s "$emu_out" ] && break; sleep 0.1; done
pty=$(head -n 1 "$emu_out")
[ -n "$pty" ] || { echo "The emulator did not start"; exit 1; }
echo "Controller emulator on $pty"

# Point the program folder's settings at the emulator's pty (direct mode).
ini="$prog/ZOLT_Adm.ini"
python3 - "$ini" "$pty" <<'PY' 2>/dev/null || sed -i "s|^Port=.*|Port=$2|" "$ini"
import sys, re
path, pty = sys.argv[1], sys.argv[2]
text = open(path, 'rb').read().decode('cp1252')
text = re.sub(r'(?im)^(Port\s*=).*$', lambda m: m.group(1) + pty, text)
text = re.sub(r'(?im)^(Mode\s*=).*$', lambda m: m.group(1) + 'DIRECT', text)
open(path, 'wb').write(text.encode('cp1252'))
PY

cd "$prog"
if [ -n "${DISPLAY:-}" ]; then
  ./zolt-admin "$@" &
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ./zolt-admin "$@" &
fi
app_pid=$!
wait "$app_pid"
