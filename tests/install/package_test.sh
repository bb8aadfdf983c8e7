#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in BUILD, then its file list and control fields, and
# lintian with no error.
#   tests/install/package_test.sh [BUILD]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
fail() { echo "package test: $*" >&2; exit 1; }

rm -f "$build"/qiv-zarim-editor_*.deb
log=$(cd "$build" && cpack -G DEB 2>&1) || fail "cpack failed: $log"
debs=("$build"/qiv-zarim-editor_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no qiv-zarim-editor_VERSION_amd64.deb"
deb=${debs[0]}
version=$(dpkg-deb --field "$deb" Version)
[ "$(basename "$deb")" = "qiv-zarim-editor_${version}_amd64.deb" ] || fail "file name $deb"

contents=$(dpkg-deb --contents "$deb" | awk '{print $1, $2, $NF}')
for f in ./usr/bin/qiv-zarim-editor \
    ./usr/share/qiv-zarim-editor/template/index.html \
    ./usr/share/qiv-zarim-editor/help/index.html \
    ./usr/share/qiv-zarim-editor/sample/sample.png \
    ./usr/share/qiv-zarim-editor/pictures/boat.png \
    ./usr/share/qiv-zarim-editor/sounds/bell.ogg \
    ./usr/share/applications/org.qivzarim.Editor.desktop \
    ./usr/share/metainfo/org.qivzarim.Editor.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/org.qivzarim.Editor.png \
    ./usr/share/icons/hicolor/scalable/apps/org.qivzarim.Editor.svg \
    ./usr/share/man/man1/qiv-zarim-editor.1.gz \
    ./usr/share/doc/qiv-zarim-editor/copyright; do
    grep -q " $f\$" <<<"$contents" || fail "missing $f"
done
grep -q '^-rwxr-xr-x root/root ./usr/bin/qiv-zarim-editor$' <<<"$contents" ||
    fail "the program is not an executable of root: $(grep bin/qiv <<<"$contents")"
[ -z "$(grep -v ' root/root ' <<<"$contents")" ] || fail "files not owned by root"

depends=$(dpkg-deb --field "$deb" Depends)
for d in ffmpeg vorbis-tools; do
    grep -Eq "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
# From dpkg-shlibdeps, whatever their exact package names.
for d in libqt6widgets6 libqt6multimedia6 libsdl2 libgif libturbojpeg libvips libwebp libc6; do
    grep -Eq "(^|, )$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb --field "$deb" Package)" = qiv-zarim-editor ] || fail "Package"
[ "$(dpkg-deb --field "$deb" Architecture)" = amd64 ] || fail "Architecture"
[ "$(dpkg-deb --field "$deb" Section)" = graphics ] || fail "Section"

# lintian refuses nothing as root but says so; only errors fail the test.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
if grep -q '^E: ' <<<"$report"; then fail "lintian errors:
$report"; fi
grep -E '^[WE]: ' <<<"$report" | sed 's/^/package test: lintian: /' || true
echo "package test: passed ($(basename "$deb"))"
