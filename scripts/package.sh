#!/bin/sh
# Installs what is missing, builds the shipped programs and writes the release packages to dist/:
#   tessivar-VERSION-win32.zip, tessivar-VERSION-win64.zip   the program and the converter for Windows
#   tessivar-cli-VERSION-linux-x86_64.tar.gz                 the optimised converter and its man page
#   SHA256SUMS                                                the sums of the three
# One commit gives the same bytes wherever it is built: entries are sorted, owned by root, with
# fixed permissions and the commit's time (SOURCE_DATE_EPOCH, when set, gives that time instead).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/build-cache.sh
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}
if [ -z "$epoch" ]; then
  echo "package.sh: no commit to take the time from; set SOURCE_DATE_EPOCH" >&2
  exit 2
fi

jobs=$(nproc)
for preset in win32 win64 release; do
  cmake --preset "$preset" >/dev/null
done
cmake --build --preset win32 -j "$jobs" --target tessivar tessivar-cli
cmake --build --preset win64 -j "$jobs" --target tessivar tessivar-cli
cmake --build --preset release -j "$jobs" --target tessivar-cli
version=$(sed -n 's/^#define TESSIVAR_VERSION "\(.*\)"$/\1/p' build/release/generated/tessivar_version.h)

stage="$PWD/build/package"
rm -rf "$stage"
mkdir -p "$stage" dist
export TZ=UTC

# Windows users read text files in Notepad: CR LF line ends.
crlf() { sed 's/$/\r/' "$1"; }

windows_zip() {
  name="tessivar-$version-$1"
  mkdir "$stage/$name"
  cp "build/$1/tessivar.exe" "build/$1/tessivar-cli.exe" "$stage/$name/"
  sed "s/@VERSION@/$version/g" docs/README-windows.txt > "$stage/README.in"
  crlf "$stage/README.in" > "$stage/$name/README.txt"
  crlf LICENSE > "$stage/$name/LICENSE.txt"
  chmod 0755 "$stage/$name"/*.exe
  chmod 0644 "$stage/$name"/*.txt
  touch -d "@$epoch" "$stage/$name"/*
  rm -f "dist/$name.zip"
  # -X leaves out owners and extra time fields, -D directory entries; times are UTC (TZ above).
  (cd "$stage" && find "$name" -type f | LC_ALL=C sort | zip -q -X -D -9 -@ "../../dist/$name.zip")
}

linux_tarball() {
  name="tessivar-cli-$version-linux-x86_64"
  cmake --install build/release --prefix "$stage/$name" --strip >/dev/null
  rm -f "dist/$name.tar.gz"
  tar -C "$stage" --sort=name --format=gnu --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
      --mode='u=rwX,go=rX' -cf - "$name" | gzip -9 -n > "dist/$name.tar.gz"
}

windows_zip win32
windows_zip win64
linux_tarball
(cd dist && sha256sum "tessivar-$version-win32.zip" "tessivar-$version-win64.zip" \
                      "tessivar-cli-$version-linux-x86_64.tar.gz" > SHA256SUMS)
cat dist/SHA256SUMS
