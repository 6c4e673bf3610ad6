#!/bin/sh
# scripts/run.sh on a machine without an X display shows the program in a display of its own and
# prints the command that runs it headless. That command, run, must start what the first one asked
# for: the same tree's exe with the same arguments, as scripts/run.sh does where there is a display.
# The script runs from a copy of the tree whose building, Wine and displays are stand-ins that
# write down how they were called; the copy's path holds a space.
# Usage: run_test.sh SOURCE_DIR
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/a tree"
mkdir -p "$tree/scripts" "$tree/build/win64" "$tree/build/win32" "$work/bin"
cp "$source_dir/scripts/run.sh" "$tree/scripts/run.sh"
log="$work/started"

stand_in() {  # PATH NAME-IN-THE-LOG: a script that writes its name and arguments to the log
  {
    echo '#!/bin/sh'
    echo "printf '%s' '$2' >> '$log'"
    echo "for word in \"\$@\"; do printf ' [%s]' \"\$word\" >> '$log'; done"
    echo "echo >> '$log'"
  } > "$1"
  chmod +x "$1"
}
stand_in "$tree/build/win64/wine-run.sh" "win64 exe"
stand_in "$tree/build/win32/wine-run.sh" "win32 exe"
stand_in "$work/bin/cmake" "cmake"
printf '#!/bin/sh\nexit 0\n' > "$tree/scripts/install-deps.sh"
# A display of its own: the command runs with DISPLAY set.
printf '#!/bin/sh\nDISPLAY=:7 exec "$@"\n' > "$tree/scripts/with-display.sh"
# The screenshot: the runner starts the exe, and the picture is made.
printf '#!/bin/sh\n"$1" "$2"\n: > "$3"\n' > "$tree/scripts/screenshot.sh"
# xvfb-run -a -s "SERVER ARGS" COMMAND...: the command with DISPLAY set.
printf '#!/bin/sh\nshift 3\nDISPLAY=:8 exec "$@"\n' > "$work/bin/xvfb-run"
chmod +x "$tree/scripts/"*.sh "$work/bin/xvfb-run"
PATH="$work/bin:$PATH"
export PATH

# What starting the program led to, the building left out.
started() {
  grep -v '^cmake' "$log" || true
}

failures=0
check() {  # NAME ARGUMENT...
  name=$1
  shift
  : > "$log"
  DISPLAY=:9 sh "$tree/scripts/run.sh" "$@" > /dev/null
  wanted=$(started)

  : > "$log"
  unset DISPLAY
  said=$(sh "$tree/scripts/run.sh" "$@")
  # Everything after that line: a quoted argument may hold a line break.
  command=$(printf '%s\n' "$said" | sed '1,/^To run it headless/d' | sed '1s/^    //')
  if [ -z "$command" ]; then
    echo "FAIL $name: no command to run it headless in what it printed:"
    printf '%s\n' "$said"
    failures=$((failures + 1))
    return
  fi
  : > "$log"
  (cd "$tree" && sh -c "$command") > /dev/null 2> "$work/errors" || true
  got=$(started)
  if [ "$got" != "$wanted" ]; then
    echo "FAIL $name: the printed command"
    echo "    $command"
    echo "  started:  $got"
    echo "  expected: $wanted"
    sed 's/^/  said: /' "$work/errors"
    failures=$((failures + 1))
  fi
}

check "no arguments"
check "--win32" --win32
check "--win32 and a file" --win32 "my notes.txt"
check "a file with a quote and a space" "it's here.txt"
check "a file with a line break" "$(printf 'two\nlines.txt')"

if [ $failures -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "5 passed, 0 failed"
