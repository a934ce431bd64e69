#!/usr/bin/env bash
# Opens a PDF the ways a desktop user does, on a virtual X display (Xvfb)
# where the build's desktop entry is the default application for PDFs, in a
# home, XDG_DATA_HOME and XDG_CONFIG_HOME of its own: first `gio open FILE`,
# as GTK programs open a file, then the entry "Orvessa" of the file
# manager pcmanfm's context menu. Each time the window must have been
# started with the file and must have scanned it: its "Limpiar PDF" is
# clicked once it is enabled, and the copy must come out without a symbol.
# Leaves its screenshots in build/open_with/; --screenshots puts them in
# docs/ too (pcmanfm's menu, and the window it opened beside it).
#
# As root, the home is /home/ana in a mount namespace of its own, so the
# file manager shows a user's path; and the tools it lacks are installed.
#   ORVESSA_OPEN_BUILD   the build folder whose orvessa is opened (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

say() { printf 'open_with: %s\n' "$*" >&2; }
fail() {
    say "FAIL: $*"
    exit 1
}

if [ "${1:-}" = --session ]; then
    # On the X display: $2 the home, $3 where the screenshots go, $4 orvessa-cli.
    home=$2
    shots=$3
    cli=$4
    wait_window() {  # the window of a new orvessa process, started by $1
        local wid=""
        for _ in $(seq 150); do
            wid=$(xdotool search --onlyvisible --name '^Orvessa$' 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
            sleep 0.2
        done
        [ -n "$wid" ] || fail "$1 started no Orvessa window"
        echo "$wid"
    }
    # Light appearance (no portal here): the clean button's fill once enabled.
    enabled=3B8ED0
    scanned() {  # waits until the window's "Limpiar PDF" is enabled
        local X Y WINDOW WIDTH HEIGHT SCREEN pixel=""
        eval "$(xdotool getwindowgeometry --shell "$1")"
        for _ in $(seq 150); do
            pixel=$(import -window root -crop "1x1+$((X + 330))+$((Y + 604))" -depth 8 txt:- 2>/dev/null |
                grep -o '#[0-9A-F]\{6\}' | head -n 1)
            [ "$pixel" = "#$enabled" ] && return 0
            sleep 0.2
        done
        import -window root "$shots/failed.png"
        fail "the window opened by $2 never finished a scan with symbols"
    }
    cleaned() {  # clicks "Limpiar PDF" and checks the copy
        local wid=$1 doc=$2 how=$3
        local pid
        pid=$(xdotool getwindowpid "$wid")
        tr '\0' ' ' </proc/"$pid"/cmdline | grep -qF " $doc" || fail "$how started orvessa without the file: $(tr '\0' ' ' </proc/"$pid"/cmdline)"
        xdotool mousemove --window "$wid" 330 604 click 1
        for _ in $(seq 150); do
            [ -s "${doc%.pdf}_clean.pdf" ] && break
            sleep 0.2
        done
        [ -s "${doc%.pdf}_clean.pdf" ] || fail "the window opened by $how wrote no clean copy"
        # Let the window close its copy before the check reads it.
        sleep 0.5
        "$cli" scan "${doc%.pdf}_clean.pdf" >/dev/null || fail "the copy cleaned after $how still has symbols"
        kill "$pid"
        say "$how: orvessa ${doc##*/} scanned and cleaned"
    }

    docs="$home/Documentos"
    cd "$docs"
    gio open informe-trimestral.pdf
    wid=$(wait_window "gio open")
    scanned "$wid" "gio open"
    import -window root -crop 560x680+0+0 "$shots/gio-open.png"
    cleaned "$wid" "$docs/informe-trimestral.pdf" "gio open"

    # A folder with one file, whose icon is the first.
    docs="$home/Descargas"
    pcmanfm "$docs" >"$shots/pcmanfm.log" 2>&1 &
    fm=""
    for _ in $(seq 150); do
        fm=$(xdotool search --onlyvisible --class pcmanfm 2>/dev/null | tail -n 1) && [ -n "$fm" ] && break
        sleep 0.2
    done
    [ -n "$fm" ] || fail "pcmanfm did not open"
    xdotool windowmove "$fm" 580 0
    sleep 2
    xdotool mousemove 787 100 click 3
    sleep 1
    import -window root -crop 640x400+580+0 "$shots/open-with-menu.png"
    # "Orvessa", the menu's first application: the default one for PDFs.
    xdotool mousemove 841 146 click 1
    wid=$(wait_window "pcmanfm's menu")
    scanned "$wid" "pcmanfm's menu"
    import -window root -crop 1220x680+0+0 "$shots/open-with-window.png"
    cleaned "$wid" "$docs/contrato.pdf" "pcmanfm's menu"
    exit 0
fi

build=$(cd "${ORVESSA_OPEN_BUILD:-build}" && pwd)
app="$build/ui/orvessa"
cli="$build/cli/orvessa-cli"
[ -x "$app" ] && [ -x "$cli" ] || fail "build $build first (no $app or $cli)"
copy_docs=false
[ "${1:-}" = --screenshots ] && copy_docs=true

tools=(xvfb-run:xvfb xdotool:xdotool import:imagemagick pcmanfm:pcmanfm gio:libglib2.0-bin
    dbus-run-session:dbus-daemon xdg-mime:xdg-utils update-desktop-database:desktop-file-utils)
missing=()
for t in "${tools[@]}"; do
    command -v "${t%%:*}" >/dev/null || missing+=("${t#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || fail "missing ${missing[*]}; run this as root (or with sudo)"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
locale -a | grep -qi '^es_ES.utf-\?8$' || say "no es_ES.UTF-8 locale: pcmanfm speaks English"

if [ "$(id -u)" -eq 0 ] && [ -z "${ORVESSA_OPEN_INNER:-}" ]; then
    # /home/ana on a tmpfs that only this mount namespace sees.
    ORVESSA_OPEN_INNER=1 unshare --mount --propagation private -- bash -c '
        mount -t tmpfs -o mode=0755 orvessa-open /home && mkdir -p /home/ana && exec bash "$0" "$@"' \
        "$repo/scripts/open_with.sh" "$@"
    exit
fi

shots="$build/open_with"
rm -rf "$shots"
mkdir -p "$shots"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvessa-open.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

run() {  # the rest, with the home in $1
    local home=$1
    export HOME=$home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
    export XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/run LANG=es_ES.UTF-8
    unset XDG_DATA_DIRS XDG_CONFIG_DIRS DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
    mkdir -p "$home/Documentos" "$home/Descargas" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    cp tests/package/fixture.pdf "$home/Documentos/informe-trimestral.pdf"
    cp tests/package/fixture.pdf "$home/Descargas/contrato.pdf"
    # The entry as installed, but starting this build's program.
    sed -e "s|^Exec=orvessa |Exec=$app |" -e "s|^Icon=orvessa$|Icon=$repo/ui/data/orvessa.png|" \
        ui/data/io.github.orvessa.Orvessa.desktop >"$XDG_DATA_HOME/applications/io.github.orvessa.Orvessa.desktop"
    update-desktop-database "$XDG_DATA_HOME/applications"
    xdg-mime default io.github.orvessa.Orvessa.desktop application/pdf
    [ "$(xdg-mime query default application/pdf)" = io.github.orvessa.Orvessa.desktop ] ||
        fail "the entry is not the default for PDFs"
    timeout 300 dbus-run-session -- xvfb-run -a -s "-screen 0 1220x700x24" \
        bash "$repo/scripts/open_with.sh" --session "$home" "$shots" "$cli"
}

if [ -n "${ORVESSA_OPEN_INNER:-}" ]; then
    run /home/ana
else
    run "$scratch/home"
fi
if $copy_docs; then
    cp "$shots/open-with-menu.png" docs/screenshot-open-with-menu.png
    cp "$shots/open-with-window.png" docs/screenshot-open-with-window.png
fi
say "passed"
