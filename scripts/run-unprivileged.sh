#!/bin/sh
# Runs a test command as a user whom file permissions bind, for the Windows tests that need one:
# as root, Wine lets a read-only file be replaced, so there such a test proves nothing.
# Run by root, it makes the system user tessivar-test when it is missing and runs the command as
# that user, with a home, a Wine prefix and a scratch folder of its own, all in one folder beside
# the Wine prefix that the tests of this build tree use (TESSIVAR_WINEPREFIX, else BUILD-DIR's
# wineprefix), kept between runs; the Wine prefix is made on first use. The user keeps one
# capability: to read any file and enter any folder, because the build tree may lie where only root
# may look (under /root); every write is checked against its own rights. (access() ignores that
# capability, so root's 32-bit Wine runner lies in /var/cache: scripts/setup-wine32.sh.) The X
# display is reached through its socket (Xvfb started without -auth takes local clients). Run by
# any other user, it runs the command as it is.
# Usage: scripts/run-unprivileged.sh BUILD-DIR COMMAND...
set -eu
build=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi

user=tessivar-test
if ! id -u "$user" >/dev/null 2>&1; then
  # Parts of a test run may start at once: one of them makes the user.
  flock /tmp/tessivar-test-user.lock sh -ec '
    id -u "$1" >/dev/null 2>&1 ||
      useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$1"' \
    sh "$user"
fi
uid=$(id -u "$user")
gid=$(id -g "$user")

base="${TESSIVAR_WINEPREFIX:-$build/wineprefix}-unprivileged"
mkdir -p "$base"
if [ "$(stat -c %u "$base")" != "$uid" ]; then
  chown -R "$uid:$gid" "$base"
fi
chmod 700 "$base"
run_as_user() {
  setpriv --reuid="$uid" --regid="$gid" --clear-groups \
    --inh-caps=-all,+dac_read_search --ambient-caps=-all,+dac_read_search \
    --bounding-set=-all,+dac_read_search --no-new-privs \
    env HOME="$base/home" USER="$user" LOGNAME="$user" TMPDIR="$base/tmp" \
    WINEPREFIX="$base/wineprefix" TESSIVAR_WINEPREFIX="$base/wineprefix" \
    "$@"
}
run_as_user mkdir -p "$base/home" "$base/tmp"
status=0
run_as_user "$@" || status=$?
# The user's Wine server ends with the test, as the tree's own does.
run_as_user sh -c 'wineserver -k 2>/dev/null; true'
exit $status
