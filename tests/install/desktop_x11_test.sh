#!/usr/bin/env bash
# The installed program on a real X server, as a new user meets it: the staged editor started
# bare with a temporary HOME opens with its icon, has copied the sample libraries into the
# user's data folder, records through its private work folder into the user's sound library,
# opens the picture library on the user's pictures, and keeps its settings in the user's
# configuration folder at exit. Driven with
# xdotool on an Xvfb server of its own (first free display).
#   tests/install/desktop_x11_test.sh [BUILD]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
xvfb=
editor=
cleanup() {
    [ -z "$editor" ] || kill "$editor" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "desktop test: $*" >&2
    exit 1
}

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
home=$work/home
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")

touch "$work/started"
(cd "$work" && exec env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy "$stage/usr/bin/qiv-zarim-editor" \
    >"$work/log" 2>&1) &
editor=$!

# Waits up to 15 s for a window titled exactly $1 and prints its id.
window() {
    local id
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window \"$1\" (log: $(cat "$work/log"))"
}
# Waits up to 15 s until no window is titled exactly $1.
gone() {
    for _ in $(seq 150); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window \"$1\" still shown"
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

main=$(window "Qiv Zarim Editor")
icon=$(xprop -id "$main" _NET_WM_ICON)
grep -q '_NET_WM_ICON(CARDINAL) = .*Icon (128 x 128)' <<<"$icon" || fail "no window icon"
# The instance name the desktop entry's StartupWMClass names.
class=$(xprop -id "$main" WM_CLASS)
grep -q '= "qiv-zarim-editor",' <<<"$class" || fail "$class"

user=$home/data/qiv-zarim-editor
for f in pictures/boat.png pictures/flower.png sounds/bell.ogg; do
    [ -f "$user/$f" ] || fail "sample $f not copied to the user's library"
done
[ "$(stat -c %a "$home/cache/qiv-zarim-editor")" = 700 ] || fail "work folder not private"

# Palette → "Показать атрибуты" → sound "Выбрать" → "Запись": record a moment, stop, save; the
# work file goes to the private folder and the encoder writes the sound where the user chose.
# Keys go through XTEST to the focused window, as a user's would.
click "$(window "Палитра")" 94 428
attributes=$(window "Атрибуты")
click "$attributes" 496 147
sounds=$(window "sounds \(4\)")
click "$sounds" 401 486
recorder=$(window "Запись звука")
click "$recorder" 86 384
sleep 1.5
click "$recorder" 210 384
sleep 0.5
click "$recorder" 458 384
window "(Сохранить как|Save As)" >/dev/null
xdotool type --delay 20 "$user/sounds/recorded"
xdotool key Return
for _ in $(seq 100); do [ -s "$user/sounds/recorded.ogg" ] && break; sleep 0.1; done
[ -f "$home/cache/qiv-zarim-editor/temp.wav" ] || fail "no temp.wav in the private folder"
[ -s "$user/sounds/recorded.ogg" ] || fail "the recording was not saved (log: $(cat "$work/log"))"
xdotool key Escape
gone "Запись звука"
xdotool key Escape
gone "sounds \(5\)"

# Picture "Выбрать": the library shows the user's pictures and puts their thumbnails into the
# user's thumbnail cache.
click "$attributes" 496 235
window "pictures \(3\)" >/dev/null
thumb=$(printf 'file://%s' "$user/pictures/boat.png" | md5sum | cut -d' ' -f1)
for _ in $(seq 100); do [ -f "$home/cache/thumbnails/normal/$thumb.png" ] && break; sleep 0.1; done
[ -f "$home/cache/thumbnails/normal/$thumb.png" ] || fail "no thumbnail of the user's boat.png"

# A clean end writes the settings into the user's configuration folder.
kill -TERM "$editor"
wait "$editor" || true
editor=
grep -q '^SOUND_BITRATE=128k' "$home/config/qiv-zarim-editor/Qiv_Zarim_Editor.ini" ||
    fail "no settings file in the configuration folder"
[ -z "$(find "$stage" -newer "$work/started")" ] || fail "the run wrote into the staged tree"
echo "desktop test: passed"
