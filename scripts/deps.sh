#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# skipping those already there, builds the pinned MuPDF once
# (scripts/mupdf.sh) and installs the pinned pdf.js once (scripts/readers.sh).
# Run by run.sh and test.sh.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev
    libjpeg-dev zlib1g-dev libfreetype-dev libharfbuzz-dev liblcms2-dev
    patch xz-utils python3 afdko-bin fonts-urw-base35 fonts-droid-fallback
    qt6-base-dev qt6-translations-l10n libgl-dev libfontconfig-dev
    libgtest-dev libicu-dev nlohmann-json3-dev
    libtesseract-dev tesseract-ocr-osd
    # Every script model Debian 12 ships, the vertical ones too.
    tesseract-ocr-script-{arab,armn,beng,cans,cher,cyrl,deva,ethi,frak,geor,grek,gujr,guru,hang,hang-vert}
    tesseract-ocr-script-{hans,hans-vert,hant,hant-vert,hebr,jpan,jpan-vert,khmr,knda,laoo,latn,mlym,mymr}
    tesseract-ocr-script-{orya,sinh,syrc,taml,telu,thaa,thai,tibt,viet}
    fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra fonts-arphic-bsmi00lp fonts-nanum fonts-tlwg-garuda-ttf
    fonts-noto-color-emoji locales
    # The truth set's fonts for the other models' scripts (tests only).
    fonts-noto-core fonts-ddc-uchen fonts-blankenburg
    dbus-daemon xdg-utils qt6-gtk-platformtheme
    dpkg-dev file lintian man-db appstream desktop-file-utils debootstrap
    poppler-utils libpdfbox2-java default-jre-headless default-jdk-headless
    clang-14 libclang-rt-14-dev
    slurm-wlm munge python3-distributed iproute2 chromium
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}. Run this as root (or with sudo)." >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check that numbers ignore a Spanish locale, so one must exist.
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
    if [ "$(id -u)" -eq 0 ]; then
        localedef -i es_ES -f UTF-8 es_ES.UTF-8 || true
    fi
fi

bash "$(dirname "$0")/mupdf.sh" >/dev/null
bash "$(dirname "$0")/readers.sh" >/dev/null
