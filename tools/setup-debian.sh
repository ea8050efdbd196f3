#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Idempotent: installs nothing when every package is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config python3 clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libconcurrentqueue-dev libxxhash-dev libfmt-dev nlohmann-json3-dev
  libsdl2-dev libx11-dev libstb-dev libimgui-dev libzip-dev libzstd-dev zlib1g-dev
  libvulkan-dev libvulkan-volk-dev mesa-vulkan-drivers vulkan-validationlayers glslang-tools spirv-tools spirv-headers
  xvfb xauth xfonts-base xxhash libxtst6 libxtst-dev
  zenity  # the inspector's file dialogs: the desktop's file chooser
  mingw-w64 g++-mingw-w64-x86-64-posix directx-headers-dev wine64
  libasmjit-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
