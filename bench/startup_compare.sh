#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The Nobrel developers
#
# Start-up time as a user meets it: from starting the process to its first
# window mapped and viewable on a virtual display, for Nobrel with no file
# (an untitled window) and for Debian's ghostwriter on the same machine in
# the same run. Each run gets a fresh home, so neither finds earlier state;
# Nobrel's welcome note is marked as offered, so that its first window is
# the untitled one. Prints the median of each in milliseconds.
#
# Usage: bench/startup_compare.sh [RUNS] (default 10). Needs Xvfb, xdotool
# and ghostwriter (apt-get install xvfb xdotool ghostwriter).
set -euo pipefail
runs=${1:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
nobrel=${NOBREL_BINARY:-$root/build/bin/nobrel}
for tool in Xvfb xdotool ghostwriter; do
  command -v "$tool" >/dev/null || { echo "startup_compare: $tool is not installed" >&2; exit 2; }
done
[[ -x $nobrel ]] || { echo "startup_compare: build nobrel first ($nobrel)" >&2; exit 2; }

display=":$((300 + RANDOM % 400))"
Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# Milliseconds from exec until a viewable window of the process appears.
measure() { # pattern command...
  local pattern=$1; shift
  local home; home=$(mktemp -d)
  mkdir -p "$home/config/Nobrel" "$home/run"; chmod 700 "$home/run"
  printf '[General]\nwelcome_note_offered=true\n' >"$home/config/Nobrel/Nobrel.conf"
  local start end pid
  start=$(date +%s%N)
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run \
    NOBREL_INSTANCE_SOCKET=$home/instance.socket "$@" >/dev/null 2>&1 &
  pid=$!
  while ! xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "startup_compare: $1 ended early" >&2; return 1; fi
  done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2] + a[NR/2+1]) / 2)}'; }

nobrel_times=(); ghostwriter_times=()
for _ in $(seq "$runs"); do
  # Alternate, so that neither always runs on a warmer cache.
  nobrel_times+=("$(measure '^Untitled$' "$nobrel")")
  # Its web view refuses to start as root without this.
  ghostwriter_times+=("$(QTWEBENGINE_DISABLE_SANDBOX=1 measure '^untitled - ghostwriter$' ghostwriter)")
done
n=$(printf '%s\n' "${nobrel_times[@]}" | median)
g=$(printf '%s\n' "${ghostwriter_times[@]}" | median)
echo "nobrel:      median ${n} ms  (${nobrel_times[*]})"
echo "ghostwriter: median ${g} ms  (${ghostwriter_times[*]})"
awk -v n="$n" -v g="$g" 'BEGIN { printf "ratio:       %.2f of ghostwriter'"'"'s time\n", n / g }'
