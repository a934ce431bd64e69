#!/usr/bin/env bash
# Builds the MuPDF that Orvessa links, once, and prints the folder it lives
# in. The source is Debian 13's package of MuPDF 1.25.1, fetched by apt through
# a sources list of our own (the system's apt configuration is not touched),
# checked against cmake/mupdf.sha256, patched with Debian's patches and ours
# (cmake/mupdf-patches) and built with only Debian 12 packages.
# The result is cached outside any build folder; a second run costs nothing.
#
#   ORVESSA_CACHE   where the cache lives (default: ~/.cache/orvessa)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
version=1.25.1+ds1-6+deb13u1
suite=trixie
sums="$here/cmake/mupdf.sha256"
cache=${ORVESSA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvessa}
patches="$here/cmake/mupdf-patches"
# Each recipe (this script, the checksums, our patches) has a build of its
# own, so that checkouts of different recipes never replace each other's.
# cmake/MuPDF.cmake computes the same name.
recipe=$(for f in "$here/scripts/mupdf.sh" "$sums" "$patches"/*.patch; do
    printf '%s %s\n' "$(sha256sum <"$f" | cut -d' ' -f1)" "$(basename "$f")"
done | sha256sum | cut -c1-16)
prefix="$cache/mupdf-$version-$recipe"

say() { printf 'mupdf.sh: %s\n' "$*" >&2; }

[ -f "$prefix/recipe" ] && [ "$(cat "$prefix/recipe")" = "$recipe" ] && { echo "$prefix"; exit 0; }

mkdir -p "$cache"
exec 9>"$cache/mupdf.lock"
flock 9
# Another run may have finished it while this one waited.
[ -f "$prefix/recipe" ] && [ "$(cat "$prefix/recipe")" = "$recipe" ] && { echo "$prefix"; exit 0; }

downloads="$cache/mupdf-$version-source"
mkdir -p "$downloads"
if ! (cd "$downloads" && sha256sum --quiet -c "$sums" 2>/dev/null); then
    say "fetching Debian's source package mupdf $version"
    # The mirror is the one the system already uses for Debian 12.
    uri=""
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")
        [ -n "$uri" ] && break
    done
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\// && $i !~ /security/) { print $i; exit } }' \
            /etc/apt/sources.list)
    fi
    [ -n "$uri" ] || { say "no Debian mirror found in the system's apt sources"; exit 1; }
    apt_dir=$(mktemp -d)
    trap 'rm -rf "$apt_dir"' EXIT
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" >"$apt_dir/sources.list"
    apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -q)
    apt-get "${apt_opts[@]}" update >&2
    (cd "$downloads" && apt-get "${apt_opts[@]}" source --download-only "mupdf=$version" >&2)
    (cd "$downloads" && sha256sum --quiet -c "$sums") || { say "the downloaded files do not match $sums"; exit 1; }
fi

work=$(mktemp -d "$cache/mupdf-build.XXXXXX")
trap 'rm -rf "$work" ${apt_dir:+"$apt_dir"}' EXIT
say "building MuPDF $version in $work"
tar -xf "$downloads"/mupdf_*.orig.tar.xz -C "$work"
src=$(echo "$work"/mupdf-*)
tar -xf "$downloads"/mupdf_"$version".debian.tar.xz -C "$src"
cd "$src"
grep -v '^#' debian/patches/series | while read -r p; do
    [ -n "$p" ] && patch -s -p1 <"debian/patches/$p"
done
# Then ours: faults of 1.25.1 that the tests found.
for p in "$patches"/*.patch; do
    patch -s -p1 <"$p"
done

# Fonts: only the base 14, as CFF (the part of Debian's replace-fonts.sh that
# matters for PDF), and Droid Sans Fallback for CJK text in fonts that a file
# does not embed. The other fallback families (Noto, Source Han, Charis) are
# left out with MuPDF's TOFU defines: they would add some 150 MB of font
# packages to the set-up, for scripts that PDFs embed anyway.
export PATH="$PATH:/usr/libexec/afdko"
(
    cd resources/fonts/urw
    urw=/usr/share/fonts/type1/urw-base35
    for f in NimbusMonoPS NimbusRoman NimbusSans; do
        for s in Regular Italic Bold BoldItalic; do
            tx -cff +S +T -b -n -g "$(cat subset.mes)" -A "$urw/$f-$s.t1" 2>/dev/null
        done
    done
    # tx names each output after its input; its notes on hinting are noise.
    tx -cff +S +T -b -n -A "$urw/StandardSymbolsPS.t1" 2>/dev/null
    tx -cff +S +T -b -n -A "$urw/D050000L.t1" 2>/dev/null
    mv D050000L.cff Dingbats.cff
)
cp /usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf resources/fonts/droid/

mkdir -p source/pdf/cmaps
sh scripts/runcmapdump.sh >/dev/null

make -j"$(nproc)" build=release shared=no OS=Linux verbose=no \
    HAVE_X11=no HAVE_GLUT=no HAVE_CURL=no USE_TESSERACT=no \
    USE_SYSTEM_LIBS=yes USE_SYSTEM_MUJS=yes USE_SYSTEM_LCMS2=yes \
    XCFLAGS="-O2 -g -fPIC -DNDEBUG -DFZ_ENABLE_ICC=0 -DTOFU -DTOFU_CJK_EXT -DTOFU_CJK_LANG" \
    XLDFLAGS="" LDREMOVEUNREACH="" libs tools >"$work/make.log" 2>&1 ||
    { tail -n 40 "$work/make.log" >&2; exit 1; }

staged="$work/prefix"
mkdir -p "$staged/lib" "$staged/bin" "$staged/share/doc/mupdf"
cp -r include "$staged/"
cp build/release/libmupdf.a build/release/libmupdf-third.a "$staged/lib/"
cp build/release/mutool "$staged/bin/"
cp COPYING debian/copyright "$staged/share/doc/mupdf/"
echo "$version" >"$staged/version"
echo "$recipe" >"$staged/recipe"
rm -rf "$prefix"
mv "$staged" "$prefix"
say "MuPDF $version is in $prefix"
echo "$prefix"
