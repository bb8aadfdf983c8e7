#!/usr/bin/env bash
# The installed layout: `cmake --install` of BUILD into a temporary DESTDIR, the desktop files
# checked with their validators, then the staged program publishing a copy of the sample
# project for a user whose HOME and XDG folders are temporary. It must read the staged
# templates, write nothing into the staged tree and nothing outside the user's folders and the
# project's own folder.
#   tests/install/install_test.sh [BUILD]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr
app_id=org.qivzarim.Editor

expected=(
    bin/qiv-zarim-editor
    share/qiv-zarim-editor/template/index.html
    share/qiv-zarim-editor/template/index.js
    share/qiv-zarim-editor/template/qiv_zarim.css
    share/qiv-zarim-editor/help/index.html
    share/qiv-zarim-editor/sample/sample.png
    share/qiv-zarim-editor/sample/sample.map
    share/qiv-zarim-editor/sample/sample.zarm
    share/qiv-zarim-editor/pictures/boat.png
    share/qiv-zarim-editor/sounds/bell.ogg
    share/applications/$app_id.desktop
    share/metainfo/$app_id.metainfo.xml
    share/icons/hicolor/scalable/apps/$app_id.svg
    share/man/man1/qiv-zarim-editor.1.gz
    share/doc/qiv-zarim-editor/copyright
    share/doc/qiv-zarim-editor/changelog.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for f in "${expected[@]}"; do
    [ -f "$usr/$f" ] || fail "missing $f"
done
[ -x "$usr/bin/qiv-zarim-editor" ] || fail "the program is not executable"
for size in 16 32 48 64 128 256; do
    kind=$(file "$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
    grep -q "$size x $size" <<<"$kind" || fail "icon ${size}x${size} has another size: $kind"
done

# Validators: no error and no warning (desktop-file-validate's hints are allowed).
out=$(desktop-file-validate "$usr/share/applications/$app_id.desktop" 2>&1) ||
    fail "desktop-file-validate: $out"
[ -z "$(grep -v ': hint: ' <<<"$out")" ] || fail "desktop-file-validate: $out"
grep -qx 'Exec=qiv-zarim-editor %f' "$usr/share/applications/$app_id.desktop" ||
    fail "desktop entry: Exec"
grep -qx 'MimeType=image/jpeg;image/png;image/gif;' "$usr/share/applications/$app_id.desktop" ||
    fail "desktop entry: MimeType"
out=$(appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
if grep -Eq '^[EW]: ' <<<"$out"; then fail "appstreamcli validate: $out"; fi
out=$(appstreamcli validate-tree --no-net "$usr" 2>&1) || fail "appstreamcli validate-tree: $out"
if grep -Eq '^[EW]: ' <<<"$out"; then fail "appstreamcli validate-tree: $out"; fi

# The staged program publishes for a user of its own. A mark in the staged page template shows
# that the staged templates are the ones read.
echo '<!-- staged template -->' >>"$usr/share/qiv-zarim-editor/template/index.html"
snapshot() { (cd "$1" && find . -printf '%p %s %T@ %m\n' | sort); }
before=$(snapshot "$stage")
mkdir -p "$work/home" "$work/project"
cp "$usr/share/qiv-zarim-editor/sample/"* "$work/project/"
chmod u+w "$work/project/"*
(cd "$work/project" && env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
    QT_QPA_PLATFORM=offscreen "$usr/bin/qiv-zarim-editor" --publish "$work/project/sample.png" \
    >"$work/out" 2>"$work/err") || fail "--publish failed: $(cat "$work/err")"
[ "$(cat "$work/out")" = "Данные сохранены!" ] || fail "--publish said: $(cat "$work/out" "$work/err")"
grep -q 'staged template' "$work/project/sample.html" || fail "the staged template was not used"
for f in zarm_sample.js qiv_zarim.css; do
    [ -f "$work/project/$f" ] || fail "not published: $f"
done
[ "$before" = "$(snapshot "$stage")" ] || fail "publishing changed the staged tree"
# Publishing reads the settings file and never writes it; the user's folders get nothing else.
written=$(find "$work/home" -type f)
[ -z "$written" ] || fail "files written in the home folder: $written"
echo "install test: passed"
