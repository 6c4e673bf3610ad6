#!/bin/bash
# End-to-end, step 3 (steps 1 and 2 are in e2e_test.sh): the real program started with a file
# named on its command line, in a folder whose name has spaces. The file's bytes must be the
# editor's text, and its full path the window's caption.
# Usage: open_named_file_test.sh RUNNER TESSIVAR_EXE PROBE_EXE OUTDIR   (needs DISPLAY)
set -u
runner=$1 exe=$2 probe=$3 out=$4
desktop="/desktop=tessivar-open,1280x1024"
rm -rf "$out" && mkdir -p "$out/named folder"
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
wait_for_file() { for _ in $(seq 1 175); do [ -s "$1" ] && return 0; sleep 0.2; done; return 1; }
# The probe runs inside the program's desktop and answers through a file; it is left running in
# the background, since starting a program inside a Wine desktop can stall.
probe() {
  local result=$out/probe-$1.txt status=0
  rm -f "$result"
  "$runner" explorer "$desktop" "$probe" "$@" "$(winpath "$result")" >>"$out/wine.log" 2>&1 &
  wait_for_file "$result" && cp "$result" "$out/$1.txt" || status=1
  kill $! 2>/dev/null
  return $status
}

# Wine's processes outlive the program: none may keep the caller's output open, and the desktop
# ends with the test.
export WINEPREFIX="${WINEPREFIX:-$(dirname "$runner")/wineprefix}"
end_wine() {
  kill "$app" "$watchdog" 2>/dev/null
  wineserver -k 2>/dev/null
}
trap end_wine EXIT
trap 'exit 1' INT TERM
( sleep 120 >/dev/null 2>&1; echo "FAIL: end-to-end test still running after 120 s" >&2; kill -TERM $$ ) &
watchdog=$!

# 3. Start with a file named on the command line.
named="$out/named folder/notes for Tessivar.txt"
printf 'Gr\xfc\xdfe aus K\xf6ln\r\n\tcaf\xe9 \xa9 2026\r\n"quoted" \xff\r\n' > "$named"
# Wine's server and services come up before the program, or its desktop may never appear.
"$runner" cmd /c "exit 0" >>"$out/wine.log" 2>&1
"$runner" explorer "$desktop" "$exe" "$(winpath "$named")" >>"$out/wine.log" 2>&1 &
app=$!
for _ in $(seq 1 150); do xdotool search --name "Wine desktop" >/dev/null 2>&1 && break; sleep 0.2; done
# The caption shows the path once the file is in the editor.
probe wait-title "$(winpath "$named")" || fail "no window came up with the file's path as its caption"
probe caption && [ "$(tr -d '\r\n' < "$out/caption.txt")" = "$(winpath "$named")" ] ||
  fail "caption is '$(cat "$out/caption.txt" 2>/dev/null)'"
probe editor-text || fail "the editor's text could not be read"
cmp "$out/editor-text.txt" "$named" || fail "the editor's text differs from the file"

[ $failures -eq 0 ] && echo "end-to-end, file named on the command line: passed"
exit $((failures > 0))
