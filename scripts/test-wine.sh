#!/bin/sh
# Runs the tests of one Windows build tree (win64 or win32) under Wine, split into SHARDS parts that
# run side by side. Each part has its own Xvfb display and Wine prefix, and runs its tests one at a
# time: tests that share a prefix or a display disturb each other (focus, clipboard, desktops).
# Each part has its own small full disk for the save-onto-a-full-disk test (where mounting is
# allowed; elsewhere that test skips) and its own folder of symbolic links for the save tests. Each part's output goes to build/TREE/test-partN.log and is
# printed when all have ended.
# Usage: scripts/test-wine.sh TREE [SHARDS]
set -eu
cd "$(dirname "$0")/.."
tree=$1
shards=${2:-1}
dir="$PWD/build/$tree"

# The tree's prefix, which the other parts copy, is made once before the parts start (making the
# emulated 32-bit one takes a while on a loaded machine). Each in-process test exe is one entry,
# run whole in one Wine process; the parts share the entries out by their numbers.
WINEPREFIX="$dir/wineprefix" scripts/with-display.sh sh -c '
  trap "wineserver -k 2>/dev/null || true" EXIT
  "$1/wine-run.sh" cmd /c "exit 0" && ctest --test-dir "$1" -N >/dev/null' sh "$dir"

# A part in a subshell of its own: its small full disk (a tmpfs, where mounting is allowed) is
# unmounted however it ends.
part() (  # N
  prefix="$dir/wineprefix"
  if [ "$1" -gt 1 ]; then
    prefix="$dir/wineprefix-$1"
    if [ ! -f "$prefix/.tessivar-ready" ]; then
      rm -rf "$prefix"
      cp -a "$dir/wineprefix" "$prefix"
    fi
  fi
  full_disk=$(mktemp -d)
  # Wine cannot make symbolic links, so the links the save tests follow are made here: link.txt
  # and away.txt lead to target.txt and sub/target.txt, which the tests write themselves.
  link_dir=$(mktemp -d)
  trap 'umount "$full_disk" 2>/dev/null; rmdir "$full_disk"; rm -rf "$link_dir"' EXIT
  mkdir "$link_dir/sub" && ln -s target.txt "$link_dir/link.txt" && ln -s sub/target.txt "$link_dir/away.txt" &&
    export TESSIVAR_LINK_DIR="$link_dir"
  unset TESSIVAR_FULL_DISK_DIR
  mount -t tmpfs -o size=64k tessivar-full "$full_disk" 2>/dev/null &&
    export TESSIVAR_FULL_DISK_DIR="$full_disk"
  start=$(date +%s)
  status=0
  # The part's Wine server stays up from one test to the next (the launchers start it so), and is
  # ended with the part.
  WINEPREFIX="$prefix" TESSIVAR_WINEPREFIX="$prefix" TESSIVAR_KEEP_WINESERVER=1 scripts/with-display.sh sh -c '
    trap "wineserver -k 2>/dev/null || true" EXIT
    ctest --test-dir "$1" -j 1 -I "$2,,$3" --output-on-failure' sh "$dir" "$1" "$shards" || status=1
  echo "$tree part $1 of $shards took $(($(date +%s) - start)) s"
  exit $status
)

pids=""
n=1
while [ "$n" -le "$shards" ]; do
  part "$n" > "$dir/test-part$n.log" 2>&1 &
  pids="$pids $!"
  n=$((n + 1))
done
status=0
for pid in $pids; do
  wait "$pid" || status=1
done
n=1
while [ "$n" -le "$shards" ]; do
  echo "== $tree tests, part $n of $shards"
  cat "$dir/test-part$n.log"
  n=$((n + 1))
done
exit $status
