#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The Nobrel developers
#
# Installs the built tree under a temporary prefix, checks the launcher and
# metadata, runs the installed programs, and builds the Debian package.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$source_dir/packaging/org.nobrel.Nobrel.desktop"
appstreamcli validate --no-net "$source_dir/packaging/org.nobrel.Nobrel.metainfo.xml"

prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in bin/nobrel bin/nobrel-format share/applications/org.nobrel.Nobrel.desktop \
         share/metainfo/org.nobrel.Nobrel.metainfo.xml share/icons/hicolor/scalable/apps/org.nobrel.Nobrel.svg \
         share/icons/hicolor/48x48/apps/org.nobrel.Nobrel.png; do
  [[ -e "$prefix/$f" ]] || fail "not installed: $f"
done
library=$(find "$prefix" -name libnobrel_app.so | head -n1)
[[ -n "$library" ]] || fail "libnobrel_app.so not installed"
if find "$prefix" -name '*_tests' -o -name 'nobrel_bench' | grep -q .; then
  fail "tests or benchmarks were installed"
fi

[[ "$("$prefix/bin/nobrel" --version)" == "Nobrel 0.1.0" ]] || fail "nobrel --version"
"$prefix/bin/nobrel" --help | grep -q "FILE.md" || fail "nobrel --help"
[[ "$("$prefix/bin/nobrel-format" --version)" == "nobrel-format 0.1.0" ]] || fail "nobrel-format --version"

# The installed host finds the installed library: it starts and keeps
# running on a note until it is stopped.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '# Hello\n' > "$work/note.md"
status=0
timeout 4 "$prefix/bin/nobrel" "$work/note.md" 2> "$work/stderr" || status=$?
[[ $status -eq 124 ]] || { cat "$work/stderr" >&2; fail "the installed nobrel ended with $status instead of running"; }
if grep -q "not found" "$work/stderr"; then cat "$work/stderr" >&2; fail "the installed nobrel did not find its library"; fi

# The Debian package, with its dependencies computed.
(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/nobrel_*_*.deb)
[[ "$(basename "$deb")" == nobrel_0.1.0_*.deb ]] || fail "package name: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt5widgets5 libc6 libcmark-gfm; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/nobrel ./usr/bin/nobrel-format libnobrel_app.so org.nobrel.Nobrel.desktop; do
  [[ "$contents" == *"$f"* ]] || fail "package lacks $f"
done
for f in ./usr/share/doc/nobrel/copyright ./usr/share/doc/nobrel/changelog.gz ./usr/share/man/man1/nobrel.1.gz \
         ./usr/share/man/man1/nobrel-format.1.gz; do
  [[ "$contents" == *"$f"* ]] || fail "package lacks $f"
done
# Debian's own checks: no errors and no warnings (a package that needs no
# maintainer scripts ships none).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps installs it)"
lintian_status=0
lintian_report=$(lintian --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
lintian_report=$(grep -v 'running with root privileges' <<< "$lintian_report" || true)
((lintian_status == 0)) || fail "lintian: $lintian_report"
[[ -z "$lintian_report" ]] || echo "lintian: $lintian_report"
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
