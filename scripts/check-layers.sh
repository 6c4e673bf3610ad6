#!/bin/sh
# Checks the layers of the program's own files from their #include lines: start-up and the window
# procedure on top, the commands in the middle, the editor, notice, progress and state routines at
# the bottom. A file may include its own layer or one below; tsort reports any cycle. A .cpp
# counts as its header, so that a call through a header is an edge too.
# Usage: scripts/check-layers.sh  (exit status 1, with what is wrong, when a rule is broken)
set -eu
cd "$(dirname "$0")/.."
graph=$(mktemp)
trap 'rm -f "$graph"' EXIT

layer() {  # FILE-WITHOUT-EXTENSION
  case $1 in
    shell/winmain | shell/app_main | shell/main_window | shell/command_bar) echo 3 ;;
    convert/convert_command_win | files/* | about/* | shell/edit_commands) echo 2 ;;
    *) echo 1 ;;
  esac
}

for file in shell/* convert/*_win* files/* about/* state/*; do
  from=${file%.*}
  grep -o '^#include "[^"]*"' "$file" | sed 's/^#include "\(.*\)"$/\1/' | while read -r header; do
    to=${header%.*}
    [ "$to" = "$from" ] || echo "$from $to"
  done
done > "$graph"

status=0
while read -r from to; do
  if [ "$(layer "$to")" -gt "$(layer "$from")" ]; then
    echo "$from (layer $(layer "$from")) includes $to (layer $(layer "$to")), a layer above it"
    status=1
  fi
done < "$graph"
if tsort "$graph" 2>&1 >/dev/null | grep .; then
  status=1
fi
[ $status -eq 0 ] && echo "$(wc -l < "$graph") includes among the program's files: no cycle, none up a layer"
exit $status
