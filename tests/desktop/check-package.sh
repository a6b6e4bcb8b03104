#!/usr/bin/env bash
# The Debian package, in three steps that share its folder:
#   check-package.sh build BUILD_DIR PACKAGE_DIR   cpack makes the .deb from the build
#   check-package.sh contents PACKAGE_DIR          lintian, the files, the fields
#   check-package.sh run PACKAGE_DIR BUILD_DIR     the unpacked program runs (under X)
set -eu
# The description is matched in Russian too.
export LC_ALL=C.UTF-8
fail() { echo "FAIL: $*"; exit 1; }
id=example.kavro.Kavro
mode=$1

package() {
  set -- "$dir"/kavro_*.deb
  [ $# = 1 ] && [ -f "$1" ] || fail "not one package in $dir"
  deb=$1
}

case $mode in
build)
  build=$2 dir=$3
  mkdir -p "$dir"
  rm -rf "$dir/_CPack_Packages" "$dir"/kavro_*.deb
  (cd "$build" && cpack -G DEB -B "$dir") >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; fail "cpack failed"; }
  package
  echo "built $deb"
  ;;

contents)
  dir=$2
  package
  # lintian: what it says is shown; an error fails.
  rc=0
  out=$(lintian --fail-on error "$deb" 2>&1) || rc=$?
  grep -v 'running with root privileges' <<<"$out" || true
  [ $rc = 0 ] || fail "lintian reports errors"

  # Every file, with the library folder lib/ or lib/<multiarch>/.
  listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  while read -r path; do
    grep -qxE "\./$path" <<<"$listing" || fail "the package has no $path"
  done <<EOF_FILES
usr/bin/kavro
usr/lib/([a-z0-9_-]+/)?kavro/kavro-media\.so
usr/lib/([a-z0-9_-]+/)?kavro/kavro-webengine\.so
usr/share/applications/$id\.desktop
usr/share/icons/hicolor/48x48/apps/kavro\.png
usr/share/metainfo/$id\.metainfo\.xml
usr/share/man/man1/kavro\.1\.gz
usr/share/doc/kavro/copyright
usr/share/doc/kavro/changelog\.gz
EOF_FILES
  ! grep -vE '^\./(usr/(bin|lib|share)/.*|usr/)?$' <<<"$listing" || fail "files outside /usr/bin, /usr/lib and /usr/share"

  # The version: the release as the build defines it ("1.6 beta 2"), as
  # Debian orders versions ("1.6~beta2", the pre-release before 1.6).
  version=$(sed 's/ /~/; s/ //g; s/\./\\./g' <<<"${KAVRO_VERSION_TEXT:?the version of the release}")

  # Fields: each and what it must match (Perl's patterns, which know
  # Cyrillic letters in any locale). Depends: the plug-ins GStreamer
  # loads at run time, which no binary names, and the libraries dpkg-shlibdeps
  # reads from the binaries (GStreamer's from the media module, Qt
  # WebEngine's from the web module, Qt's from the program).
  depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/([^)]*)//g; s/ //g')
  while read -r field pattern; do
    value=$(if [ "$field" = Depends ]; then echo "$depends"; else dpkg-deb -f "$deb" "$field"; fi)
    grep -qP "$pattern" <<<"$value" || fail "$field does not match $pattern: $value"
  done <<EOF_FIELDS
Package       ^kavro$
Version       ^$version$
Architecture  ^$(dpkg --print-architecture)$
Section       ^sound$
Maintainer    ^[^<]+ <[^@>]+@[^>]+>$
Homepage      ^http://kavro\.example$
Description   ^[^ ].*[a-z].*\p{Cyrillic}
Description   ^ [A-Za-z ,.:()-]+$
Description   ^ [\p{Cyrillic} ,.:()-]+$
Depends       ^gstreamer1\.0-plugins-base$
Depends       ^gstreamer1\.0-plugins-good$
Depends       ^libgstreamer-plugins-base1\.0-0$
Depends       (^|\|)gstreamer1\.0-pulseaudio(\||$)
Depends       (^|\|)gstreamer1\.0-alsa(\||$)
Depends       ^libgstreamer1\.0-0$
Depends       ^libqt6webenginewidgets6$
Depends       ^libqt6widgets6$
EOF_FIELDS
  ;;

run)
  # The build tree as the program's maps show it: without links.
  dir=$2 build=$(cd "$3" && pwd -P)
  package
  # Unpacked outside the build tree, so that the program is the installed one.
  tree=$(mktemp -d)
  log=$(mktemp)
  trap '[ -z "$pid" ] || kill -KILL $pid 2>/dev/null; rm -rf "$tree" "$log"' EXIT
  pid=
  dpkg-deb -x "$deb" "$tree"
  web="$tree/usr/lib/*/kavro/kavro-webengine.so $tree/usr/lib/kavro/kavro-webengine.so"

  # Starts the unpacked program and waits for its window, mapped at its size.
  start() {
    "$tree/usr/bin/kavro" 2>"$log" &
    pid=$!
    wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kavro$' | head -n1) || true
    [ -n "$wid" ] || fail "no window named Kavro mapped"
    geometry=$(xwininfo -id "$wid" | sed -n 's/^ *\(Width\|Height\|Map State\): //p' | paste -sd' ')
    [ "$geometry" = "640 70 IsViewable" ] || fail "the window is $geometry, not 640 70 IsViewable"
  }
  # Waits until the program has tried the web module (it does once its window
  # is painted: loaded, or a warning that it could not be), then prints the
  # program's own files it has loaded.
  loaded() {
    for _ in $(seq 300); do
      grep -q 'kavro-webengine\.so$' "/proc/$pid/maps" && break
      grep -q 'kavro-webengine\.so' "$log" && break
      sleep 0.1
    done
    grep -o '/.*kavro[^/]*$' "/proc/$pid/maps" | sort -u
  }
  # Closes the window as the window manager's close does; the program ends with 0.
  close() {
    wmctrl -i -c "$wid"
    timeout 30 tail --pid=$pid -f /dev/null || fail "the program did not end when its window closed"
    rc=0
    wait $pid || rc=$?
    pid=
    [ $rc = 0 ] || { cat "$log"; fail "the program ended with $rc"; }
  }

  # The whole tree: the web module comes from it, nothing from the build tree.
  start
  files=$(loaded)
  echo "$files"
  grep -qx "$tree/usr/lib/\([a-z0-9_-]*/\)\?kavro/kavro-webengine\.so" <<<"$files" \
    || { cat "$log"; fail "the web module was not loaded from the unpacked tree"; }
  ! grep -F "$build/" <<<"$files" || fail "files loaded from the build tree"
  close

  # The tree without its web module: the build tree's is not taken instead.
  # (The program shows an error box then, which holds the close back: the
  # program is killed here, not closed.)
  rm -f $web
  "$tree/usr/bin/kavro" 2>"$log" &
  pid=$!
  files=$(loaded)
  ! grep -F "$build/" <<<"$files" || fail "the missing web module was taken from the build tree"
  grep -q 'kavro-webengine\.so' "$log" || fail "no warning that the web module is missing"
  kill -KILL $pid
  wait $pid 2>/dev/null || true
  pid=
  ;;

*)
  fail "unknown step $mode"
  ;;
esac
echo "1 passed, 0 failed"
