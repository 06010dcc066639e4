#!/usr/bin/env bash
# Installs the build into a temporary root, runs the installed program on an
# installed sample board, renders the manual page and builds the package.
# Arguments: the build folder, the project's version.
set -euo pipefail
build=$1
version=$2
root=$(mktemp -d "${TMPDIR:-/tmp}/ethburn-install.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root/dest" cmake --install "$build" --prefix /usr >/dev/null
prefix=$root/dest/usr
for exe in ethburn f1burn f10burn g1burn p1burn ethburn-line; do
  [ -x "$prefix/bin/$exe" ] || fail "bin/$exe not installed"
done
[ "$(readlink "$prefix/share/man/man1/f1burn.1")" = ethburn.1 ] || fail "f1burn.1 is not a link to ethburn.1"
for exe in f1burn ethburn-line; do
  [ "$(readlink "$prefix/share/bash-completion/completions/$exe")" = ethburn ] || fail "no bash completion for $exe"
done
[ "$(readlink "$prefix/share/man/man1/ethburn-line.1")" = ethburn.1 ] || fail "ethburn-line.1 is not a link to ethburn.1"
"$prefix/bin/ethburn-line" --help </dev/null | grep -q -- '--shift-start HH:MM' || fail "installed ethburn-line --help"
"$prefix/bin/ethburn" --help </dev/null | grep -q -- '--programmer sim:FILE' || fail "installed ethburn --help"
banner=$("$prefix/bin/ethburn" </dev/null || true)
echo "$banner" | grep -q "Version : $version " || fail "the banner does not print $version"

# One step of serial production on an installed sample board.
work=$root/work
mkdir "$work"
cp "$prefix/share/ethburn/examples/f3/"* "$work/"
before=$(grep '^NODEID' "$work/F3.cfg")
(cd "$work" && "$prefix/bin/f1burn" --programmer sim:board.json /eeprom /w </dev/null >out.txt) || fail "installed f1burn /eeprom /w"
after=$(grep '^NODEID' "$work/F3.cfg")
[ "$before" != "$after" ] || fail "F3.cfg did not advance"
[ -s "$work/eeprom.bin" ] || fail "no EEPROM image saved"

# The manual page names the files where this install put them.
grep -q "cp /usr/share/ethburn/examples/f3/" "$prefix/share/man/man1/ethburn.1" || fail "the manual page does not name /usr/share/ethburn/examples"
DESTDIR="$root/other" cmake --install "$build" --prefix /opt/eb >/dev/null
grep -q "cp /opt/eb/share/ethburn/examples/f3/" "$root/other/opt/eb/share/man/man1/ethburn.1" || fail "the manual page does not follow the install prefix"

if command -v man >/dev/null 2>&1; then
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/ethburn.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page warnings: $warnings"
  page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/ethburn.1" 2>/dev/null)
  grep -q 'EXIT STATUS' <<<"$page" || fail "man page does not render"
  # It describes every option of the command line and every platform option
  # that --help lists.
  table=$(dirname "$0")/../../src/app/cmdline.cpp
  options=$(sed -n 's/^ *{"\(\/[^"]*\)", *k[A-Za-z]*Slot,.*/\1/p' "$table")
  [ -n "$options" ] || fail "no options read from $table"
  options="$options $("$prefix/bin/ethburn" --help </dev/null | sed -n 's/^  \(--[a-z-]*\).*/\1/p')"
  source_text=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$prefix/share/man/man1/ethburn.1")
  for o in $options; do
    grep -qiwF -- "$o" <<<"$source_text" || fail "the manual page does not describe $o"
  done
fi

if command -v cpack >/dev/null 2>&1 && command -v dpkg-shlibdeps >/dev/null 2>&1; then
  (cd "$build" && cpack --config CPackConfig.cmake -B "$root/pkg" >/dev/null) || fail "cpack"
  deb=$(ls "$root/pkg"/*.deb)
  info=$(dpkg-deb --info "$deb")
  echo "$info" | grep -q "Version: $version" || fail "package version"
  depends=$(echo "$info" | sed -n 's/^ Depends: //p')
  # The package that holds each library the executable links is a dependency
  # (the libraries those load come with their own packages' dependencies).
  for exe in ethburn ethburn-line; do
    needed=$(objdump -p "$prefix/bin/$exe" | awk '$1 == "NEEDED" {print $2}')
    for path in $(ldd "$prefix/bin/$exe" | awk -v needed="$needed" \
        'BEGIN {n = split(needed, l, "\n"); for (i = 1; i <= n; i++) want[l[i]] = 1} $3 ~ /^\// && ($1 in want) {print $3}'); do
      owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null || true)
      owner=${owner%%:*}
      [ -n "$owner" ] || continue
      echo "$depends" | grep -qw -- "$owner" || fail "$path ($owner) is linked by $exe but not a dependency: $depends"
    done
  done
  # Whole into a variable: grep -q on a pipe would stop the writer early,
  # which pipefail counts as a failure.
  packaged_page=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/ethburn.1)
  grep -q "cp /usr/share/ethburn/examples/f3/" <<<"$packaged_page" ||
    fail "the package's manual page does not name /usr/share/ethburn/examples"
  contents=$(dpkg-deb --contents "$deb")
  for f in ./usr/bin/ethburn ./usr/bin/p1burn ./usr/bin/ethburn-line ./usr/share/man/man1/ethburn.1 ./usr/share/ethburn/examples/f3/board.json; do
    echo "$contents" | grep -q " $f" || fail "$f not in the package"
  done
fi
echo "install: 1 passed, 0 failed"
