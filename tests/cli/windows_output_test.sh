#!/bin/bash
# The Windows tessivar-cli.exe, run under the build's emulator (Wine): device names, output onto
# the input, Unicode file names, the system's own error texts, escaped names, failed writes, and
# Ctrl-C (Wine turns SIGINT into a console Ctrl-C event). Device nodes are made in the scratch
# folder, never taken from the system's /dev.
# Usage: windows_output_test.sh EMULATOR EXE PIPE_SERVER LOCK_HOLDER [unprivileged]
# PIPE_SERVER is a named-pipe server exe of one instance; LOCK_HOLDER holds a lock on a file until
# its standard input ends. With "unprivileged" only the read-only
# cases run: they need a user whom file permissions bind, as they bind everyone on Windows (under
# Wine root may write a read-only file); scripts/run-unprivileged.sh runs them as such a user.
set -u
emulator="$1"; exe="$2"; pipe_server="${3:-}"; lock_holder="${4:-}"; cases="${5:-}"
work=$(mktemp -d)
trap 'exec 7>&- 8>&- 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

printf 'Hi\r\n' > in.txt
printf '.data\r\nalign 4\r\n[rename me] \\\r\ndw "H","i",13,10,0,0\r\n.code\r\n' > expected.asm

# Each case begins with start, runs the converter and checks what it did, and ends with finish.
# Every failed check is counted and named; finish shows what the converter's last run wrote.
failures=0
start() {
  title=$1 case_failed=0 status="(not run)"
  : > out.txt; : > err.txt
}
fail() {
  echo "FAIL $title: $*"
  case_failed=1 failures=$((failures + 1))
}
finish() {
  if [ "$case_failed" = 0 ]; then
    echo "ok   $title"
    return
  fi
  echo "     the converter's last run exited $status; its standard error:"
  sed 's/^/       /' err.txt
  echo "     its standard output (at most 20 lines):"
  head -n 20 out.txt | sed 's/^/       /'
}

# run STATUS ARGS...: runs the converter with standard input from in.txt, standard output to
# out.txt and standard error to err.txt, and checks its exit status.
run() {
  local want=$1
  shift
  "$emulator" "$exe" "$@" < in.txt > out.txt 2> err.txt
  exited "$want" $?
}
exited() { status=$2; [ "$2" = "$1" ] || fail "exit $2, wanted $1"; }
# check WHAT-WENT-WRONG COMMAND...: a failure unless COMMAND succeeds.
check() { local wrong=$1; shift; "$@" || fail "$wrong"; }
same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
says() { grep -qiE "$1" err.txt || fail "the message lacks '$1'"; }
lacks() { ! grep -qiE "$1" err.txt || fail "the message holds '$1'"; }
one_line() { [ "$(wc -l < err.txt)" = 1 ] || fail "the message is not one line"; }
no_temporary() { ! ls -A | grep -q '\.tmp' || fail "temporary file left: $(ls -A | grep '\.tmp')"; }

# A read-only OUT is refused and left as it was, with no temporary file beside it: alone, and with
# a second name (a hard link), which is written in place.
if [ "$cases" = unprivileged ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "FAIL: the read-only cases run as root, who may write a read-only file"
    exit 1
  fi
  for names in "read-only.asm" "read-only.asm second.asm"; do
    start "-o onto a read-only file with the names: $names"
    printf 'old\r\n' > read-only.asm
    [ "$names" = read-only.asm ] || ln read-only.asm second.asm
    chmod a-w read-only.asm
    run 2 -o read-only.asm in.txt
    says '^tessivar-cli: cannot write read-only\.asm: '
    one_line
    check "the read-only file changed: $(head -c 200 read-only.asm)" [ "$(cat read-only.asm)" = "$(printf 'old\r\n')" ]
    check "the file is no longer read-only" [ ! -w read-only.asm ]
    [ "$names" = read-only.asm ] || check "the two names are no longer one file" [ read-only.asm -ef second.asm ]
    no_temporary
    finish
    rm -f read-only.asm second.asm
  done
  [ "$failures" -eq 0 ]
  exit
fi

for name in NUL nul; do
  start "-o $name writes to the null device"
  run 0 -o "$name" in.txt
  check "standard output is not empty" [ ! -s out.txt ]
  check "a file named $name was made" [ ! -e "$name" ]
  no_temporary
  finish
done

start "output onto the input file"
cp in.txt same.txt
run 0 -o same.txt same.txt
same same.txt expected.asm
no_temporary
finish

start "Unicode file names in and out"
cp in.txt '日本.txt'
run 0 -o '出力 ü.asm' '日本.txt'
same '出力 ü.asm' expected.asm
finish

start "Unicode name in a message, with the system's text"
run 2 '無い.txt'
says '^tessivar-cli: cannot open 無い\.txt: '
says 'not found|cannot find'
one_line
finish

# --from auto takes a text that is not UTF-8 in the ANSI code page: 1252 under the emulator's
# pinned locale.
printf 'caf\351 \200 na\357ve\r\n' > ansi.txt
printf 'caf\303\251 \342\202\254\r\n' > utf8.txt
start "auto reads a text that is not UTF-8 in the ANSI code page"
"$emulator" "$exe" --from cp1252 ansi.txt > expected-ansi.asm 2> err.txt
exited 0 $?
run 0 ansi.txt
same out.txt expected-ansi.asm
finish

start "auto keeps UTF-8 as UTF-8"
"$emulator" "$exe" --from utf-8 utf8.txt > expected-utf8.asm 2> err.txt
exited 0 $?
run 0 utf8.txt
same out.txt expected-utf8.asm
finish

start "auto refuses a text that broke UTF-8 only after it was taken as UTF-8"
{ printf 'caf\303\251 '; head -c 300000 /dev/zero | tr '\0' 'a'; printf '\351'; } > late.txt
run 1 late.txt
says 'byte offset 300006'
one_line
finish

start "a symbolic link's target is replaced, the link stays"
echo old > target.asm; ln -s target.asm link.asm
run 0 -o link.asm in.txt
check "link.asm is no longer a link" [ -L link.asm ]
same target.asm expected.asm
finish

start "hard links keep sharing the new contents"
echo old > first.asm; ln first.asm second.asm
run 0 -o first.asm in.txt
same second.asm expected.asm
check "first.asm and second.asm are no longer one file" [ first.asm -ef second.asm ]
finish

start "250-byte name"
long=$(printf 'n%.0s' $(seq 250))
run 0 -o "$long" in.txt
same "$long" expected.asm
no_temporary
finish

start "a folder as OUT"
mkdir folder
run 2 -o folder in.txt
says 'cannot write folder'
check "the folder is gone" [ -d folder ]
no_temporary
finish

start "-o '' is a usage error"
run 2 -o '' in.txt
finish

start "-o - is standard output"
run 0 -o - in.txt
same out.txt expected.asm
check "a file named - was made" [ ! -e ./- ]
finish

start "control characters in a label are escaped"
run 2 --label "$(printf 'a\033[2Jb\nc')"
says 'invalid label "a\\x1B\[2Jb\\x0Ac"'
one_line
finish

start "control characters in a file name are escaped"
run 2 "$(printf 'a\nb.txt')"
says 'cannot open a\\x0Ab\.txt'
one_line
finish

mknod full c 1 7 || { title="a full device"; fail "mknod failed: these cases need root"; }
for args in "" "--help" "--version"; do
  start "${args:-conversion} onto a full device"
  # shellcheck disable=SC2086
  "$emulator" "$exe" $args < in.txt > full 2> err.txt
  exited 2 $?
  says 'cannot write standard output: '
  lacks 'success'
  finish
done

start "version with standard output closed"
"$emulator" "$exe" --version >&- 2> err.txt
exited 2 $?
says 'cannot write standard output'
finish

start "broken pipe is reported with the system's text"
head -c 3000000 /dev/zero | tr '\0' a > big.txt
{ "$emulator" "$exe" big.txt 2> err.txt; echo $? > status.txt; } | head -c 10 > /dev/null
exited 2 "$(cat status.txt)"
says 'pipe'
lacks 'Invalid argument'
finish

start "Ctrl-C leaves no temporary file and the old OUT"
echo "old output" > old.asm
mkfifo input.fifo
"$emulator" "$exe" -o old.asm < input.fifo 2> err.txt &
pid=$!
exec 7> input.fifo
head -c 1000000 /dev/zero | tr '\0' x >&7
started=no
for _ in $(seq 600); do  # a hang guard only
  ls -A | grep -q '\.tmp' && { started=yes; break; }
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if [ $started = no ]; then
  fail "the converter never started its output"
  kill -KILL $pid 2>/dev/null
  wait $pid
  status=$?
else
  kill -INT $pid
  wait $pid
  status=$?
  check "exit 0 after Ctrl-C" [ $status != 0 ]
  no_temporary
  check "old.asm changed: $(head -c 200 old.asm)" [ "$(cat old.asm)" = "old output" ]
fi
exec 7>&-
finish

# --- What OUT is, decided as File > Save decides it (one routine, platform/safe_replace_win.cpp) ---
mode_is() { [ "$(stat -c %a "$1")" = "$2" ] || fail "$1 has mode $(stat -c %a "$1"), wanted $2"; }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# wait_for FILE: a hang guard only; the condition ends the wait.
wait_for() { for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done; fail "$1 never appeared"; return 1; }

start "a read-only OUT is refused, stays as it was, and leaves no temporary file"
echo "old output" > read-only.asm; chmod 444 read-only.asm
run 2 -o read-only.asm in.txt
says '^tessivar-cli: cannot write read-only\.asm: .*denied'
one_line
check "read-only.asm changed: $(head -c 200 read-only.asm)" [ "$(cat read-only.asm)" = "old output" ]
no_temporary
finish
chmod 644 read-only.asm; rm -f read-only.asm

for mode in 600 640 604 755; do
  start "OUT keeps its Unix mode $mode"
  echo old > "mode$mode.asm"; chmod "$mode" "mode$mode.asm"
  run 0 -o "mode$mode.asm" in.txt
  same "mode$mode.asm" expected.asm
  mode_is "mode$mode.asm" "$mode"
  no_temporary
  finish
done

start "hard links: each name sees the result, they stay one file, no temporary file"
echo "a longer old text than the result" > one.asm; ln one.asm two.asm; ln one.asm three.asm
run 0 -o two.asm in.txt
same one.asm expected.asm
same three.asm expected.asm
check "one.asm and two.asm are no longer one file" [ one.asm -ef two.asm ]
check "one.asm and three.asm are no longer one file" [ one.asm -ef three.asm ]
no_temporary
finish

# Runs that write a hard-linked OUT at once copy into it one after another: each waits for the
# lock the one before holds while it copies.
start "a run waits while another holds OUT's lock, then writes its whole result"
if [ -z "$lock_holder" ]; then
  fail "no lock holder exe given"
else
  echo "the old text" > locked.asm; ln locked.asm locked-too.asm
  mkfifo hold.fifo
  "$emulator" "$lock_holder" locked.asm held.txt < hold.fifo 2> holder-err.txt &
  holder=$!
  exec 8> hold.fifo
  if wait_for held.txt; then
    # Standard input from in.txt, and no copy of the fifo's end: only closing it ends the lock.
    "$emulator" "$exe" -o locked.asm in.txt < in.txt > out.txt 2> err.txt 8>&- &
    writer=$!
    # A hang guard only: the wait ends once the run has its whole result in its temporary file,
    # where it then waits for the lock, or once it has ended without waiting.
    waited=no
    for _ in $(seq 600); do
      kill -0 $writer 2>/dev/null || break
      temp=$(ls -A | grep '^\.tessivar-.*\.tmp$' | head -n 1)
      [ -n "$temp" ] && cmp -s "$temp" expected.asm && { waited=yes; break; }
      sleep 0.1
    done
    if [ $waited = no ] || ! kill -0 $writer 2>/dev/null; then
      fail "the run did not wait for the lock"
    fi
    check "locked.asm changed while another held its lock: $(head -c 200 locked.asm)" \
      [ "$(cat locked.asm)" = "the old text" ]
    exec 8>&-
    wait $writer
    exited 0 $?
    same locked.asm expected.asm
    same locked-too.asm expected.asm
    no_temporary
  fi
  exec 8>&-
  wait $holder || fail "the lock holder failed: $(cat holder-err.txt)"
fi
finish

start "six runs at once onto a hard-linked OUT: each round leaves one whole result"
echo "the old text" > shared.asm; ln shared.asm shared-too.asm
# Texts of six lengths, so that every result differs from the others and from a mix.
for i in 1 2 3 4 5 6; do
  head -c $((100000 + 20000 * i)) /dev/zero | tr '\0' "$(echo abcdef | cut -c "$i")" > "text$i.txt"
  "$emulator" "$exe" "text$i.txt" > "result$i.asm" 2> err.txt
done
for round in 1 2 3 4; do
  pids=""
  for i in 1 2 3 4 5 6; do
    "$emulator" "$exe" -o shared.asm "text$i.txt" > /dev/null 2> "err$i.txt" &
    pids="$pids $!"
  done
  i=0
  for pid in $pids; do
    i=$((i + 1))
    wait "$pid"
    ran=$?
    if [ $ran != 0 ]; then
      status=$ran
      cp "err$i.txt" err.txt
      fail "round $round: run $i exited $ran: $(cat "err$i.txt")"
    fi
  done
  whole=no
  for i in 1 2 3 4 5 6; do cmp -s shared.asm "result$i.asm" && whole=yes; done
  check "round $round: shared.asm holds no whole result ($(wc -c < shared.asm) bytes)" [ $whole = yes ]
  same shared-too.asm shared.asm
done
no_temporary
finish

start "a link to nothing is refused and stays"
ln -s nowhere.asm dangling.asm
run 2 -o dangling.asm in.txt
says 'cannot write dangling\.asm: '
one_line
check "dangling.asm is no longer a link" [ -L dangling.asm ]
check "nowhere.asm was made" [ ! -e nowhere.asm ]
no_temporary
finish

start "input and output paths longer than MAX_PATH"
deep="$(printf 'd%.0s' $(seq 150))/$(printf 'e%.0s' $(seq 150))"
mkdir -p "$deep" && cp in.txt "$deep/in.txt"
run 0 -o "$deep/out.asm" "$deep/in.txt"
same "$deep/out.asm" expected.asm
finish

start "a named pipe of one instance receives the result: it is not opened just to look at it"
if [ -z "$pipe_server" ]; then
  fail "no pipe server exe given"
else
  pipe='\\.\pipe\tessivar-cli-test-'$$
  "$emulator" "$pipe_server" "$pipe" "$(windows_path "$work/ready")" "$(windows_path "$work/received")" &
  server=$!
  if wait_for ready; then
    run 0 -o "$pipe" in.txt
    wait_for received && same received expected.asm
  fi
  kill $server 2>/dev/null
  wait $server 2>/dev/null
fi
finish

disk="${TESSIVAR_FULL_DISK_DIR:-}"
if [ -n "$disk" ] && [ "$(df -Pk "$disk" | awk 'NR == 2 { print $4 }')" -lt 1024 ]; then
  start "OUT with hard links on a disk that fills while it is written over: the whole result is kept"
  # A result of about 60% of the free space: the temporary file fits, a second copy does not.
  free=$(df -Pk "$disk" | awk 'NR == 2 { print $4 * 1024 }')
  head -c $((free * 6 / 10 / 5)) /dev/zero | tr '\0' k > big-in.txt
  "$emulator" "$exe" big-in.txt > big-expected.asm 2> err.txt
  echo old > "$disk/linked.asm"; ln "$disk/linked.asm" "$disk/second.asm"
  run 2 -o "$(windows_path "$disk/linked.asm")" big-in.txt
  says 'the whole result is kept in '
  one_line
  kept=$(ls -A "$disk" | grep '\.tmp$')
  if [ -n "$kept" ]; then same "$disk/$kept" big-expected.asm; else fail "no temporary file was kept"; fi
  finish
  rm -f "$disk"/linked.asm "$disk"/second.asm "$disk"/*.tmp "$disk"/.*.tmp
else
  echo "skip OUT with hard links on a disk that fills: TESSIVAR_FULL_DISK_DIR names no small disk" \
    "(scripts/test-wine.sh mounts one where it may)"
fi

[ "$failures" -eq 0 ]
