#!/bin/bash
# The Windows tessivar-cli.exe, run under the build's emulator (Wine): device names, output onto
# the input, Unicode file names, the system's own error texts, escaped names, failed writes, and
# Ctrl-C (Wine turns SIGINT into a console Ctrl-C event). Device nodes are made in the scratch
# folder, never taken from the system's /dev.
set -u
emulator="$1"; exe="$2"; pipe_server="${3:-}"
work=$(mktemp -d)
trap 'exec 7>&- 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

printf 'Hi\r\n' > in.txt
printf '.data\r\nalign 4\r\n[rename me] \\\r\ndw "H","i",13,10,0,0\r\n.code\r\n' > expected.asm
failures=0
fail() { echo "FAIL $case: $*"; failures=$((failures + 1)); }
ok() { echo "ok   $case"; }

# run STATUS ARGS...: runs the exe with standard input from in.txt; keeps out.txt and err.txt.
run() {
  want=$1; shift
  "$emulator" "$exe" "$@" < in.txt > out.txt 2> err.txt
  got=$?
  [ "$got" = "$want" ] || { fail "exit $got, wanted $want: $(cat err.txt)"; return 1; }
}
same() { cmp -s "$1" "$2" || { fail "$1 differs from $2"; return 1; }; }
says() { grep -qiE "$1" err.txt || { fail "message '$(cat err.txt)' lacks '$1'"; return 1; }; }
one_line() { [ "$(wc -l < err.txt)" = 1 ] || { fail "message is not one line: $(cat err.txt)"; return 1; }; }
no_temporary() { ! ls -A | grep -q '\.tmp' || { fail "temporary file left: $(ls -A | grep '\.tmp')"; return 1; }; }

for name in NUL nul; do
  case="-o $name writes to the null device"
  run 0 -o "$name" in.txt && [ ! -s out.txt ] && [ ! -e "$name" ] && no_temporary && ok
done

case="output onto the input file"
cp in.txt same.txt
run 0 -o same.txt same.txt && same same.txt expected.asm && no_temporary && ok

case="Unicode file names in and out"
cp in.txt '日本.txt'
run 0 -o '出力 ü.asm' '日本.txt' && same '出力 ü.asm' expected.asm && ok

case="Unicode name in a message, with the system's text"
run 2 '無い.txt' && says '^tessivar-cli: cannot open 無い\.txt: ' && says 'not found|cannot find' && one_line && ok

# --from auto takes a text that is not UTF-8 in the ANSI code page: 1252 under the emulator's
# pinned locale.
printf 'caf\351 \200 na\357ve\r\n' > ansi.txt
printf 'caf\303\251 \342\202\254\r\n' > utf8.txt
case="auto reads a text that is not UTF-8 in the ANSI code page"
"$emulator" "$exe" --from cp1252 ansi.txt > expected-ansi.asm 2> err.txt &&
  run 0 ansi.txt && same out.txt expected-ansi.asm && ok
case="auto keeps UTF-8 as UTF-8"
"$emulator" "$exe" --from utf-8 utf8.txt > expected-utf8.asm 2> err.txt &&
  run 0 utf8.txt && same out.txt expected-utf8.asm && ok
case="auto refuses a text that broke UTF-8 only after it was taken as UTF-8"
{ printf 'caf\303\251 '; head -c 300000 /dev/zero | tr '\0' 'a'; printf '\351'; } > late.txt
run 1 late.txt && says 'byte offset 300006' && one_line && ok

case="a symbolic link's target is replaced, the link stays"
echo old > target.asm; ln -s target.asm link.asm
run 0 -o link.asm in.txt && [ -L link.asm ] && same target.asm expected.asm && ok

case="hard links keep sharing the new contents"
echo old > first.asm; ln first.asm second.asm
run 0 -o first.asm in.txt && same second.asm expected.asm && [ first.asm -ef second.asm ] && ok

case="250-byte name"
long=$(printf 'n%.0s' $(seq 250))
run 0 -o "$long" in.txt && same "$long" expected.asm && no_temporary && ok

case="a folder as OUT"
mkdir folder
run 2 -o folder in.txt && says 'cannot write folder' && [ -d folder ] && no_temporary && ok

case="-o '' is a usage error, -o - is standard output"
run 2 -o '' in.txt && run 0 -o - in.txt && same out.txt expected.asm && [ ! -e ./- ] && ok

case="control characters in names are escaped"
run 2 --label "$(printf 'a\033[2Jb\nc')" && says 'invalid label "a\\x1B\[2Jb\\x0Ac"' && one_line && ok
run 2 "$(printf 'a\nb.txt')" && says 'cannot open a\\x0Ab\.txt' && one_line && ok

mknod full c 1 7
for args in "" "--help" "--version"; do
  case="${args:-conversion} onto a full device"
  # shellcheck disable=SC2086
  "$emulator" "$exe" $args < in.txt > full 2> err.txt
  status=$?
  [ $status = 2 ] && says 'cannot write standard output: ' && ! grep -qi success err.txt && ok ||
    { [ $status = 2 ] || fail "exit $status"; }
done

case="version with standard output closed"
"$emulator" "$exe" --version >&- 2> err.txt
status=$?
[ $status = 2 ] && says 'cannot write standard output' && ok || { [ $status = 2 ] || fail "exit $status"; }

case="broken pipe is reported with the system's text"
head -c 3000000 /dev/zero | tr '\0' a > big.txt
{ "$emulator" "$exe" big.txt 2> err.txt; echo $? > status.txt; } | head -c 10 > /dev/null
[ "$(cat status.txt)" = 2 ] && says 'pipe' && ! grep -q 'Invalid argument' err.txt && ok ||
  { [ "$(cat status.txt)" = 2 ] || fail "exit $(cat status.txt): $(cat err.txt)"; }

case="Ctrl-C leaves no temporary file and the old OUT"
echo "old output" > old.asm
mkfifo input.fifo
"$emulator" "$exe" -o old.asm < input.fifo 2> err.txt &
pid=$!
exec 7> input.fifo
head -c 1000000 /dev/zero | tr '\0' x >&7
started=no
for _ in $(seq 600); do ls -A | grep -q '\.tmp' && { started=yes; break; }; sleep 0.1; done  # hang guard only
if [ $started = no ]; then
  fail "the converter never started its output"
  kill -KILL $pid
  wait $pid
else
  kill -INT $pid
  wait $pid
  status=$?
  [ $status != 0 ] && no_temporary && [ "$(cat old.asm)" = "old output" ] && ok ||
    { [ $status != 0 ] || fail "exit 0 after Ctrl-C"; }
fi
exec 7>&-

# --- What OUT is, decided as File > Save decides it (one routine, files/safe_replace_win.cpp) ---
mode_is() { [ "$(stat -c %a "$1")" = "$2" ] || { fail "$1 has mode $(stat -c %a "$1"), wanted $2"; return 1; }; }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# wait_for FILE: a hang guard only; the condition ends the wait.
wait_for() { for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done; fail "$1 never appeared"; return 1; }

case="a read-only OUT is refused, stays as it was, and leaves no temporary file"
echo "old output" > read-only.asm; chmod 444 read-only.asm
run 2 -o read-only.asm in.txt && says '^tessivar-cli: cannot write read-only\.asm: .*denied' && one_line &&
  [ "$(cat read-only.asm)" = "old output" ] && no_temporary && ok

for mode in 600 640 604 755; do
  case="OUT keeps its Unix mode $mode"
  echo old > "mode$mode.asm"; chmod "$mode" "mode$mode.asm"
  run 0 -o "mode$mode.asm" in.txt && same "mode$mode.asm" expected.asm && mode_is "mode$mode.asm" "$mode" &&
    no_temporary && ok
done

case="hard links: each name sees the result, they stay one file, no temporary file"
echo "a longer old text than the result" > one.asm; ln one.asm two.asm; ln one.asm three.asm
run 0 -o two.asm in.txt && same one.asm expected.asm && same three.asm expected.asm &&
  [ one.asm -ef two.asm ] && [ one.asm -ef three.asm ] && no_temporary && ok

case="a link to nothing is refused and stays"
ln -s nowhere.asm dangling.asm
run 2 -o dangling.asm in.txt && says 'cannot write dangling\.asm: ' && one_line && [ -L dangling.asm ] &&
  [ ! -e nowhere.asm ] && no_temporary && ok

case="input and output paths longer than MAX_PATH"
deep="$(printf 'd%.0s' $(seq 150))/$(printf 'e%.0s' $(seq 150))"
mkdir -p "$deep" && cp in.txt "$deep/in.txt"
run 0 -o "$deep/out.asm" "$deep/in.txt" && same "$deep/out.asm" expected.asm && ok

case="a named pipe of one instance receives the result: it is not opened just to look at it"
if [ -z "$pipe_server" ]; then
  fail "no pipe server exe given"
else
  pipe='\\.\pipe\tessivar-cli-test-'$$
  "$emulator" "$pipe_server" "$pipe" "$(windows_path "$work/ready")" "$(windows_path "$work/received")" &
  server=$!
  wait_for ready && run 0 -o "$pipe" in.txt && wait_for received && same received expected.asm && ok
  kill $server 2>/dev/null
  wait $server 2>/dev/null
fi

case="OUT with hard links on a disk that fills while it is written over: the whole result is kept"
disk="${TESSIVAR_FULL_DISK_DIR:-}"
if [ -n "$disk" ] && [ "$(df -Pk "$disk" | awk 'NR == 2 { print $4 }')" -lt 1024 ]; then
  # A result of about 60% of the free space: the temporary file fits, a second copy does not.
  free=$(df -Pk "$disk" | awk 'NR == 2 { print $4 * 1024 }')
  head -c $((free * 6 / 10 / 5)) /dev/zero | tr '\0' k > big-in.txt
  "$emulator" "$exe" big-in.txt > big-expected.asm 2> err.txt
  echo old > "$disk/linked.asm"; ln "$disk/linked.asm" "$disk/second.asm"
  run 2 -o "$(windows_path "$disk/linked.asm")" big-in.txt && says 'the whole result is kept in ' && one_line && {
    kept=$(ls -A "$disk" | grep '\.tmp$')
    [ -n "$kept" ] && same "$disk/$kept" big-expected.asm || fail "kept: '$kept'; $(cat err.txt)"
  } && ok
  rm -f "$disk"/linked.asm "$disk"/second.asm "$disk"/*.tmp "$disk"/.*.tmp
else
  echo "skip $case: TESSIVAR_FULL_DISK_DIR names no small disk (scripts/test-wine.sh mounts one where it may)"
fi

[ "$failures" -eq 0 ]
