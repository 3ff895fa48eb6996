#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The Nobrel developers
#
# nobrel-format against cmark-gfm's own CommonMark renderer on one large note,
# as whole processes: wall seconds and peak resident memory of each, and
# their ratio, as medians over RUNS runs taken in turn. nobrel-format does
# more than cmark-gfm here: it reads the note, writes its normal form, and
# reads that back to check it before printing anything.
#
# The note (about 6 MB) is generated the same way every time: sections with
# a heading, paragraphs wrapped at 72 columns with bold, italics, code and
# links in them, bullet, ordered and task lists, a quote, a code block and a
# table.
#
# Usage: bench/format_compare.sh [RUNS] (default 7). Needs cmark-gfm and GNU
# time (apt-get install cmark-gfm time).
set -euo pipefail
runs=${1:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
format=${NOBREL_FORMAT:-$root/build/bin/nobrel-format}
for tool in cmark-gfm /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "format_compare: $tool is not installed" >&2; exit 2; }
done
[[ -x $format ]] || { echo "format_compare: build nobrel-format first ($format)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
note=$work/note.md
awk -v bytes=$((6 * 1024 * 1024)) '
  function rnd() { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648 }
  function word(i,   w, r) {
    w = words[int(rnd() * nwords) + 1]; r = rnd()
    if (r < 0.05) return "**" w "**"
    if (r < 0.09) return "*" w "*"
    if (r < 0.11) return "`" w "`"
    if (r < 0.13) return "[" w "](https://example.com/" w i ")"
    return w
  }
  function words_(n,   s, i) { s = word(0); for (i = 1; i < n; i++) s = s " " word(i); return s }
  function para(   n, s, line, i, w, out) {
    n = 30 + int(rnd() * 60); split(words_(n), ws, " "); line = ""; out = ""
    for (i = 1; i <= n; i++) {
      w = ws[i]
      if (line != "" && length(line) + length(w) > 72) { out = out line "\n"; line = w }
      else line = line == "" ? w : line " " w
    }
    return out line
  }
  BEGIN {
    seed = 7
    nwords = split("the quick brown fox jumps over lazy dog note editor markdown file save text block list table code quote link style bold page word line", words, " ")
    size = 0
    for (n = 1; size < bytes; n++) {
      q = para(); gsub(/\n/, "\n> ", q)
      s = "## Section " n "\n\n" para() "\n\n" para() "\n\n" \
          "- item one " words_(6) "\n- item two " words_(8) "\n  - nested " words_(4) "\n- item three\n\n" \
          "1. first\n2. second " words_(5) "\n\n" \
          "- [ ] task " words_(4) "\n- [x] done " words_(3) "\n\n" \
          "> " q "\n\n" \
          "```python\ndef f" n "(x):\n    return x * " n "\n```\n\n" \
          "| Name | Price |\n| --- | ---: |\n| apple | " n " |\n| pear | 2 |\n\n" para() "\n\n"
      printf "%s", s
      size += length(s)
    }
  }' >"$note"

# Wall seconds and peak kilobytes of one run.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" "$note" >/dev/null 2>"$work/err" || {
    echo "format_compare: $1 failed: $(cat "$work/err")" >&2
    exit 1
  }
  cat "$work/time"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

: >"$work/nobrel"; : >"$work/cmark"
measure "$format" >/dev/null # warm the file cache
for _ in $(seq "$runs"); do
  # In turn, so that neither always runs on a warmer machine.
  measure "$format" >>"$work/nobrel"
  measure cmark-gfm -e table -e strikethrough -e tasklist -t commonmark >>"$work/cmark"
done
paste "$work/nobrel" "$work/cmark" | awk '{print $1 / $3, $2 / $4}' >"$work/ratios"
printf 'note: %s bytes, %s runs each\n' "$(stat -c %s "$note")" "$runs"
printf 'nobrel-format: %s s, %s MiB peak\n' "$(cut -d' ' -f1 "$work/nobrel" | median)" \
  "$(cut -d' ' -f2 "$work/nobrel" | median | awk '{printf "%.0f", $1 / 1024}')"
printf 'cmark-gfm -t commonmark: %s s, %s MiB peak\n' "$(cut -d' ' -f1 "$work/cmark" | median)" \
  "$(cut -d' ' -f2 "$work/cmark" | median | awk '{printf "%.0f", $1 / 1024}')"
printf 'ratio (median of pairs): %.2fx time, %.2fx memory\n' "$(cut -d' ' -f1 "$work/ratios" | median)" \
  "$(cut -d' ' -f2 "$work/ratios" | median)"
