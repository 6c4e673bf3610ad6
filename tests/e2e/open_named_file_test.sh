#!/bin/bash
# End-to-end (the steps that drive the running program are in e2e_test.sh): the real program
# started with a file named on its command line, in a folder whose name has spaces. The file's
# bytes must be the editor's text, and its full path the window's caption.
# Usage: open_named_file_test.sh RUNNER TESSIVAR_EXE PROBE_EXE OUTDIR   (needs DISPLAY)
set -u
runner=$1 exe=$2 probe=$3 out=$4
desktop="/desktop=tessivar-open,1280x1024"
rm -rf "$out" && mkdir -p "$out/named folder"
failures=0

. "$(dirname "$0")/e2e_common.sh"

# Start with a file named on the command line.
named="$out/named folder/notes for Tessivar.txt"
printf 'Gr\xfc\xdfe aus K\xf6ln\r\n\tcaf\xe9 \xa9 2026\r\n"quoted" \xff\r\n' > "$named"
start_program 600 "$(winpath "$named")"
# The caption shows the path once the file is in the editor.
probe wait-title "$(winpath "$named")" || fail "no window came up with the file's path as its caption"
probe caption && [ "$(tr -d '\r\n' < "$out/caption.txt")" = "$(winpath "$named")" ] ||
  fail "caption is '$(cat "$out/caption.txt" 2>/dev/null)'"
probe editor-text || fail "the editor's text could not be read"
cmp "$out/editor-text.txt" "$named" || fail "the editor's text differs from the file"

[ $failures -eq 0 ] && echo "end-to-end, file named on the command line: passed"
exit $((failures > 0))
