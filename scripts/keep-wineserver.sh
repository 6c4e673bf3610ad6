# Sourced by the Wine launchers (scripts/wine-run.sh.in, scripts/wine32-run.sh.in).
# A test run keeps the Wine server, and the desktop and services that it starts, between its
# programs (TESSIVAR_KEEP_WINESERVER=1, set by scripts/test-wine.sh, which ends the server): starting
# them anew for each program took seconds. A server started here starts its services at once, with
# no output of the caller's open, which they would otherwise hold for as long as they run.
keep_wineserver() {  # SERVER LOADER
  if [ "${TESSIVAR_KEEP_WINESERVER:-0}" = 1 ] && "$1" -p </dev/null >/dev/null 2>&1; then
    "$2" cmd /c "exit 0" </dev/null >/dev/null 2>&1 || true
  fi
}
