#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The Nobrel developers
#
# Memory with many large images in one note, as a user meets it: a note
# with ten 8000 × 8000 PNGs (2 MB of files, 2.5 GB if decoded at full
# size) is opened on a virtual display and scrolled from top to bottom and
# back; the script prints the process's peak and final resident memory
# (VmHWM, VmRSS), then types a letter and prints how long it took to reach
# the file on disk.
#
# Usage: bench/image_memory.sh [COUNT] [SIZE] (default 10 images of 8000 px).
# Needs Xvfb and xdotool (apt-get install xvfb xdotool).
set -euo pipefail
count=${1:-10}
size=${2:-8000}
root=$(cd "$(dirname "$0")/.." && pwd)
nobrel=${NOBREL_BINARY:-$root/build/bin/nobrel}
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "image_memory: $tool is not installed" >&2; exit 2; }
done
[[ -x $nobrel ]] || { echo "image_memory: build nobrel first ($nobrel)" >&2; exit 2; }

work=$(mktemp -d)
display=":$((300 + RANDOM % 400))"
Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=
trap '[[ -n $pid ]] && kill $pid 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# One PNG, written by hand (a gradient in every row), copied under ten names
# so that each is decoded on its own.
python3 - "$work/0.png" "$size" <<'PY'
import struct, sys, zlib
path, n = sys.argv[1], int(sys.argv[2])
row = b"\0" + bytes((x * 255 // n) for x in range(n) for _ in range(3))
raw = zlib.compressobj(1)
data = b"".join(raw.compress(row) for _ in range(n)) + raw.flush()
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))
PY
note=$work/images.md
echo "# Ten large pictures" >"$note"
for i in $(seq 1 "$count"); do
  cp "$work/0.png" "$work/$i.png"
  printf '\nPicture %d\n\n![picture %d](%d.png)\n' "$i" "$i" "$i" >>"$note"
done
printf '\nThe end' >>"$note"

home=$work/home
mkdir -p "$home/config/Nobrel" "$home/run"; chmod 700 "$home/run"
printf '[General]\nwelcome_note_offered=true\n' >"$home/config/Nobrel/Nobrel.conf"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run \
  NOBREL_INSTANCE_SOCKET=$home/instance.socket "$nobrel" "$note" >/dev/null 2>&1 &
pid=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^images\.md$' 2>/dev/null | head -1) && [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "image_memory: no window" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 2
rss() { awk -v k="$1" '$1 == k":" {print int($2 / 1024)}' "/proc/$pid/status"; }
echo "after opening:   VmRSS $(rss VmRSS) MB"
# Down the whole note a screen at a time, waiting for each screen's images.
for pass in down up; do
  key=Page_Down; [[ $pass == up ]] && key=Page_Up
  for _ in $(seq $((count * 3))); do xdotool key "$key"; sleep 0.4; done
  sleep 2
  echo "after scrolling $pass: VmRSS $(rss VmRSS) MB, peak VmHWM $(rss VmHWM) MB"
done

# One keystroke at the end of the note, to the disk.
xdotool key ctrl+End
sleep 0.5
before=$(date +%s%N)
xdotool type -- "Z"
while ! grep -q "The endZ" "$note"; do
  sleep 0.01
  (( $(date +%s%N) - before < 5000000000 )) || { echo "image_memory: typing never reached the disk" >&2; exit 1; }
done
echo "keystroke to disk: $(( ($(date +%s%N) - before) / 1000000 )) ms (autosave waits 500 ms)"
echo "peak VmHWM: $(rss VmHWM) MB (budget 512 MB + 300 MB = 812 MB)"
