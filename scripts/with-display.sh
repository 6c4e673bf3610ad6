#!/bin/sh
# Runs a command inside a fresh Xvfb display of its own, and stops the display afterwards.
# The server picks a free display number itself and reports it once it accepts clients
# (-displayfd), so displays started at the same time never race for one number.
set -eu
work=$(mktemp -d)
# The file exists before Xvfb starts: the redirection below is made by the background job, which
# may not have run yet when the loop first reads it.
: > "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
display=""
for _ in $(seq 1 300); do
  display=$(sed -n '/^[0-9][0-9]*$/p' "$work/display")
  [ -n "$display" ] && break
  kill -0 $xvfb_pid 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "with-display: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
