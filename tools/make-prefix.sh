#!/bin/sh
# Creates a fresh Wine prefix at $1 for the tests: 64-bit Windows, with
# WOW64 for 32-bit programs where 32-bit Wine is installed (5-20 s).
# CRASH_RECORDER, when given, is the Windows program the machine starts
# when a program crashes, in place of Wine's debugger (the bench's kcrash).
set -e
prefix=$1
crash_recorder=${2:-}
[ -n "$prefix" ] || { echo "usage: $0 PREFIX [CRASH_RECORDER]" >&2; exit 2; }
rm -rf "$prefix"
mkdir -p "$prefix"
# Wine takes only an absolute prefix path.
prefix=$(cd "$prefix" && pwd)
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The bench's crash recorder, in both registry views: a 32-bit program
# reads the key in its own.
aedebug="HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug"
debugger=""
[ -z "$crash_recorder" ] ||
    debugger="\"Z:$(printf %s "$crash_recorder" | tr / '\\')\" %ld %ld"
export aedebug debugger
# Wine has no Arial, and its own substitute is wider: dialogs in "Arial"
# would cut their labels. Liberation Sans (fonts-liberation) has Arial's
# widths, so windows look as they do on Windows.
unshare -n -- sh -c 'ip link set lo up && wineboot -i &&
    wine reg add "HKCU\Software\Wine\Fonts\Replacements" /v Arial /t REG_SZ \
        /d "Liberation Sans" /f &&
    if [ -n "$debugger" ]; then
        for view in 64 32; do
            wine reg add "$aedebug" /v Debugger /t REG_SZ /d "$debugger" /f /reg:$view &&
            wine reg add "$aedebug" /v Auto /t REG_SZ /d 1 /f /reg:$view || exit 1
        done
    fi' >/dev/null 2>&1
wineserver -w
test -f "$prefix/system.reg"
