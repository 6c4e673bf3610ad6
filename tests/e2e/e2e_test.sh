#!/bin/bash
# End-to-end: the real program in a Wine virtual desktop, driven from outside with X input.
#   1. types text, clicks the gear wheel, copies the result with the select-all-and-copy button
#      and compares the X clipboard with the command-line converter's output for the same text;
#   2. opens a file through the real Open dialog, converts it, saves it through the real Save
#      dialog and compares the saved file byte for byte with the converter's output;
#   3. opens a text of 32 KB, converts it, compares the copied result with the converter's
#      output, clears the editor, and puts the converted text back with Ctrl+Z;
#   4. pastes a text in several scripts from the X clipboard, converts it, and compares the
#      copied result with the converter's output for the same text read as UTF-8;
#   5. presses Ctrl+O and Ctrl+S, sees their dialogs and cancels them with Escape, and copies the
#      text selected with Ctrl+A;
#   6. opens Edit > Options... with the menu's keys, types a label and presses Enter, then converts
#      typed text and compares the editor with the command-line converter's output for that label.
# The options of step 6 are kept in HKCU\Software\Tessivar of the tree's Wine prefix, which every
# test that starts the real program reads: they are removed before the start and when the test
# ends, however it ends.
# Usage: e2e_test.sh RUNNER TESSIVAR_EXE CLI_EXE PROBE_EXE OUTDIR   (needs DISPLAY)
set -u
runner=$1 exe=$2 cli=$3 probe=$4 out=$5
desktop="/desktop=tessivar-e2e,1280x1024"
rm -rf "$out" && mkdir -p "$out"
failures=0

. "$(dirname "$0")/e2e_common.sh"
# Wine hands text to X with LF line ends; the program and the converter use CR LF.
lf() { tr -d '\r' < "$1"; }
# clipboard_holds NAME FILE: the whole X clipboard is FILE's text, line ends aside. Wine hands X
# the copied text's whole memory block (without the NULs at its end), so anything the copy left
# after the text's NUL would reach Linux programs: nothing is cut off before comparing. What X held
# is kept in $out/NAME.raw.
clipboard_holds() {
  xclip -o -selection clipboard > "$out/$1.raw" 2>/dev/null || return 1
  lf "$2" | cmp -s - "$out/$1.raw"
}
# Shows how the clipboard differs from FILE, and the end of what X held.
show_clipboard() {  # NAME FILE
  diff <(lf "$2") <(tr '\0' '@' < "$out/$1.raw") | head -20 >&2
  echo "the last bytes X held:" >&2
  tail -c 64 "$out/$1.raw" | xxd >&2
}

settings_key='HKCU\Software\Tessivar'
option_values="Label Length Compact Zeros Alignment"
forget_options() {
  for value in $option_values; do
    "$runner" reg delete "$settings_key" /v "$value" /f >>"$out/wine.log" 2>&1
  done
}
# The kept label as "TYPE DATA", or nothing.
kept_label() { "$runner" reg query "$settings_key" /v Label 2>>"$out/wine.log" | tr -d '\r' | awk '$1 == "Label" { print $2, $3 }'; }
kept_label_is() { [ "$(kept_label)" = "$1" ]; }

forget_options
start_program 1500
# After the program and Wine's server have ended, so that the removal reaches the disk.
trap 'end_wine; forget_options' EXIT
probe geometry || { echo "FAIL: main window did not appear" >&2; exit 1; }
cat "$out/geometry.txt"

# 1. Typed text, Convert, select all and copy.
printf 'Hello, "DW" world!\r\n\tsecond line' > "$out/typed.txt"
"$runner" "$cli" < "$out/typed.txt" > "$out/typed.cli.txt" 2>>"$out/wine.log" || fail "CLI failed on the typed text"
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not take the keyboard focus"
xdotool type --delay 15 'Hello, "DW" world!'
xdotool key Return Tab
xdotool type --delay 15 'second line'
probe wait-editor "$(winpath "$out/typed.txt")" || fail "the editor does not hold the typed text"
click_button 52
probe wait-editor "$(winpath "$out/typed.cli.txt")" || fail "the editor does not hold the CLI's output after Convert"
click_button 53
if ! wait_until clipboard_holds clipboard "$out/typed.cli.txt"; then
  fail "the X clipboard does not hold the CLI's output"
  show_clipboard clipboard "$out/typed.cli.txt"
fi
geometry=$(tr -d '\r' < "$out/geometry.txt" | awk '$1 == "window" { printf "%dx%d+%d+%d", $4 - $2, $5 - $3, $2, $3 }')
import -window root -crop "$geometry" +repage "$out/screenshot.png" 2>/dev/null

# 2. Open through the dialog, Convert, Save through the dialog.
printf 'Gr\xfc\xdfe aus K\xf6ln\r\n\tcaf\xe9 \xa9 2026\r\n"quoted" \xff\r\n' > "$out/input.txt"
# Open reads a file that is not UTF-8 in the ANSI code page, as the converter's default does on Windows.
"$runner" "$cli" < "$out/input.txt" > "$out/input.cli.txt" 2>>"$out/wine.log" || fail "CLI failed on the input file"
xdotool key alt+f o
probe wait-title "Open File" || fail "the Open dialog did not appear"
xdotool type --delay 10 "$(winpath "$out/input.txt")"
xdotool key Return
if ! probe wait-caption "$(winpath "$out/input.txt")"; then
  probe caption
  fail "caption after Open is '$(cat "$out/caption.txt")'"
fi
click_button 52
probe wait-editor "$(winpath "$out/input.cli.txt")" || fail "the editor does not hold the CLI's output after Convert"
xdotool key alt+f s
probe wait-title "Save File As ..." || fail "the Save dialog did not appear"
xdotool type --delay 10 "$(winpath "$out/saved")"
xdotool key Return
wait_for_file "$out/saved" || fail "nothing was saved"
cmp "$out/saved" "$out/input.cli.txt" || fail "saved file differs from the CLI's output"

# 3. A text of 32 KB (eight of the editor's 4 KB read blocks, some 200 KB once converted): Convert,
# copy back, Clear, and Ctrl+Z to put the converted text back.
# Waits until the editor holds $1 bytes (a long command answers the probe once it is done).
wait_for_length() {
  probe wait-editor-length "$1" && return
  probe editor-length && echo "the editor holds $(tr -d '\r\n' < "$out/editor-length.txt") bytes, not $1" >&2
  return 1
}
awk 'BEGIN { line = "The quick brown fox, 0123456789; \"jumps\" over the lazy dog\tand on to the end."
             while (size < 32768) { printf "%s\r\n", line; size += length(line) + 2 } }' > "$out/large.txt"
large_size=$(stat -c %s "$out/large.txt")
"$runner" "$cli" < "$out/large.txt" > "$out/large.cli.txt" 2>>"$out/wine.log" || fail "CLI failed on the large text"
xdotool key alt+f o
probe wait-title "Open File" || fail "the Open dialog did not appear for the large text"
xdotool type --delay 10 "$(winpath "$out/large.txt")"
xdotool key Return
wait_for_length "$large_size" || fail "the large text was not opened whole"
click_button 52
wait_for_length "$(stat -c %s "$out/large.cli.txt")" || fail "the large text was not converted whole"
click_button 53
# Copying so much text reaches the X clipboard a while after the click.
if ! wait_until clipboard_holds large.clipboard "$out/large.cli.txt"; then
  fail "large text: clipboard differs from the CLI's output"
  show_clipboard large.clipboard "$out/large.cli.txt"
fi
click_button 50
wait_for_length 0 || fail "Clear did not empty the editor"
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not take the focus for Ctrl+Z"
xdotool key ctrl+z
wait_for_length "$(stat -c %s "$out/large.cli.txt")" || fail "Ctrl+Z after Clear did not put the converted text back"

# 4. Text in several scripts pasted from the X clipboard: Convert gives its UTF-16 words.
printf '%s' 'Привет, мир! Γειά σου 日本語 😀 € é "q"' > "$out/scripts.txt"
iconv -f UTF-8 -t UTF-16LE "$out/scripts.txt" > "$out/scripts.utf16" || fail "iconv failed on the scripts text"
"$runner" "$cli" --from utf-8 < "$out/scripts.txt" > "$out/scripts.cli.txt" 2>>"$out/wine.log" ||
  fail "CLI failed on the scripts text"
click_button 50
wait_for_length 0 || fail "Clear did not empty the editor before the paste"
# xclip serves the selection until the program takes the clipboard over with its copy.
xclip -quiet -selection clipboard -t UTF8_STRING -i "$out/scripts.txt" >/dev/null 2>>"$out/wine.log" &
xclip_pid=$!
probe wait-clipboard "$(winpath "$out/scripts.utf16")" || fail "Wine's clipboard did not take the X clipboard's text"
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not take the focus for Ctrl+V"
xdotool key ctrl+v
click_button 52
if ! probe wait-editor "$(winpath "$out/scripts.cli.txt")"; then
  fail "the editor does not hold the CLI's output after pasting and Convert"
  probe editor-text && diff <(lf "$out/scripts.cli.txt") <(lf "$out/editor-text.txt") | head -20 >&2
fi
click_button 53
if ! wait_until clipboard_holds scripts.clipboard "$out/scripts.cli.txt"; then
  fail "scripts text: the X clipboard does not hold the CLI's output"
  show_clipboard scripts.clipboard "$out/scripts.cli.txt"
fi
kill "$xclip_pid" 2>/dev/null

# 5. The keys of the File and Edit menus: Ctrl+O and Ctrl+S open their dialogs, which Escape
# cancels, giving the keys back to the editor; Ctrl+A selects the whole text for Ctrl+C.
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not take the focus for the keys"
for key in "ctrl+o:Open File" "ctrl+s:Save File As ..."; do
  xdotool key "${key%%:*}"
  if probe wait-title "${key#*:}"; then
    xdotool key Escape
    probe wait-editor-focus || fail "the editor did not get the focus back after Escape in '${key#*:}'"
  else
    fail "${key%%:*} did not open the dialog '${key#*:}'"
  fi
done
# The click left no selection, and the clipboard holds another text until the copy.
xclip -selection clipboard -i <<< "another text" >/dev/null 2>>"$out/wine.log"
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not take the focus for Ctrl+A"
xdotool key ctrl+a ctrl+c
if ! wait_until clipboard_holds select-all "$out/scripts.cli.txt"; then
  fail "Ctrl+A and Ctrl+C did not copy the whole text"
  show_clipboard select-all "$out/scripts.cli.txt"
fi

# 6. Edit > Options... by its keys: a label typed into the dialog and Enter; Convert writes it.
printf 'Label me' > "$out/label.txt"
"$runner" "$cli" --label greeting < "$out/label.txt" > "$out/label.cli.txt" 2>>"$out/wine.log" ||
  fail "CLI failed with --label"
grep -q '^greeting' "$out/label.cli.txt" || fail "the CLI's output holds no label line 'greeting': $(cat "$out/label.cli.txt")"
click_button 50
wait_for_length 0 || fail "Clear did not empty the editor before the label step"
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not take the focus for the Edit menu"
xdotool key alt+e t
if probe wait-title "Options"; then
  xdotool type --delay 15 'greeting'
  xdotool key Return
  wait_until kept_label_is "REG_SZ greeting" || fail "the label typed in Options was not kept: '$(kept_label)'"
else
  fail "Edit > Options... did not open the Options dialog"
fi
xdotool mousemove $(editor_centre) click 1
probe wait-editor-focus || fail "the editor did not get the focus back after the Options dialog"
xdotool type --delay 15 'Label me'
probe wait-editor "$(winpath "$out/label.txt")" || fail "the editor does not hold the typed text for the label step"
click_button 52
if ! probe wait-editor "$(winpath "$out/label.cli.txt")"; then
  fail "the editor does not hold the CLI's output for --label greeting after Convert"
  probe editor-text && diff <(lf "$out/label.cli.txt") <(lf "$out/editor-text.txt") | head -20 >&2
fi

click_button 55
wait_until program_ended || fail "the program did not exit on the exit button"
[ $failures -eq 0 ] && echo "end-to-end: all steps passed"
exit $((failures > 0))
