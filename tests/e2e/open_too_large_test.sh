#!/bin/bash
# End-to-end: the real program started with a file too large for it named on its command line. It
# must refuse the file before reading it, with a notice that gives the size, and keep running
# with its window and its empty editor. The file is sparse: it takes no room on the disk.
# Usage: open_too_large_test.sh RUNNER TESSIVAR_EXE PROBE_EXE OUTDIR   (needs DISPLAY)
set -u
runner=$1 exe=$2 probe=$3 out=$4
desktop="/desktop=tessivar-too-large,1280x1024"
rm -rf "$out" && mkdir -p "$out"
failures=0

. "$(dirname "$0")/e2e_common.sh"

# Past what either program opens, and past what 32 bits count.
size=4294967297
huge="$out/too large.txt"
truncate -s "$size" "$huge"
start_program 600 "$(winpath "$huge")"
if ! probe wait-notice; then
  fail "no notice came (the program may have ended)"
  rm -f "$huge"
  exit 1
fi
grep -q "too large to open" "$out/wait-notice.txt" && grep -q "It holds $size bytes" "$out/wait-notice.txt" ||
  fail "the notice says: $(cat "$out/wait-notice.txt" 2>/dev/null)"
# The program is still there, its caption and its editor as at start-up.
probe caption && [ "$(tr -d '\r\n' < "$out/caption.txt")" = "Tessivar" ] ||
  fail "caption is '$(cat "$out/caption.txt" 2>/dev/null)'"
probe editor-length && [ "$(tr -d '\r\n' < "$out/editor-length.txt")" = "0" ] ||
  fail "the editor holds $(cat "$out/editor-length.txt" 2>/dev/null) bytes"

rm -f "$huge"
[ $failures -eq 0 ] && echo "end-to-end, a file too large named on the command line: passed"
exit $((failures > 0))
