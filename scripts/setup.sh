#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent: when every package is present it touches no package index.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3 clang libfuzzer-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # imaging
  libopencv-dev opencv-data libtbb-dev libzbar-dev zbar-tools libhpdf-dev
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libtiff-dev libtiff-tools zlib1g-dev
  libminizip-dev libgif-dev libwebp-dev libopenjp2-7-dev liblcms2-dev libjbig2dec0-dev
  libleptonica-dev libagg-dev libfreeimage-dev
  libcairo2-dev
  # text, documents and fonts
  libxml2-dev libtinyxml-dev libfreetype-dev libbz2-dev libfontconfig-dev fontconfig
  libpoppler-private-dev poppler-data
  fonts-liberation2 fonts-wqy-zenhei asn1c libssl-dev openssl qt6-base-dev qt6-image-formats-plugins
  # network, video, scanners
  libcurl4-openssl-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  libsane-dev sane-utils
  # page host of the web controls, and the browser of its one real-browser test
  libboost-dev nlohmann-json3-dev chromium
  # card readers: hidraw devices found through udev
  libudev-dev
  # tools used by tests and fixtures
  poppler-utils qrencode zint zip unzip python3-pil python3-fonttools libxml2-utils
  webp libopenjp2-tools jbig2dec qpdf ghostscript python3-cairo
  # PDF manuals: the PDF conversion corpus and the converter's benchmarks
  libtasn1-doc shared-mime-info fontconfig bzip2-doc nettle-dev
  # a photograph with a face (examples/data/messi5.jpg) for the face stand-ins' tests
  opencv-doc
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
