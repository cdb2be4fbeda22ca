#!/usr/bin/env bash
# Installs the Debian packages the kit, its tests, tools and benchmarks need.
# This file is the single list of system dependencies. It calls apt-get only
# when something is missing, so running it on a prepared machine is instant.
set -euo pipefail

packages=(
  build-essential cmake pkg-config make git
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libcurl4-openssl-dev ca-certificates
  nlohmann-json3-dev
  libturbojpeg0-dev libopenjp2-7-dev libpng-dev
  libopencv-dev opencv-data opencv-doc
  libtesseract-dev libleptonica-dev tesseract-ocr-eng
  libzxing-dev
  libicu-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  fonts-ocr-b
  libpcsclite-dev pcscd libeac-dev vsmartcard-vpcd
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
