#!/bin/bash
# End-to-end (the steps that drive the running program are in e2e_test.sh): the syntax chosen in
# Edit > Convert for, with the keys of the real menu, is in effect at once (Redo of a Convert
# writes it), is kept in the registry for the current user, and is in effect when the real program
# starts again. Each output is compared with the command-line converter's for the same text.
# The choice lives in HKCU\Software\Tessivar of the tree's Wine prefix, which the other tests that
# start the real program read too: this test runs alone (RUN_SERIAL), and removes the value before
# it starts and when it ends, however it ends (a value left by a killed run is removed too).
# Usage: convert_for_restart_test.sh RUNNER TESSIVAR_EXE CLI_EXE PROBE_EXE OUTDIR   (needs DISPLAY)
set -u
runner=$1 exe=$2 cli=$3 probe=$4 out=$5
desktop="/desktop=tessivar-convert-for,1280x1024"
rm -rf "$out" && mkdir -p "$out"
failures=0

. "$(dirname "$0")/e2e_common.sh"

key='HKCU\Software\Tessivar'
# The kept value as "TYPE DATA", or nothing.
kept() { "$runner" reg query "$key" /v Syntax 2>>"$out/wine.log" | tr -d '\r' | awk '$1 == "Syntax" { print $2, $3 }'; }
kept_is() { [ "$(kept)" = "$1" ]; }
forget_choice() { "$runner" reg delete "$key" /v Syntax /f >>"$out/wine.log" 2>&1; }
lf() { tr -d '\r' < "$1"; }

forget_choice
start_program 840
# After the program and Wine's server have ended: a value removed while the server runs might
# never reach the disk if the server is killed before it saves.
trap 'end_wine; forget_choice' EXIT
kept_is "" || fail "a kept choice is left before the start: $(kept)"

printf 'Say "hi" \\o/' > "$out/typed.txt"
"$runner" "$cli" < "$out/typed.txt" > "$out/masm.txt" 2>>"$out/wine.log" || fail "CLI failed for masm"
"$runner" "$cli" --syntax nasm < "$out/typed.txt" > "$out/nasm.txt" 2>>"$out/wine.log" || fail "CLI failed for nasm"
head -n 1 "$out/nasm.txt" | grep -q '^section \.data' && tail -n 1 "$out/nasm.txt" | grep -q '^section \.text' ||
  fail "the CLI's nasm output is not NASM's: $(cat "$out/nasm.txt")"

# Converts what is typed with the toolbar's gear wheel; the editor must then hold FILE.
type_and_convert() {  # FILE WHAT
  xdotool mousemove $(editor_centre) click 1
  probe wait-editor-focus || fail "the editor did not take the keyboard focus ($2)"
  xdotool type --delay 15 'Say "hi" \o/'
  probe wait-editor "$(winpath "$out/typed.txt")" || fail "the editor does not hold the typed text ($2)"
  click_button 52
  if ! probe wait-editor "$(winpath "$1")"; then
    fail "the editor does not hold the CLI's output after Convert ($2)"
    probe editor-text && diff <(lf "$1") <(lf "$out/editor-text.txt") | head -20 >&2
  fi
}

# 1. Nothing kept: MASM. Undo, then NASM / YASM from the menu, then Redo writes NASM's.
probe geometry || { echo "FAIL: main window did not appear" >&2; exit 1; }
type_and_convert "$out/masm.txt" "nothing kept"
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not take the focus for Ctrl+Z"
xdotool key ctrl+z
probe wait-editor "$(winpath "$out/typed.txt")" || fail "Ctrl+Z did not put the typed text back"
xdotool key alt+e f n
wait_until kept_is "REG_SZ nasm" || fail "the choice of NASM was not kept: '$(kept)'"
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not take the focus for Ctrl+Y"
xdotool key ctrl+y
probe wait-editor "$(winpath "$out/nasm.txt")" || fail "Redo after choosing NASM does not give the CLI's nasm output"
click_button 55
wait_until program_ended || fail "the program did not exit on the exit button"

# 2. Started again: NASM is in effect. In a desktop of its own: the first one closes with its
# program, and a program started in it while it closes fails to make its windows.
desktop_gone() { ! xdotool search --name "Wine desktop" >/dev/null 2>&1; }
wait_until desktop_gone || echo "the first Wine desktop is still open" >&2
desktop="/desktop=tessivar-convert-for-again,1280x1024"
"$runner" explorer "$desktop" "$exe" >>"$out/wine.log" 2>&1 &
app=$!
wait_until xdotool search --name "Wine desktop" >/dev/null 2>&1
probe geometry || { echo "FAIL: main window did not appear again" >&2; exit 1; }
# The text of the first run is kept and back; the blank sheet clears it before typing.
probe wait-editor "$(winpath "$out/nasm.txt")" || fail "the first run's text did not come back"
click_button 50
printf '' > "$out/empty.txt"
probe wait-editor "$(winpath "$out/empty.txt")" || fail "the blank sheet did not empty the editor"
type_and_convert "$out/nasm.txt" "started again"
click_button 55
wait_until program_ended || fail "the program did not exit the second time"
kept_is "REG_SZ nasm" || fail "the kept choice changed: '$(kept)'"

[ $failures -eq 0 ] && echo "end-to-end, Convert for kept across a restart: passed"
exit $((failures > 0))
