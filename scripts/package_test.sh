#!/usr/bin/env bash
# Builds the Debian package and checks it as a user gets it. On the host:
# lintian finds no error or warning and the manual pages render without a
# warning. Then apt-get installs it, with what it depends on and without
# recommends, into a minimal Debian of the host's release that debootstrap
# makes from the mirror of the system's apt sources, on a tmpfs that is
# unmounted at the end. There orvessa-cli prints the package's version and
# scans and cleans a fixture exactly as the build tree's does, the window
# starts on Qt's offscreen platform, the data the programs read is in place,
# the desktop entry and the AppStream metadata validate, and the entry is
# the default application for PDFs.
#
# Needs root and the network. scripts/test.sh runs it under CI.
#   ORVESSA_PACKAGE_BUILD   the build folder to package (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

say() { printf 'package_test: %s\n' "$*" >&2; }
fail() {
    say "FAIL: $*"
    exit 1
}
[ "$(id -u)" -eq 0 ] || { say "needs root (debootstrap, mount, unshare)"; exit 1; }

started=$SECONDS
step=$SECONDS
timings=""
took() {
    timings+="${timings:+, }$1 $((SECONDS - step)) s"
    step=$SECONDS
}

build=${ORVESSA_PACKAGE_BUILD:-build}
bash scripts/deps.sh

# Everything this test makes lives on a tmpfs, so unmounting it (with
# whatever debootstrap may have left mounted inside) removes it all.
work=$(mktemp -d "${TMPDIR:-/tmp}/orvessa-package.XXXXXX")
cleanup() {
    if mountpoint -q "$work"; then
        umount -R "$work" 2>/dev/null || umount -R -l "$work"
    fi
    rmdir "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mount -t tmpfs -o size=3G,mode=0755 orvessa-package "$work"
log="$work/log"

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
build=$(cd "$build" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# The version the recipe pins; the binary names MuPDF's own, without Debian's suffix.
mupdf_version=$(sed -n 's/^set(ORVESSA_MUPDF_VERSION "\([^"]*\)")$/\1/p' cmake/MuPDF.cmake)
mupdf_version=${mupdf_version%%+*}
[ -n "$mupdf_version" ] || fail "no MuPDF version in cmake/MuPDF.cmake"
deb="$build/orvessa_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
cmake --build "$build" -j"$(nproc)" --target package >"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "package build"; }
[ -f "$deb" ] || fail "no $deb"
took build

# lintian warns when it runs as root; that line is not about the package.
# It leaves files behind in TMPDIR, so it gets one that goes with the rest.
mkdir "$work/tmp"
if ! TMPDIR="$work/tmp" lintian --fail-on error,warning "$deb" >"$log" 2>&1; then
    grep -v 'root privileges' "$log" >&2
    fail lintian
fi
took lintian

# The mirror that the system already uses (the first that is not a security one).
mirror=""
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    mirror=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")
    [ -n "$mirror" ] && break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
    mirror=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\// && $i !~ /security/) { print $i; exit } }' \
        /etc/apt/sources.list)
fi
[ -n "$mirror" ] || fail "no Debian mirror in the system's apt sources"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

root="$work/root"

say "debootstrap $suite (minbase) from $mirror"
debootstrap --variant=minbase --components=main "$suite" "$root" "$mirror" >"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; fail debootstrap; }
took debootstrap

# A command in the throwaway system, with its own /proc and a clean environment.
in_root() {
    unshare --mount --pid --fork --mount-proc --root="$root" \
        /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

cp "$deb" tests/package/fixture.pdf "$root/tmp/"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "/tmp/${deb##*/}" desktop-file-utils appstream >"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; fail "apt-get install"; }
took install

files=$(in_root dpkg -L orvessa)
for f in /usr/bin/orvessa /usr/bin/orvessa-cli \
    /usr/share/applications/io.github.orvessa.Orvessa.desktop \
    /usr/share/metainfo/io.github.orvessa.Orvessa.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/orvessa.svg /usr/share/icons/hicolor/256x256/apps/orvessa.png \
    /usr/share/man/man1/orvessa.1.gz /usr/share/man/man1/orvessa-cli.1.gz \
    /usr/share/doc/orvessa/copyright /usr/share/doc/orvessa/changelog.gz; do
    grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
for page in "$root"/usr/share/man/man1/orvessa*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "${page##*/}: $warnings"
    lexgrog "$page" >/dev/null || fail "${page##*/}: no whatis entry"
done

got=$(in_root orvessa-cli --version)
[ "$got" = "orvessa-cli $version (MuPDF $mupdf_version)" ] || fail "--version printed: $got"

# The installed program must see the fixture exactly as the build tree's does.
rc=0
scan=$(in_root sh -c 'cd /tmp && orvessa-cli scan --json fixture.pdf') || rc=$?
want=$(cd tests/package && "$build/cli/orvessa-cli" scan --json fixture.pdf) || true
[ "$rc" -eq 1 ] || fail "scan exited $rc: $scan"
[[ "$scan" == *'"count":2,'* ]] || fail "scan found other than the fixture's two symbols: $scan"
[ "$scan" = "$want" ] || fail "installed scan: $scan; built scan: $want"
rc=0
clean=$(in_root sh -c 'cd /tmp && orvessa-cli clean --json fixture.pdf && orvessa-cli scan fixture_clean.pdf') || rc=$?
[ "$rc" -eq 0 ] || fail "clean, or the scan of its copy, exited $rc: $clean"
[[ "$clean" == *'"removed":2,"remaining":0,'* ]] || fail "clean: $clean"

# The window keeps running until timeout stops it (124): every library and
# Qt plugin it needs was installed.
rc=0
out=$(in_root sh -c 'mkdir -m 700 /tmp/run && XDG_RUNTIME_DIR=/tmp/run QT_QPA_PLATFORM=offscreen timeout 3 orvessa' 2>&1) ||
    rc=$?
[ "$rc" -eq 124 ] || fail "the window exited $rc before its time: $out"

# Opened with a file, as "orvessa FILE" and a file manager's "Abrir con" start it.
rc=0
out=$(in_root sh -c 'mkdir -p -m 700 /tmp/run && XDG_RUNTIME_DIR=/tmp/run QT_QPA_PLATFORM=offscreen timeout 3 orvessa /tmp/fixture.pdf' 2>&1) ||
    rc=$?
[ "$rc" -eq 124 ] || fail "the window with a file exited $rc before its time: $out"

in_root sh -c 'test -f /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf &&
    test -f /usr/share/qt6/translations/qtbase_es.qm && command -v xdg-open >/dev/null' ||
    fail "the emoji font, Qt's Spanish translation or xdg-open is missing"

in_root desktop-file-validate /usr/share/applications/io.github.orvessa.Orvessa.desktop ||
    fail desktop-file-validate
# The only PDF application of this system, so the one PDFs open with.
default=$(in_root xdg-mime query default application/pdf)
[ "$default" = io.github.orvessa.Orvessa.desktop ] || fail "xdg-mime's default for application/pdf: '$default'"
in_root appstreamcli validate --no-net /usr/share/metainfo/io.github.orvessa.Orvessa.metainfo.xml >"$log" 2>&1 ||
    { cat "$log" >&2; fail "appstreamcli validate"; }
# The tree check also finds the desktop entry that the metainfo launches.
in_root appstreamcli validate-tree --no-net / >"$log" 2>&1 || { cat "$log" >&2; fail "appstreamcli validate-tree"; }
took checks

say "passed in $((SECONDS - started)) s ($timings)"
