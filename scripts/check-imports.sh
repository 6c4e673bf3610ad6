#!/bin/sh
# Fails when a Windows exe imports a DLL that Windows does not ship itself.
objdump="$1"; exe="$2"
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|ole32|msvcrt|ntdll|uxtheme)\.dll$'
dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no import table read from $exe" >&2; exit 1; }
bad=0
for dll in $dlls; do
  if ! printf '%s\n' "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
    echo "$exe imports $dll, which Windows does not provide" >&2
    bad=1
  fi
done
echo "$exe imports: $(echo $dlls)"
exit $bad
