# Shared by the end-to-end scripts, which source it after setting runner, exe, probe, desktop
# and out (and failures=0).

# These tests end Wine's server themselves and wait for it to go: it may not outlive its programs.
unset TESSIVAR_KEEP_WINESERVER

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
# Runs a check until it holds, for at most 300 s: on a loaded machine (the 32-bit Wine is emulated)
# copying 400 KB to the X clipboard has taken more than 35 s.
wait_until() {
  local end=$((SECONDS + 300))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}
# A probe may itself wait 300 s, after a start that can stall for a while: its answer gets 360 s.
wait_for_file() {
  local end=$((SECONDS + 360))
  until [ -s "$1" ]; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}
# The probe runs inside the program's desktop and answers through files. One probe, started in
# each desktop when it is first asked, takes the requests one after another: a Wine start for each
# took seconds. It ends by itself when the program's window has gone, so that the desktop closes.
# A request still untaken after 30 s (a probe that did not start, or ended) starts another one.
# Each desktop's probe has a folder of its own: Wine may take a desktop's window away while a
# program in it still runs, and such a probe must not take the next desktop's requests.
probe_desktop=""
start_probe() {
  local name=${desktop#/desktop=}
  probe_dir=$out/probe/${name%%,*}
  mkdir -p "$probe_dir"
  "$runner" explorer "$desktop" "$probe" serve "$(winpath "$probe_dir")" >>"$out/wine.log" 2>&1 &
  probe_desktop=$desktop
}
# probe REQUEST [ARGUMENT...]: the answer is left in $out/REQUEST.txt; the status says whether the
# probe saw what it waited for. A probe waits at most 300 s (600 s for the editor's length).
probe() {
  local result=$out/probe-$1.txt end=$((SECONDS + 660)) restart=$((SECONDS + 30))
  [ "$probe_desktop" = "$desktop" ] || start_probe
  rm -f "$result" "$result.failed" "$probe_dir/request.taken"
  printf '%s\n' "$@" "$(winpath "$result")" > "$probe_dir/request.next"
  mv "$probe_dir/request.next" "$probe_dir/request.txt"
  until [ -s "$result" ] || [ -e "$result.failed" ]; do
    if [ $SECONDS -ge $end ]; then
      echo "the probe did not answer '$*'" >&2
      return 1
    fi
    if [ $SECONDS -ge $restart ] && [ -e "$probe_dir/request.txt" ]; then
      echo "note: the probe took no request for 30 s; starting another" >&2
      start_probe
      restart=$end
    fi
    sleep 0.05
  done
  [ -s "$result" ] && cp "$result" "$out/$1.txt"
}

# The program keeps the editor's text, when it closes, in the user's local application data
# folder, and puts it back when it starts. Each test gives the prefix's user a scratch one,
# $out/local-appdata, empty at the start, and points the prefix back at its own when it ends; a
# redirection left by a killed run is replaced by the next start.
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
use_scratch_local_appdata() {
  local_appdata=$out/local-appdata
  rm -rf "$local_appdata" && mkdir -p "$local_appdata"
  "$runner" reg add "$shell_folders" /v "Local AppData" /t REG_EXPAND_SZ /d "$(winpath "$local_appdata")" /f \
    >>"$out/wine.log" 2>&1 || fail "the scratch local application data folder could not be set"
}
restore_local_appdata() {
  "$runner" reg add "$shell_folders" /v "Local AppData" /t REG_EXPAND_SZ /d '%USERPROFILE%\AppData\Local' /f \
    >>"$out/wine.log" 2>&1
}

# Wine's processes outlive the program (the desktop, the server): none of them may keep the
# caller's output open, and the desktop is ended with the test.
end_wine() {
  local status=$?
  kill "$app" "$watchdog" 2>/dev/null
  wineserver -k 2>/dev/null
  restore_local_appdata
  wineserver -w 2>/dev/null
  if [ "$status" -ne 0 ] || [ "$failures" -gt 0 ]; then
    echo "what Wine and the programs wrote (the last 40 lines of $out/wine.log):" >&2
    tail -n 40 "$out/wine.log" >&2
  fi
}

# start_program SECONDS [ARGUMENTS...]: starts the program in its desktop with the arguments, and
# a watchdog that fails the test once it has run SECONDS.
start_program() {
  local seconds=$1
  shift
  export WINEPREFIX="${WINEPREFIX:-$(dirname "$runner")/wineprefix}"
  trap end_wine EXIT
  trap 'exit 1' INT TERM
  ( sleep "$seconds" >/dev/null 2>&1; echo "FAIL: end-to-end test still running after $seconds s" >&2
    kill -TERM $$ ) &
  watchdog=$!
  # Wine's server and services come up before the program, or its desktop may never appear.
  "$runner" cmd /c "exit 0" >>"$out/wine.log" 2>&1
  use_scratch_local_appdata
  "$runner" explorer "$desktop" "$exe" "$@" >>"$out/wine.log" 2>&1 &
  app=$!
  # A second program may join the desktop only once it is up.
  wait_until xdotool search --name "Wine desktop" >/dev/null 2>&1
}

# Where the probe's geometry (probe geometry) puts things: field NAME N is the Nth word of NAME's line.
field() { tr -d '\r' < "$out/geometry.txt" | awk -v k="$1" -v n="$2" '$1 == k { print $n }'; }
editor_centre() { echo "$(( ($(field editor 2) + $(field editor 4)) / 2 )) $(( ($(field editor 3) + $(field editor 5)) / 2 ))"; }
# The pointer leaves the toolbar afterwards, so that no button hint takes over the caption.
click_button() {
  xdotool mousemove "$(field "button$1" 2)" "$(field "button$1" 3)" click 1
  xdotool mousemove $(editor_centre)
}
program_ended() { ! kill -0 $app 2>/dev/null; }
