#!/bin/bash
# The release packages:
#   1. built here and in a copy of this tree at another path (build/reproduce), they have the same
#      sums;
#   2. what a user unpacks works: the win64 zip in a folder whose path has spaces (the converter on
#      samples and the program up to its main window, under Wine), the Linux tarball's converter
#      likewise, and every archive holds what it should.
# Needs an X display (scripts/test.sh runs it inside one).
set -u
cd "$(dirname "$0")/.."
here=$PWD
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
work=$(mktemp -d)
app=""
runner="$here/build/win64/wine-run.sh"
# A Wine prefix of its own (made on first use): the Windows tests may run in the tree's meanwhile.
export WINEPREFIX="$here/build/win64/wineprefix-packages"
export TESSIVAR_WINEPREFIX="$WINEPREFIX"
end() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap end EXIT
trap 'exit 1' INT TERM

# 1. Reproducible: the copy has a path of another length and nothing built.
scripts/package.sh > "$work/package-here.log" 2>&1 || { cat "$work/package-here.log" >&2; exit 1; }
copy="$here/build/reproduce/tessivar-tree"
rm -rf "$copy"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
  tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$copy" -xf -
# Not from this tree's cache: an object compiled here would hide a path or a time that the build
# puts in it. The copy has a cache of its own, which only ever holds what was compiled in the copy's
# folder, so that a second run compiles only what changed.
(cd "$copy" && CCACHE_DIR="$here/build/reproduce/ccache" scripts/package.sh) > "$work/package-copy.log" 2>&1 ||
  { cat "$work/package-copy.log" >&2; exit 1; }
echo "built here:"; cat dist/SHA256SUMS
echo "built in $copy:"; cat "$copy/dist/SHA256SUMS"
if cmp -s dist/SHA256SUMS "$copy/dist/SHA256SUMS"; then
  ok "two builds in different folders give the same packages"
else
  fail "the packages differ between the two builds"
fi

version=$(sed -n 's/^#define TESSIVAR_VERSION "\(.*\)"$/\1/p' build/release/generated/tessivar_version.h)
IFS=. read -r major minor patch <<< "$version"
short="$major.$minor"
[ "$patch" = 0 ] || short="$short.$patch"
win64="tessivar-$version-win64"
linux="tessivar-cli-$version-linux-x86_64"
(cd dist && sha256sum --quiet -c SHA256SUMS) && ok "SHA256SUMS checks" || fail "SHA256SUMS does not check"

# 2. What each archive holds.
for arch in win32 win64; do
  zip="dist/tessivar-$version-$arch.zip"
  expected=$(printf "tessivar-$version-$arch/%s\n" LICENSE.txt README.txt tessivar-cli.exe tessivar.exe)
  [ "$(unzip -Z1 "$zip")" = "$expected" ] && ok "$arch zip lists its four files in order" ||
    fail "$arch zip holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"
done
expected=$(printf '%s\n' "$linux/" "$linux/bin/" "$linux/bin/tessivar-cli" "$linux/share/" \
  "$linux/share/man/" "$linux/share/man/man1/" "$linux/share/man/man1/tessivar-cli.1")
[ "$(tar -tzf "dist/$linux.tar.gz")" = "$expected" ] && ok "tarball lists its entries in order" ||
  fail "tarball holds: $(tar -tzf "dist/$linux.tar.gz" | tr '\n' ' ')"
owners=$(tar -tvzf "dist/$linux.tar.gz" | awk '{ print $2 }' | sort -u)
[ "$owners" = "0/0" ] && ok "tarball entries belong to root" || fail "tarball owners: $owners"

# 3. The win64 zip unpacked where Windows users put programs: a path with spaces.
dest="$work/Program Files/Tessivar $version"
mkdir -p "$dest"
unzip -q "dist/$win64.zip" -d "$dest"
dir="$dest/$win64"
for text in README.txt LICENSE.txt; do
  lines=$(wc -l < "$dir/$text")
  [ "$lines" -gt 0 ] && [ "$(grep -c $'\r$' "$dir/$text")" = "$lines" ] &&
    ok "$text ends every line with CR LF" || fail "$text has lines without CR LF"
done
grep -q "@VERSION@" "$dir/README.txt" && fail "README.txt still holds @VERSION@"
head -1 "$dir/README.txt" | grep -q "^Tessivar $version"$'\r$' && ok "README.txt names the version" ||
  fail "README.txt begins: $(head -1 "$dir/README.txt")"

for arch in win32 win64; do
  case $arch in
    win32) tools=i686-w64-mingw32 format=pei-i386 ;;
    win64) tools=x86_64-w64-mingw32 format=pei-x86-64 ;;
  esac
  unzip -q -o "dist/tessivar-$version-$arch.zip" -d "$work/$arch"
  for exe in tessivar.exe tessivar-cli.exe; do
    file="$work/$arch/tessivar-$version-$arch/$exe"
    "$tools-objdump" -f "$file" | grep -q "file format $format" || fail "$arch $exe is not $format"
    scripts/check-imports.sh "$tools-objdump" "$file" >/dev/null || fail "$arch $exe imports other DLLs"
    "$tools-objdump" -p "$file" | grep -q "Time/Date.*1970" || fail "$arch $exe has a link time stamp"
  done
  block=$("$tools-windres" -i "$work/$arch/tessivar-$version-$arch/tessivar.exe" -O rc 2>/dev/null |
          sed -n '/VERSIONINFO/,/VarFileInfo/p')
  missing=""
  for line in "FILEVERSION $major, $minor, $patch, 0" "PRODUCTVERSION $major, $minor, $patch, 0" \
              "\"FileVersion\", \"$short\"" "\"ProductVersion\", \"$short\"" \
              '"FileDescription", "Description Of Application"' '"InternalName", "Item Name"' \
              '"ProductName", "Item Name"' '"OriginalFilename", "Original File"'; do
    grep -qF "$line" <<< "$block" || missing="$missing [$line]"
  done
  [ -z "$missing" ] && ok "$arch tessivar.exe version block gives $version" ||
    fail "$arch tessivar.exe version block lacks$missing"
done

# The converters on samples: one with a known answer, one of every byte value to compare them by.
printf 'Hi\r\n' > "$dest/hi.txt"
printf '.data\r\nalign 4\r\n[rename me] \\\r\ndw "H","i",13,10,0,0\r\n.code\r\n' > "$work/hi.expected"
for i in $(seq 0 255); do printf "\\$(printf %o "$i")"; done > "$dest/all bytes.txt"

"$runner" "$dir/tessivar-cli.exe" -o "Z:$dest/hi.asm" "Z:$dest/hi.txt" 2>>"$work/wine.log" &&
  cmp -s "$dest/hi.asm" "$work/hi.expected" && ok "win64 converter from the unpacked folder" ||
  fail "win64 converter gave $(od -c "$dest/hi.asm" 2>&1 | head -3)"
"$runner" "$dir/tessivar-cli.exe" --from bytes < "$dest/all bytes.txt" > "$work/all.windows" 2>>"$work/wine.log" ||
  fail "win64 converter failed on every byte value"
got=$("$runner" "$dir/tessivar-cli.exe" --version 2>>"$work/wine.log" | tr -d '\r')
[ "$got" = "tessivar-cli $version" ] && ok "win64 converter --version" || fail "win64 --version: $got"

# The program, started from the unpacked folder, up to its main window; File > Exit ends it.
"$runner" cmd /c "exit 0" >>"$work/wine.log" 2>&1
(cd "$dir" && exec "$runner" tessivar.exe) >>"$work/wine.log" 2>&1 &
app=$!
window=""
for _ in $(seq 1 150); do
  window=$(xdotool search --onlyvisible --name '^Tessivar$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  fail "tessivar.exe from the unpacked folder showed no main window"
else
  ok "tessivar.exe from the unpacked folder shows its main window"
  xdotool windowfocus "$window" key alt+f e 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$app" 2>/dev/null; then
    fail "tessivar.exe did not end on File > Exit"
  else
    wait "$app" && ok "tessivar.exe ends with status 0 on File > Exit" || fail "tessivar.exe ended with $?"
    app=""
  fi
fi

# 4. The Linux tarball installed with README's two commands, as printed but for the version and
# the place: the /usr/local one (run as root here) into a prefix whose path has spaces and whose
# folders are there already with an owner and mode of their own, which must stay (their time
# changes as files are added to them, as for any install); the ~/.local one into a home of its
# own, whose ~/.local/bin is there already.
install_command() {  # the README line that installs the tarball into $1
  grep -F "tar -xzf tessivar-cli-VERSION-linux-x86_64.tar.gz -C $1 " README.md | sed 's/^ *//; s/^sudo //'
}
folder_state() { stat -c '%a %U:%G' "$@"; }
dest="$work/my tools"
mkdir -p "$dest/bin" "$dest/share/man"
chown root:staff "$dest/bin" "$dest/share" "$dest/share/man"
chmod 2775 "$dest/bin" "$dest/share" "$dest/share/man"
before=$(folder_state "$dest/bin" "$dest/share" "$dest/share/man")
command=$(install_command /usr/local)
[ -n "$command" ] || fail "README shows no command that installs the tarball into /usr/local"
command=${command//VERSION/$version}
(cd dist && bash -c "${command//\/usr\/local/\"$dest\"}") || fail "README's install command failed: $command"
after=$(folder_state "$dest/bin" "$dest/share" "$dest/share/man")
[ "$after" = "$before" ] && ok "README's install command leaves the folders that were there as they were" ||
  fail "README's install command changed the folders that were there: $(echo $before) became $(echo $after)"
home="$work/home of mine"
mkdir -p "$home/.local/bin"
chmod 700 "$home/.local/bin"
before=$(folder_state "$home/.local/bin")
command=$(install_command '~/.local')
[ -n "$command" ] || fail "README shows no command that installs the tarball into ~/.local"
command=${command//VERSION/$version}
(cd dist && HOME="$home" bash -c "$command") || fail "README's ~/.local command failed: $command"
[ "$(folder_state "$home/.local/bin")" = "$before" ] && [ -x "$home/.local/bin/tessivar-cli" ] &&
  [ -f "$home/.local/share/man/man1/tessivar-cli.1" ] &&
  "$home/.local/bin/tessivar-cli" --version >/dev/null && ok "README's ~/.local command installs the converter" ||
  fail "README's ~/.local command: $(folder_state "$home/.local/bin"), $(ls -R "$home/.local" | tr '\n' ' ')"
cli="$dest/bin/tessivar-cli"
"$cli" -o "$dest/hi.asm" "$work/Program Files/Tessivar $version/hi.txt" &&
  cmp -s "$dest/hi.asm" "$work/hi.expected" && ok "Linux converter from the unpacked folder" ||
  fail "Linux converter gave $(od -c "$dest/hi.asm" 2>&1 | head -3)"
"$cli" --from bytes < "$work/Program Files/Tessivar $version/all bytes.txt" > "$work/all.linux" &&
  cmp -s "$work/all.linux" "$work/all.windows" && ok "Linux and Windows converters agree on every byte" ||
  fail "Linux and Windows converters differ on every byte value"
got=$("$cli" --version)
[ "$got" = "tessivar-cli $version" ] && ok "Linux converter --version" || fail "Linux --version: $got"
ldd "$cli" | grep -q 'libasan\|libubsan' && fail "the Linux converter is built with sanitizers"
MANWIDTH=80 man -l "$dest/share/man/man1/tessivar-cli.1" 2>/dev/null | grep -q "Tessivar $version" &&
  ok "man page renders and names the version" || fail "man page does not render with the version"

[ $failures -eq 0 ] && echo "packages: all checks passed"
exit $((failures > 0))
