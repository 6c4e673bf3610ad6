#!/bin/sh
# Starts the program in the current X display, waits for its main window, saves a screenshot of
# it and closes it the way a user does (Alt+F4). Fails when any step does not happen in time or
# the program does not end with exit code 0.
# Usage: screenshot.sh RUNNER EXE OUT.png
set -eu
runner=$1 exe=$2 shot=$3
work=$(mktemp -d)
app=""
trap 'if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$runner" "$exe" >"$work/wine.log" 2>&1 &
app=$!
# The first start also makes the Wine prefix, which takes a while.
window=$(timeout 180 xdotool search --sync --onlyvisible --name '^Tessivar$' 2>/dev/null | head -n 1) || true
if [ -z "$window" ]; then
  echo "screenshot: the main window did not appear" >&2
  cat "$work/wine.log" >&2
  exit 1
fi
# The window is drawn once its picture stops changing.
previous=""
for _ in $(seq 1 100); do
  sleep 0.1
  current=$(import -window "$window" ppm:- 2>/dev/null | md5sum)
  [ "$current" = "$previous" ] && break
  previous=$current
done
import -window "$window" "$shot"

xdotool windowfocus --sync "$window" key alt+F4
status=""
for _ in $(seq 1 300); do
  if ! kill -0 "$app" 2>/dev/null; then
    wait "$app" && status=0 || status=$?
    break
  fi
  sleep 0.1
done
app_pid=$app
app=""
if [ -z "$status" ]; then
  echo "screenshot: the program did not close on Alt+F4" >&2
  kill "$app_pid" 2>/dev/null || true
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "screenshot: the program ended with exit code $status" >&2
  exit 1
fi
