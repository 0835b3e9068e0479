#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent: quick when everything is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libxxhash-dev libsparsehash-dev
  libtbb-dev
  libeigen3-dev  # the skinning benchmark's peer (benchmarks only)
  rapidjson-dev liblz4-dev lzma-dev libgc-dev libstb-dev
  libpng-dev libjpeg62-turbo-dev libastcenc-dev zlib1g-dev
  libcurl4-openssl-dev libplist-dev
  libssl-dev
  clang-14 libfuzzer-14-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev
  libvorbis-dev libogg-dev libmpg123-dev libsndfile1-dev
  libbullet-dev libbox2d-dev
  libenet-dev  # the network kit's UDP transport
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev  # the media layer's movie decoding
  xvfb  # a display of its own for the test that presents Metal drawables into a window
  mesa-vulkan-drivers libvulkan-dev libshaderc-dev glslang-dev spirv-tools  # the Metal-shaped layer over Vulkan on Mesa and its shader compiler (static, with its front end and SPIR-V tools)
  libqhull-dev  # the content builder's light-probe tetrahedralization (reentrant libqhull_r)
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  jq  # the benchmark runner reads the rows' JSON
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
