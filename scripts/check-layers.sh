#!/bin/sh
# Checks the layers of the sources from their #include lines. The folder says the layer:
#   core/          the portable converter: includes only core/
#   platform/      the system routines both programs use: platform/, core/
#   app/base/      editor, notice, progress, state: app/base/, platform/, core/, resources/
#   app/commands/  the program's commands: app/commands/ and everything app/base/ may include
#   app/window/    start-up and the window procedure: app/window/ and everything app/commands/ may
#   cli/           the command-line converter, beside app/: cli/, platform/, core/
#   resources/     includes only resources/
# A header with no folder (the generated version header) may be included anywhere. tsort reports
# any cycle among the files; a .cpp counts as its header, so that a call through a header is an
# edge too.
# Usage: scripts/check-layers.sh  (exit status 1, with what is wrong, when a rule is broken)
set -eu
cd "$(dirname "$0")/.."
graph=$(mktemp)
trap 'rm -f "$graph"' EXIT

# The folders a file in folder $1 may include.
allowed() {
  case $1 in
    core) echo "core" ;;
    platform) echo "platform core" ;;
    app/base) echo "app/base platform core resources" ;;
    app/commands) echo "app/commands app/base platform core resources" ;;
    app/window) echo "app/window app/commands app/base platform core resources" ;;
    cli) echo "cli platform core" ;;
    resources) echo "resources" ;;
    *) echo "" ;;
  esac
}

folders="core platform app/base app/commands app/window cli resources"
status=0
for folder in $folders; do
  [ -n "$(allowed "$folder")" ] || { echo "no layer given for $folder"; status=1; }
  for file in "$folder"/*.cpp "$folder"/*.h "$folder"/*.c "$folder"/*.rc; do
    [ -f "$file" ] || continue
    from=${file%.*}
    grep -o '^#include "[^"]*"' "$file" | sed 's/^#include "\(.*\)"$/\1/' | while read -r header; do
      # The resource script names its neighbours without the folder.
      case $file in resources/*) case $header in */*) ;; *) [ -f "resources/$header" ] && header="resources/$header" ;; esac ;; esac
      to=${header%.*}
      [ "$to" = "$from" ] || echo "$from $to"
    done
  done
done > "$graph"

while read -r from to; do
  case $to in */*) ;; *) continue ;; esac
  from_folder=${from%/*}
  to_folder=${to%/*}
  case " $(allowed "$from_folder") " in
    *" $to_folder "*) ;;
    *) echo "$from ($from_folder/) includes $to ($to_folder/), which $from_folder/ may not include"; status=1 ;;
  esac
done < "$graph"

# The portable converter builds without Windows.
if grep -ln '^#include <windows\.h>' core/* 2>/dev/null; then
  echo "core/ includes a Windows header"
  status=1
fi

if tsort "$graph" 2>&1 >/dev/null | grep .; then
  status=1
fi
[ $status -eq 0 ] && echo "$(wc -l < "$graph") includes among the sources: no cycle, none up a layer"
exit $status
