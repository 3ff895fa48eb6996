#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The Nobrel developers
#
# Starts Nobrel on a virtual display with a private session and accessibility
# bus, then reads and drives it through AT-SPI (atspi_check.py).
# Usage: atspi_test.sh NOBREL_BINARY
# Exits 77 (skipped) when the display, the bus or pyatspi is missing.
set -euo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)

if [[ ${NOBREL_ATSPI_SESSION:-} != 1 ]]; then
  for tool in Xvfb xdotool dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  # The system's Python: pyatspi is a Debian package, not in other Pythons.
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
  NOBREL_ATSPI_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The suite may run everything offscreen; this test needs the real display.
unset QT_QPA_PLATFORM
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run NOBREL_INSTANCE_SOCKET=$work/instance.socket
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Nobrel"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[General]\nwelcome_note_offered=true\n' >"$XDG_CONFIG_HOME/Nobrel/Nobrel.conf"
# Every kind of block a screen reader must tell apart, the paragraph that
# the caret checks use last.
cat >"$work/note.md" <<'NOTE'
# Title

## Part *two*

See [the other note](other.md).

| Col A | Col B |
|-------|-------|
| a1    | b1    |

![A small picture](missing.png)

Hello world
NOTE
printf 'Other\n' >"$work/other.md"

# Xvfb picks a free display and names it on the pipe; a server that then
# does not answer is replaced.
exec 3<> <(:)
for attempt in 1 2 3; do
  # The abstract socket only: an ending server of the same number would
  # remove a socket file from under this one. No reset when the readiness
  # check leaves: the program could be refused during it.
  Xvfb -displayfd 3 -screen 0 1000x700x24 -nolisten tcp -nolisten unix -noreset >/dev/null 2>&1 &
  server=$!
  pids+=("$server")
  display=
  read -r -t 20 display <&3 || true
  if [[ -n $display ]] && DISPLAY=:$display xdotool getdisplaygeometry >/dev/null 2>&1; then
    break
  fi
  kill "$server" 2>/dev/null || true
  display=
done
[[ -n $display ]] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$display

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$binary" "$work/note.md" 2>"$work/app.log" &
pids+=($!)
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^note\.md\*? — Nobrel$' 2>/dev/null | head -n1) && [[ -n $window ]] && break
  sleep 0.2
done
[[ -n $window ]] || { echo "FAIL: no window"; cat "$work/app.log"; exit 1; }
xdotool windowfocus --sync "$window"
/usr/bin/python3 "$here/atspi_check.py"
