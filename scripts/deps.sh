#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth fonts-dejavu-core clang-format python3
          nlohmann-json3-dev
          cups printer-driver-cups-pdf)
# cups_print_test renders the printed page with pdftoppm.
packages+=(poppler-utils)
if [ "${1:-}" = "--run" ]; then shift; fi

# The validators of the desktop entry and the metainfo (the desktop_files_valid test).
packages+=(desktop-file-utils appstream)
# The bench driver reads a meter through libsigrok (its demo device is the tests' meter)
# and switches a relay board through libmodbus; the tests' relay board is pymodbus's
# server, which needs pyserial and its asyncio part even for TCP.
packages+=(libsigrok-dev libmodbus-dev python3-pymodbus python3-serial python3-serial-asyncio)
# The end-to-end test drives the program under Xvfb with xdotool and reads the report
# from the clipboard with xclip.
packages+=(xdotool xclip)
# The results document of a sequence is validated against the AnIML schemas with xmllint.
packages+=(libxml2-utils)
# The peak analysis' benchmark times scipy's find_peaks beside it in an embedded Python.
packages+=(python3-dev python3-numpy python3-scipy)
# The results store: SQLite and libpq, and a PostgreSQL 15 server the store's tests start
# themselves in a temporary folder (initdb, pg_ctl).
packages+=(libsqlite3-dev libpq-dev postgresql)
# Electronic signatures on the results: libxmlsec1 with its OpenSSL back end (and libxml2,
# OpenSSL beneath it); the tests make the lab's keys with openssl, check the signatures
# from outside with the xmlsec1 command line and read the documents with libxml2.
packages+=(libxmlsec1-dev libxml2-dev libssl-dev openssl xmlsec1)
# scripts/screenshots.sh also takes the pictures with import.
if [ "${1:-}" = "--screenshots" ]; then packages+=(imagemagick); shift; fi

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
