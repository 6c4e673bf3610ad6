#!/bin/sh
# Runs the Windows tessivar-cli.exe (under the build's emulator) and the native tessivar-cli on the
# same inputs; their outputs and exit statuses must be identical, byte for byte.
set -eu
emulator="$1"; exe="$2"; native="$3"
# 77 tells ctest that the test was skipped.
[ -x "$native" ] || { echo "skipped: no native converter at '$native' (build the native tree first)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

i=0
while [ $i -lt 256 ]; do printf "\\$(printf %o $i)"; i=$((i + 1)); done > all-bytes.bin
head -c 300000 /dev/urandom > random.bin
printf 'Caf\303\251 \342\202\254 \346\274\242\345\255\227 \360\237\230\200\r\n\t"q"\032end' > utf8.txt
printf '.data\r\nalready' > converted.txt
# Code page 1252 as both systems' tables have it: every byte but the five it leaves undefined.
tr -d '\201\215\217\220\235' < all-bytes.bin > cp1252.bin
"$native" --from bytes random.bin > random.asm
"$native" utf8.txt > utf8.asm

failures=0
same() {
  name="$1"; shift
  set +e
  "$native" "$@" < stdin > native.out 2> /dev/null; native_status=$?
  "$emulator" "$exe" "$@" < stdin > windows.out 2> /dev/null; windows_status=$?
  set -e
  if [ "$native_status" != "$windows_status" ] || ! cmp -s native.out windows.out; then
    echo "FAIL $name: exit $native_status vs $windows_status; $(cmp native.out windows.out 2>&1 || true)"
    failures=$((failures + 1))
  else
    echo "ok   $name ($(wc -c < native.out) bytes, exit $native_status)"
  fi
}
from() { cp "$1" stdin; }

from all-bytes.bin; same "every byte value with --from bytes" --from bytes
from random.bin;    same "random bytes with --from bytes" --from bytes
from random.bin;    same "random bytes with --from bytes, given as -" --from bytes -
from utf8.txt;      same "UTF-8 text, auto" --label msg
from utf8.txt;      same "UTF-8 text with --from utf-8" --from utf-8
from utf8.txt;      same "UTF-8 text with --from utf-16le" --from utf-16le
from cp1252.bin;    same "code page 1252 with --from cp1252" --from cp1252
from random.asm;    same "decoding to bytes" --decode --to bytes
from utf8.asm;      same "decoding to UTF-8" --decode
from utf8.asm;      same "decoding to UTF-16 BE" --decode --to utf-16be
from converted.txt; same "refused: already converted"
from converted.txt; same "forced" --force
: > stdin;          same "refused: empty input"
from utf8.txt;      same "refused: bad label" --label 9lives
from utf8.txt;      same "no closing zero, 16-byte alignment, compact" --zeros 0 --align 16 --syntax nasm --compact
printf 'Text files\r\n*.txt\nAll\r*.*\r\n' > stdin
same "a list with its length" --list --length n --syntax gas
printf 'Text files\r\n\r\n*.*' > stdin
same "refused: an empty line in a list" --list

# A named input and -o: the exe sees the folder through Wine's Z: drive.
printf 'old output, longer than the new one: %0200d' 0 > windows.asm
cp windows.asm native.asm
"$native" -o native.asm utf8.txt
"$emulator" "$exe" -o "Z:$work/windows.asm" "Z:$work/utf8.txt"
if cmp -s native.asm windows.asm; then echo "ok   -o over an existing file"; else
  echo "FAIL -o over an existing file"; failures=$((failures + 1)); fi

[ "$failures" -eq 0 ]
