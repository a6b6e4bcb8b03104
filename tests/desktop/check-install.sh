#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there: every
# file in its place and of its kind, the menu entry and the software centre
# metadata valid and naming each other, the manual page naming every file.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*"; exit 1; }
id=example.kavro.Kavro

# Each file: its path under the prefix (lib*/ is lib/ or lib/<multiarch>/, as
# GNUInstallDirs chose) and the bytes it starts with, in hex.
installed=()
while read -r pattern magic; do
  set -- $prefix/$pattern
  [ $# = 1 ] && [ -f "$1" ] || fail "not one file installed as $pattern"
  start=$(head -c $((${#magic} / 2)) "$1" | od -An -tx1 | tr -d ' \n')
  [ "$start" = "$magic" ] || fail "$pattern starts with $start, not $magic"
  installed+=("${1#$prefix/}")
done <<EOF_FILES
bin/kavro                                      7f454c46
lib*/kavro/kavro-media.so                      7f454c46
lib*/kavro/kavro-webengine.so                  7f454c46
share/applications/$id.desktop                 5b4465736b746f7020456e7472795d
share/icons/hicolor/48x48/apps/kavro.png       89504e470d0a1a0a
share/metainfo/$id.metainfo.xml                3c3f786d6c20
share/man/man1/kavro.1.gz                      1f8b08
share/doc/kavro/copyright                      466f726d61743a
share/doc/kavro/changelog.gz                   1f8b08
EOF_FILES
[ -x "$prefix/bin/kavro" ] || fail "the program is not executable"
extra=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${installed[@]}" | sort))
[ -z "$extra" ] || fail "files installed that nothing checks: $extra"

# The menu entry: valid without a hint, named, in the player's categories,
# with Russian texts.
entry="$prefix/share/applications/$id.desktop"
out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "the menu entry does not validate: $out"
grep -qx 'Name=Kavro' "$entry" || fail "the entry is not named Kavro"
grep -qx 'Categories=AudioVideo;Player;' "$entry" || fail "wrong categories"
grep -q '^GenericName\[ru\]=' "$entry" && grep -q '^Comment\[ru\]=' "$entry" || fail "no Russian name or comment"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the entry's icon $icon is not in the hicolor theme"

# The metadata: no error or warning (the validator's infos on the made-up
# top-level domain and the plain-http site are let through), its id the
# entry's name, the entry its launchable.
meta="$prefix/share/metainfo/$id.metainfo.xml"
out=$(appstreamcli validate --no-net "$meta" 2>&1) || fail "the metadata does not validate: $out"
! grep -E '^[EW]:' <<<"$out" || fail "the metadata has errors or warnings"
field() { sed -n "s|^ *<$1>\(.*\)</$2>\$|\1|p" "$meta"; }
[ "$(field id id)" = "$id" ] || fail "the metadata's id is not $id"
[ "$(field 'launchable type="desktop-id"' launchable)" = "$id.desktop" ] || fail "the metadata does not launch $id.desktop"
[ "$(field 'category' category | paste -sd";" -)" = "$(sed -n 's/^Categories=\(.*\);$/\1/p' "$entry")" ] \
  || fail "the metadata's categories are not the entry's"

# One release everywhere: the metadata's newest release is the one the
# manual page's heading names ("1.6 beta 2" there, "1.6~beta2" here), of the
# same date.
release=$(sed -n 's|^ *<release version="\([^"]*\)" date="\([^"]*\)".*|\1 \2|p' "$meta" | head -n1)
heading=$(zcat "$prefix/share/man/man1/kavro.1.gz" | sed -n 's|^\.TH KAVRO 1 "\([^"]*\)" "Kavro \([^"]*\)".*|\2~\1|p')
[ -n "$release" ] && [ -n "$heading" ] || fail "no release in the metadata ($release) or no version in the manual page ($heading)"
[ "$(sed 's/ /~/; s/ //g; s/~\([^~]*\)$/ \1/' <<<"$heading")" = "$release" ] \
  || fail "the manual page's release ($heading) is not the metadata's ($release)"

# The manual page: formats without a warning and names every file the
# install puts in place, besides the package's own documents.
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/kavro.1.gz" 2>&1 >/dev/null) \
  && [ -z "$out" ] || fail "the manual page has faults: $out"
page=$(zcat "$prefix/share/man/man1/kavro.1.gz" | sed 's/\\-/-/g')
for f in "${installed[@]}"; do
  case $f in share/doc/*) continue ;; esac
  grep -qF "$(basename "$f")" <<<"$page" || fail "the manual page does not name $f"
done
# The installed program and modules hold no path of the build tree (only the
# programs that run from there do): stripped of the debugging sections, which
# name the sources' folders, none of them holds the build tree's path.
build_path=$(cd "$build" && pwd -P)
stripped=$prefix/stripped
for f in bin/kavro lib*/kavro/kavro-media.so lib*/kavro/kavro-webengine.so; do
  set -- $prefix/$f
  strip -o "$stripped" "$1"
  ! grep -qF "$build_path" "$stripped" || fail "$f holds the build tree's path $build_path"
done
rm -f "$stripped"
echo "1 passed, 0 failed"
