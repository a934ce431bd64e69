#!/usr/bin/env bash
# Installs pdf.js (npm's pdfjs-dist, at the version tests/readers/package-lock.json
# pins) once, for the tests that read copies as Firefox does, and prints the
# folder it lives in. It goes to the cache beside MuPDF's build, never into
# the checkout; a second run costs nothing. cmake/Readers.cmake computes the
# same folder.
#
#   ORVESSA_CACHE   where the cache lives (default: ~/.cache/orvessa)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
pins="$here/tests/readers"
cache=${ORVESSA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvessa}
recipe=$(for f in package.json package-lock.json .npmrc; do
    printf '%s %s\n' "$(sha256sum <"$pins/$f" | cut -d' ' -f1)" "$f"
done | sha256sum | cut -c1-16)
prefix="$cache/pdfjs-$recipe"

[ -f "$prefix/recipe" ] && [ "$(cat "$prefix/recipe")" = "$recipe" ] && { echo "$prefix"; exit 0; }

# Node.js and npm come with the machine, not from Debian 12 (whose Node.js
# is 18): pdfjs-dist 5.6 asks for Node.js 20.19 or later.
node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)' ||
    { echo "readers.sh: pdf.js needs Node.js 20.19 or later, and npm" >&2; exit 1; }
mkdir -p "$cache"
exec 9>"$cache/pdfjs.lock"
flock 9
[ -f "$prefix/recipe" ] && [ "$(cat "$prefix/recipe")" = "$recipe" ] && { echo "$prefix"; exit 0; }

work=$(mktemp -d "$cache/pdfjs-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$pins/package.json" "$pins/package-lock.json" "$pins/.npmrc" "$work/"
# The lock file's versions exactly, and its optional canvas package, which
# pdf.js needs to load in Node at all.
(cd "$work" && npm ci --no-audit --no-fund --loglevel=error >&2)
echo "$recipe" >"$work/recipe"
rm -rf "$prefix"
mv "$work" "$prefix"
trap - EXIT
echo "$prefix"
