#!/bin/sh
# Makes the runner for 32-bit Windows exes and prints its folder: the i386 Wine of the system's
# Wine version and qemu's user-mode i386 emulator, both unpacked from Debian packages into a
# private folder. Nothing is installed on the system and no foreign architecture is added: the
# kernel here cannot run i386 programs, and wine32 installed beside wine64 breaks the wine launcher.
# The folder is kept between runs and clones (TESSIVAR_WINE32_DIR moves it); a second run only
# checks it.
set -eu
wine_version=$(dpkg-query -W -f='${Version}' wine64)
# Root's own is /var/cache: the tests that run as another user (scripts/run-unprivileged.sh) use
# this runner too, and root's home is closed to them (the emulator looks up the guest's files with
# access(), which no capability opens).
if [ -n "${XDG_CACHE_HOME:-}" ]; then
  cache=$XDG_CACHE_HOME
elif [ "$(id -u)" -eq 0 ]; then
  cache=/var/cache
else
  cache="${HOME:+$HOME/.cache}"
fi
[ -n "$cache" ] || cache="$(cd "$(dirname "$0")/.." && pwd)/build/cache"
dir="${TESSIVAR_WINE32_DIR:-$cache/tessivar/wine32-$wine_version}"
if [ -f "$dir/ready" ]; then
  echo "$dir"
  exit 0
fi
mkdir -p "$dir"
exec 9>"$dir/.lock"
flock 9
[ -f "$dir/ready" ] && { echo "$dir"; exit 0; }

# A private apt: its own lists, cache and (empty) package status, so that it resolves every
# dependency and downloads them all, and never touches the system's.
private_apt() {  # NAME ARCH SOURCES-FILE
  apt="$dir/apt-$1"
  mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/sources"
  : > "$apt/state/status"
  cp "$3" "$apt/sources/debian.sources"
  cat > "$apt/apt.conf" <<EOF
APT::Architecture "$2";
APT::Architectures { "$2"; };
Dir::State "$apt/state";
Dir::State::status "$apt/state/status";
Dir::Cache "$apt/cache";
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$apt/sources";
Dir::Etc::preferencesparts "$apt/sources";
Acquire::Languages "none";
Debug::NoLocking "true";
APT::Sandbox::User "root";
EOF
  APT_CONFIG="$apt/apt.conf" apt-get update -q >&2
}

# The system's own Debian source, as one deb822 stanza per suite.
system_sources() {
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cat /etc/apt/sources.list.d/debian.sources
  else
    awk '$1 == "deb" { printf "Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n\n", $2, $3 }' \
      /etc/apt/sources.list
  fi
}

# Downloads the named packages and everything they depend on into debs/ (kept, so that an
# interrupted set-up does not fetch again what it has).
download() {  # NAME PACKAGE...
  name=$1; shift
  mkdir -p "$dir/debs-$name"
  APT_CONFIG="$dir/apt-$name/apt.conf" apt-get -s install --no-install-recommends "$@" |
    awk '$1 == "Inst" { sub(/^\(/, "", $3); print $2 "=" $3 }' > "$dir/debs-$name.list"
  [ -s "$dir/debs-$name.list" ] || { echo "setup-wine32: apt resolved nothing for $*" >&2; exit 1; }
  # shellcheck disable=SC2046
  (cd "$dir/debs-$name" && APT_CONFIG="$dir/apt-$name/apt.conf" \
     apt-get download -q $(cat "$dir/debs-$name.list") >&2)
}

unpack() {  # NAME TARGET
  rm -rf "$2"
  mkdir -p "$2"
  for deb in "$dir/debs-$1"/*.deb; do
    dpkg-deb -x "$deb" "$2"
  done
}

codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
system_sources > "$dir/system.sources"
awk -v s="Suites: $codename-backports" 'BEGIN { RS = ""; ORS = "\n\n" }
  /Suites:/ && !done { gsub(/Suites:[^\n]*/, s); print; done = 1 }' "$dir/system.sources" \
  > "$dir/backports.sources"

if [ ! -f "$dir/debs-i386.done" ]; then
  private_apt i386 i386 "$dir/system.sources"
  download i386 wine32="$wine_version" libwine="$wine_version" wine32-preloader="$wine_version" \
    libxrender1 libxcursor1 libxi6 libxrandr2 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1
  touch "$dir/debs-i386.done"
fi
if [ ! -f "$dir/debs-qemu.done" ]; then
  private_apt qemu amd64 "$dir/backports.sources"
  mkdir -p "$dir/debs-qemu"
  (cd "$dir/debs-qemu" && APT_CONFIG="$dir/apt-qemu/apt.conf" apt-get download -q qemu-user >&2)
  touch "$dir/debs-qemu.done"
fi

root="$dir/root"
unpack i386 "$root"
# Only the emulator itself is kept: qemu-i386 is a static binary.
unpack qemu "$dir/qemu.all"
mkdir -p "$dir/bin"
mv "$dir/qemu.all/usr/bin/qemu-i386" "$dir/bin/"
rm -rf "$dir/qemu.all"
# The emulator does not redirect statx, so the guest needs a library cache of its own, or
# FreeType is not found and no text is drawn.
echo 'include /etc/ld.so.conf.d/*.conf' > "$root/etc/ld.so.conf"
ldconfig -r "$root"
# user32 loads zlib1.dll, which Debian ships beside the MinGW libraries.
cp "$root/usr/i686-w64-mingw32/lib/zlib1.dll" "$root/usr/lib/i386-linux-gnu/wine/i386-windows/"
# 64-bit helpers (wineboot, services) that a 32-bit process starts run natively.
ln -sf /usr/lib/wine/wine64 "$root/usr/lib/wine/wine64"

# The loader: Wine's i386 preloader and loader, run by the emulator. Without WINELOADERNOEXEC
# Wine tries to re-exec itself; without the preloader, start-up takes more than a minute.
# A 32-bit process starts another by executing wine-preloader beside its loader, which the kernel
# here cannot run: that name becomes a script that runs the real one under the emulator.
cat > "$root/usr/lib/wine/wine-preloader.new" <<EOF
#!/bin/sh
WINELOADERNOEXEC=1 exec "$dir/bin/qemu-i386" -L "$root" "$root/usr/lib/wine/wine-preloader.static" "\$@"
EOF
chmod +x "$root/usr/lib/wine/wine-preloader.new"
mv -f "$root/usr/lib/wine/wine-preloader.new" "$root/usr/lib/wine/wine-preloader"
cat > "$dir/bin/wine" <<EOF
#!/bin/sh
exec "$root/usr/lib/wine/wine-preloader" "$root/usr/lib/wine/wine" "\$@"
EOF
chmod +x "$dir/bin/wine"
"$dir/bin/qemu-i386" --version | head -n 1 >&2
touch "$dir/ready"
echo "$dir"
