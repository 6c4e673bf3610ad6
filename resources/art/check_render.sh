#!/bin/sh
# Renders the pictures afresh and fails if any committed file differs from the render.
# Usage: check_render.sh <render_art executable> <resources folder>
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" "$work"
status=0
for f in tessivar.ico toolbar.bmp band.bmp; do
  if ! cmp "$work/$f" "$2/$f"; then
    echo "$f differs from its render; run resources/art/render.sh and commit the result" >&2
    status=1
  fi
done
exit $status
