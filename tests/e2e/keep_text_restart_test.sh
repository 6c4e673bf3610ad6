#!/bin/bash
# End-to-end (the steps that drive the running program are in e2e_test.sh): the editor's text,
# with its encoding, is kept when the real program closes (by the exit button, File > Exit or
# the close box's Alt+F4) and is back when it starts again; a file named on the command line
# opens in its place, and Undo gives the kept text back; closing an empty editor removes it. The
# kept file lies in a scratch local application data folder (e2e_common.sh), never the user's.
# Usage: keep_text_restart_test.sh RUNNER TESSIVAR_EXE PROBE_EXE OUTDIR   (needs DISPLAY)
set -u
runner=$1 exe=$2 probe=$3 out=$4
desktop="/desktop=tessivar-keep-1,1280x1024"
rm -rf "$out" && mkdir -p "$out"
failures=0

. "$(dirname "$0")/e2e_common.sh"

# Cyrillic and an emoji in UTF-8, which the status bar names and the kept file records.
printf 'Kept \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xf0\x9f\x98\x80\r\nsecond line' > "$out/first.txt"
iconv -f UTF-8 -t UTF-16LE "$out/first.txt" > "$out/first.utf16"
printf 'named text' > "$out/named.txt"
printf '' > "$out/empty.txt"
printf 'stale' > "$out/stale.txt"
iconv -f UTF-8 -t UTF-16LE "$out/stale.txt" > "$out/stale.utf16"
{ printf '\xff\xfe'; printf 'Tessivar kept text\r\nEncoding: utf-8\r\nSyntax: masm\r\n\r\n' |
    iconv -f UTF-8 -t UTF-16LE; cat "$out/first.utf16"; } > "$out/expected-kept.txt"

kept_file() { printf '%s' "$local_appdata/Tessivar/Kept text.txt"; }
kept_is_expected() {
  cmp -s "$out/expected-kept.txt" "$(kept_file)" ||
    fail "after $1 the kept file is not the text with its encoding: $(od -An -c "$(kept_file)" 2>&1 | head -5)"
}
# The editor's whole text must be the UTF-16 of FILE: copied with Ctrl+A, Ctrl+C over a stale
# text that xclip serves until the program takes the clipboard over, so that a copy from an
# earlier run cannot pass for it.
editor_holds() {  # UTF16-FILE WHAT
  xclip -quiet -selection clipboard -t UTF8_STRING -i "$out/stale.txt" >/dev/null 2>>"$out/wine.log" &
  local xclip_pid=$!
  probe wait-clipboard "$(winpath "$out/stale.utf16")" || fail "Wine's clipboard did not take the stale text ($2)"
  xdotool mousemove $(editor_centre) click 1
  probe wait-editor-focus || fail "the editor did not take the keyboard focus ($2)"
  xdotool key ctrl+a ctrl+c
  probe wait-clipboard "$(winpath "$1")" || fail "the editor does not hold the expected text ($2)"
  kill $xclip_pid 2>/dev/null
}
# A program that did not end: the screen shows why (a notice, a lost click), in OUTDIR.
ended_or_shown() {  # WHAT
  wait_until program_ended && return 0
  import -window root "$out/not-ended-$1.png" 2>/dev/null
  fail "the program did not exit ($1; the screen is in not-ended-$1.png)"
}

# The exit button. Once, under heavy load, Wine lost the injected click: the program stayed idle
# and took later keys. A program still running 20 s after the click is given it once more, with
# a note and a picture of the screen; a second loss fails in ended_or_shown.
exit_by_button() {  # WHAT
  click_button 55
  local end=$((SECONDS + 20))
  until program_ended; do
    if [ $SECONDS -ge $end ]; then
      import -window root "$out/lost-click-$1.png" 2>/dev/null
      echo "note: the program was still running 20 s after the exit button's click ($1; the screen is in lost-click-$1.png): clicking once more" >&2
      click_button 55
      break
    fi
    sleep 0.2
  done
  ended_or_shown "$1"
}

# Each start after the first in a desktop of its own: the last one closes with its program, and a
# program started in it while it closes fails to make its windows.
desktop_gone() { ! xdotool search --name "Wine desktop" >/dev/null 2>&1; }
start_again() {  # NUMBER [ARGUMENTS...]
  wait_until desktop_gone || echo "the last Wine desktop is still open" >&2
  desktop="/desktop=tessivar-keep-$1,1280x1024"
  shift
  "$runner" explorer "$desktop" "$exe" "$@" >>"$out/wine.log" 2>&1 &
  app=$!
  wait_until xdotool search --name "Wine desktop" >/dev/null 2>&1
  probe geometry || { echo "FAIL: the main window did not appear again" >&2; exit 1; }
}

# 1. The file named on the command line is read as UTF-8; the exit button keeps it.
start_program 900 "$(winpath "$out/first.txt")"
probe geometry || { echo "FAIL: main window did not appear" >&2; exit 1; }
editor_holds "$out/first.utf16" "the first start"
exit_by_button exit-button
kept_is_expected "the exit button"

# 2. Started again with nothing named: the kept text is back; File > Exit keeps it again.
start_again 2
editor_holds "$out/first.utf16" "started again"
xdotool key alt+f e
ended_or_shown file-exit
kept_is_expected "File > Exit"

# 3. A named file opens in the kept text's place; Undo gives the kept text and its encoding back.
start_again 3 "$(winpath "$out/named.txt")"
probe wait-editor "$(winpath "$out/named.txt")" || fail "the named file did not open in the kept text's place"
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not take the focus for Ctrl+Z"
xdotool key ctrl+z
editor_holds "$out/first.utf16" "Undo of the named file's Open"
xdotool key alt+F4
ended_or_shown alt-f4
kept_is_expected "Undo and Alt+F4"

# 4. Cleared, then closed: nothing is kept.
start_again 4
click_button 50
probe wait-editor "$(winpath "$out/empty.txt")" || fail "the blank sheet did not empty the editor"
exit_by_button emptied
[ ! -e "$(kept_file)" ] || fail "a text is still kept after closing an empty editor"

[ $failures -eq 0 ] && echo "end-to-end, the editor's text kept across restarts: passed"
exit $((failures > 0))
