#!/bin/sh
# Measures the converter on 64 MB of text: the benchmark against memcpy, the instructions per
# input byte that callgrind counts, and the command-line converter's throughput against xxd -i
# and its peak memory. The command-line figures are those of the optimised converter that users
# install (build/release), and the sanitizer build in build/native against it when that is built.
# Prints the figures; asserts nothing.
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 2 >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release -j 2 >/dev/null
b=build/bench
cli=build/release/tessivar-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== benchmark: sizing and writing the whole text into a warm buffer vs memcpy of the output's size"
"$b/bench" --benchmark_filter='ConvertAgainstMemcpy'
echo "== benchmark: a piece at a time, as the command-line converter converts, by each line writer forced"
echo "(writer 0-4: avx512 avx2 ssse3 sse2 one-by-one; 5: the one chosen), the default way (bytes:0) and"
echo "byte mode (bytes:1), processor time; times_memcpy is the conversion's time over that of a memcpy"
echo "of its output's size"
"$b/bench" --benchmark_filter='ConvertPiecesAgainstMemcpy'

echo "== instructions per input byte (callgrind, conversion alone, 16 MB, a piece at a time)"
echo "(valgrind runs no AVX-512 and hides it from the processor check: the line writer is named)"
for way in auto bytes; do
  for kind in runon lines; do
    valgrind --tool=callgrind --toggle-collect=ConvertForCount --callgrind-out-file="$work/cg" \
      "$b/count_instructions" 16 "$kind" "$way" >"$work/cg.out" 2>"$work/cg.log"
    collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg.log")
    writer=$(sed -n 's/.*line writer \(.*\)$/\1/p' "$work/cg.out")
    echo "--from $way, $kind ($writer): $collected instructions, $(echo "scale=3; $collected / 16777216" | bc) per byte"
  done
done

echo "== command-line converter vs xxd -i, 64 MB file, output to /dev/null and to a file"
"$b/make_text" 64 lines > "$work/text.txt"
# A UTF-8 text with a character outside ASCII about every 220 bytes: cut at a character boundary,
# so that --from auto, the default, takes it.
while [ "$(tail -c 1 "$work/text.txt" | od -An -tu1 | tr -d ' ')" -ge 128 ]; do
  head -c -1 "$work/text.txt" > "$work/cut.txt" && mv "$work/cut.txt" "$work/text.txt"
done
seconds() { start=$(date +%s.%N); "$@"; end=$(date +%s.%N); echo "$end - $start" | bc; }
took=$(seconds sh -c "'$cli' '$work/text.txt' >/dev/null")
xxd=$(seconds sh -c "xxd -i '$work/text.txt' >/dev/null")
echo "tessivar-cli ${took}s ($(echo "scale=0; 64 / $took" | bc) MiB/s of input), xxd -i ${xxd}s: $(echo "scale=1; $xxd / $took" | bc)x"
took=$(seconds sh -c "'$cli' -o '$work/out.asm' '$work/text.txt'")
xxd=$(seconds sh -c "xxd -i '$work/text.txt' >'$work/out.h'")
echo "to files: tessivar-cli ${took}s ($(echo "scale=0; 64 / $took" | bc) MiB/s), xxd -i ${xxd}s: $(echo "scale=1; $xxd / $took" | bc)x"
echo "== --from auto and utf-8 against --from bytes, the same 64 MB mostly-ASCII UTF-8 text to /dev/null"
echo "(processor time, user and system, the best of 9 runs of each taken in turn: other work on the"
echo "machine then lengthens them alike, where it decides the time on the clock)"
cpu_seconds() {
  bash -c 'TIMEFORMAT="%3U %3S"; time "$@" >/dev/null' bash "$@" 2>&1 | tail -n 1 | awk '{print $1 + $2}'
}
best_bytes=999; best_auto=999; best_utf8=999
for round in 1 2 3 4 5 6 7 8 9; do
  for from in bytes auto utf-8; do
    took=$(cpu_seconds "$cli" --from $from "$work/text.txt")
    name=$(echo $from | tr -d -)
    eval "best=\$best_$name"
    [ "$(echo "$took < $best" | bc)" = 1 ] && eval "best_$name=$took"
  done
done
for from in bytes auto utf-8; do
  eval "took=\$best_$(echo $from | tr -d -)"
  echo "--from $from: ${took}s ($(echo "scale=0; 64 / $took" | bc) MiB/s)"
done
echo "speed against --from bytes: auto $(echo "scale=2; $best_bytes / $best_auto" | bc), utf-8 $(echo "scale=2; $best_bytes / $best_utf8" | bc)"
echo "== each --syntax, plain, the same text to /dev/null (processor time, the best of 9 runs taken in turn)"
for syntax in masm nasm fasm gas; do eval "best_$syntax=999"; done
for round in 1 2 3 4 5 6 7 8 9; do
  for syntax in masm nasm fasm gas; do
    took=$(cpu_seconds "$cli" --syntax $syntax "$work/text.txt")
    eval "best=\$best_$syntax"
    [ "$(echo "$took < $best" | bc)" = 1 ] && eval "best_$syntax=$took"
  done
done
for syntax in masm nasm fasm gas; do
  eval "took=\$best_$syntax"
  echo "--syntax $syntax: ${took}s ($(echo "scale=0; 64 / $took" | bc) MiB/s), speed against masm $(echo "scale=2; $best_masm / $took" | bc)"
done
echo "== --table of 100,000 names against the same file converted as one text"
echo "(processor time, the best of 5 runs of each taken in turn; to /dev/null the table's output waits"
echo "in a scratch file until the input has ended, to a file it goes to the temporary file as usual)"
head -n 100000 "$work/text.txt" | tr -d '\r' | sed 's/\\/\\\\/g' | awk '{ print "s" NR "=" $0 }' > "$work/table.txt"
best_text=999; best_table=999; best_text_file=999; best_table_file=999
for round in 1 2 3 4 5; do
  for kind in text table; do
    option=""; [ $kind = table ] && option=--table
    took=$(cpu_seconds "$cli" $option "$work/table.txt")
    eval "best=\$best_$kind"
    [ "$(echo "$took < $best" | bc)" = 1 ] && eval "best_$kind=$took"
    took=$(cpu_seconds "$cli" $option -o "$work/table.asm" "$work/table.txt")
    eval "best=\$best_${kind}_file"
    [ "$(echo "$took < $best" | bc)" = 1 ] && eval "best_${kind}_file=$took"
  done
done
size=$(wc -c < "$work/table.txt")
echo "$size bytes: one text ${best_text}s, the table ${best_table}s to /dev/null;" \
  "one text ${best_text_file}s, the table ${best_table_file}s to a file"
/usr/bin/time -f "tessivar-cli --table peak resident memory: %M KiB (100,000 names)" "$cli" --table "$work/table.txt" >/dev/null
/usr/bin/time -f "tessivar-cli peak resident memory: %M KiB (--from auto)" "$cli" "$work/text.txt" >/dev/null
/usr/bin/time -f "tessivar-cli --from bytes peak resident memory: %M KiB" "$cli" --from bytes "$work/text.txt" >/dev/null
/usr/bin/time -f "tessivar-cli --decode peak resident memory: %M KiB" \
  "$cli" --decode "$work/out.asm" >/dev/null
if [ -x build/native/tessivar-cli ]; then
  echo "== the sanitizer build in build/native against the optimised one, the same text to /dev/null"
  echo "(processor time, the best of 3 runs of each taken in turn)"
  best_release=999; best_native=999
  for round in 1 2 3; do
    for tree in release native; do
      took=$(cpu_seconds "build/$tree/tessivar-cli" "$work/text.txt")
      eval "best=\$best_$tree"
      [ "$(echo "$took < $best" | bc)" = 1 ] && eval "best_$tree=$took"
    done
  done
  echo "build/native ${best_native}s, build/release ${best_release}s: $(echo "scale=1; $best_native / $best_release" | bc) times slower"
fi
