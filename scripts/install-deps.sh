#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Quiet, non-interactive, and does nothing when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config mold
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-webengine-dev libqt6sql6-sqlite
  qt6-image-formats-plugins libqt6svg6 qt6-svg-dev qt6-webchannel-dev qt6-positioning-dev qt6-pdf-dev
  libsqlite3-dev libgmime-3.0-dev libhunspell-dev hunspell-en-us
  libgsf-1-dev libssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # fonts-dejavu-core: the font families the editor's tests name; fonts-urw-base35
  # and fonts-opensymbol: symbol fonts, whose names the font list must show readably.
  xvfb xdg-utils python3 openssl poppler-utils fonts-dejavu-core fonts-urw-base35 fonts-opensymbol
  dovecot-pop3d dovecot-imapd python3-aiosmtpd python3-xlrd libreoffice-calc-nogui
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
