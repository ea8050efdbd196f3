#!/usr/bin/env bash
# Cross-builds the libraries that zento64.exe links (SDL2, libzip, zlib, zstd, xxHash, fmt, asmjit,
# stb, Dear ImGui) from Debian's own source packages, at the versions Debian 12 ships, into a
# prefix for the Windows build; the header-only libraries it uses are linked in as Debian installs
# them.
#
#   bash tools/windows-libraries.sh <prefix>
#
# Ends with status 3 when the sources cannot be fetched (no Debian archive reachable, or one that no
# longer serves a pinned version), 1 when a build fails.
#
# The sources come through `apt-get source` with a private apt state (a sources list of deb-src
# entries derived from the machine's configured Debian sources, its own lists and cache), so the
# machine's apt configuration is left as it is; apt checks every file against the archive's signed
# index. The built prefix is cached in ~/.cache/zento64-windows-libraries under a key of the pinned
# versions, this script and the cross compiler, and copied to <prefix> on later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Source package = version, as Debian 12 ships them (the binary packages tools/setup-debian.sh
# installs for the native build). zstd: bookworm's release; its security update's source is not
# served by every mirror.
pins=(
  zlib=1:1.2.13.dfsg-1
  libzstd=1.5.4+dfsg2-5
  libzip=1.7.3-1
  libsdl2=2.26.5+dfsg-1
  xxhash=0.8.1-1
  fmtlib=9.1.0+ds1-2
  asmjit=0.0~git20221210.5b5b0b3-1
  libstb=0.0~git20220908.8b5f1f3+ds-1
  imgui=1.86+ds-1
)

[ $# -eq 1 ] || { echo "usage: $0 <prefix>" >&2; exit 2; }
prefix=$(realpath -m "$1")
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
cc=x86_64-w64-mingw32-gcc-posix
cxx=x86_64-w64-mingw32-g++-posix
host=x86_64-w64-mingw32
jobs=${ZENTO_JOBS:-$(nproc)}

key=$( { printf '%s\n' "${pins[@]}"; cat "$0" "$toolchain"; $cxx --version | head -1; } | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/zento64-windows-libraries/$key
if [ -e "$prefix/.key" ] && [ "$(cat "$prefix/.key")" = "$key" ]; then
  exit 0
fi
if [ ! -e "$cache/.key" ]; then
  # The work folder stays after a failure, so that a new run goes on from the last library built
  # (each step leaves a stamp); it goes once the prefix is in the cache.
  work=$cache.work
  staging=$work/prefix
  mkdir -p "$staging"
  quiet() {  # runs a step, showing its output only when it fails
    "$@" >"$work/step.log" 2>&1 || { tail -n 60 "$work/step.log" >&2; echo "Failed: $*" >&2; return 1; }
  }
  done_step() { [ -e "$work/done-$1" ]; }
  mark_done() { touch "$work/done-$1"; }

  # A private apt state: deb-src entries for every Debian archive the machine uses, read from
  # its one-line and deb822 source files.
  apt=$work/apt
  mkdir -p "$apt/sources" "$apt/preferences" "$apt/lists/partial" "$apt/cache/archives/partial"
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' >"$apt/sources/debian-src.list"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb([ \n]|$)/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file"
  done >"$apt/sources/debian-src.sources"
  apt_options=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$apt/sources"
               -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
               -o Dir::Etc::preferences=/dev/null -o Dir::Etc::preferencesparts="$apt/preferences" -o APT::Sandbox::User="$(id -un)")
  sources=$work/sources
  if ! done_step sources; then
    echo "Fetching the Windows libraries' Debian sources: ${pins[*]}"
    rm -rf "$sources"
    mkdir -p "$sources"
    if ! quiet apt-get "${apt_options[@]}" update ||
       ! (cd "$sources" && quiet apt-get "${apt_options[@]}" source "${pins[@]}"); then
      echo "The Windows libraries' Debian sources could not be fetched." >&2
      exit 3
    fi
    mark_done sources
  fi
  source_dir() { find "$sources" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1; }

  # A static Release build with the project's toolchain, at -O2 as Debian builds its own packages
  # (CMake's Release is -O3, which took a twentieth longer to compile).
  cmake_configure() {  # <source dir> <cmake options...>
    local src=$1
    shift
    quiet cmake -S "$src" -B "$src/build-windows" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
          -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$staging" \
          -DCMAKE_PREFIX_PATH="$staging" -DCMAKE_FIND_ROOT_PATH="$staging" -DBUILD_SHARED_LIBS=OFF "$@"
  }
  cmake_build() {  # <source dir> <cmake options...>: configure, build and install into the staging prefix
    cmake_configure "$@"
    quiet cmake --build "$1/build-windows" -j "$jobs"
    quiet cmake --install "$1/build-windows"
  }

  # zlib: only its static library (Debian's source has no Windows resource file for the DLL).
  if ! done_step zlib; then
    echo "Building zlib"
    src=$(source_dir zlib)
    cmake_configure "$src"
    quiet cmake --build "$src/build-windows" -j "$jobs" --target zlibstatic
    install -D -m 0644 "$src/build-windows/libzlibstatic.a" "$staging/lib/libz.a"
    install -D -m 0644 -t "$staging/include" "$src/zlib.h" "$src/build-windows/zconf.h"
    mark_done zlib
  fi
  library() {  # <step> <source package> <subfolder> <cmake options...>: one CMake library, once
    local step=$1 package=$2 folder=$3
    shift 3
    done_step "$step" && return 0
    echo "Building $step"
    cmake_build "$(source_dir "$package")$folder" "$@"
    mark_done "$step"
  }
  library zstd libzstd /build/cmake -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
          -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON
  library libzip libzip "" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_COMMONCRYPTO=OFF \
          -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
          -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  # Without ccache, which SDL's build otherwise puts before the compiler by itself: these compiles
  # miss an empty cache anyway, and preprocessing windows.h once more for every source made the
  # build a third longer. Without SDL's render subsystem: the program draws through its own Vulkan
  # and Direct3D 12 back ends and takes from SDL only its window, events, input and audio; the 2D
  # renderers were some 14 of the libraries' 240 processor seconds.
  library sdl2 libsdl2 "" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_CCACHE=OFF -DSDL_RENDER=OFF
  library fmt fmtlib "" -DFMT_TEST=OFF -DFMT_DOC=OFF
  # asmjit: the x86 back end alone (the live recompiler's only target), in CMake's unity batches:
  # each of its 58 sources reads the same large headers, and in batches it builds in a quarter of
  # the time (97 processor seconds down to 24).
  library asmjit asmjit "" -DASMJIT_STATIC=ON -DASMJIT_TEST=OFF -DASMJIT_NO_FOREIGN=ON -DCMAKE_UNITY_BUILD=ON

  # xxHash, stb and Dear ImGui through the Makefiles of their Debian packages.
  if ! done_step xxhash; then
    src=$(source_dir xxhash)
    quiet make -C "$src" -j "$jobs" CC=$cc AR=$host-ar libxxhash.a
    install -D -m 0644 -t "$staging/lib" "$src/libxxhash.a"
    install -D -m 0644 -t "$staging/include" "$src/xxhash.h" "$src/xxh3.h"
    mark_done xxhash
  fi
  if ! done_step stb; then
    src=$(source_dir libstb)
    quiet make -C "$src" -j "$jobs" CC=$cc AR=$host-ar libstb.a
    install -D -m 0644 -t "$staging/lib" "$src/libstb.a"
    quiet make -C "$src" PREFIX="$staging" LIBDIR=lib install-header
    mark_done stb
  fi
  if ! done_step imgui; then
    echo "Building Dear ImGui"
    src=$(source_dir imgui)
    # The core (without its demo window, which the program never shows), the C++ string helpers and
    # the SDL2 and Win32 platform back ends; the headers laid out as Debian installs them
    # (include/imgui, its backends folder beside).
    CPPFLAGS="-I$staging/include" quiet make -C "$src" -j "$jobs" CXX=$cxx AR=$host-ar LIBS=sdl2 \
         PKG_CONFIG="env PKG_CONFIG_LIBDIR=$staging/lib/pkgconfig pkg-config --define-prefix" \
         SRCS="imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp misc/cpp/imgui_stdlib.cpp
               backends/imgui_impl_sdl.cpp backends/imgui_impl_win32.cpp" libimgui.a
    install -D -m 0644 -t "$staging/lib" "$src/libimgui.a"
    install -D -m 0644 -t "$staging/include/imgui" "$src"/imgui.h "$src"/imconfig.h "$src"/imgui_internal.h \
            "$src"/imstb_*.h "$src/misc/cpp/imgui_stdlib.h"
    install -D -m 0644 -t "$staging/include/imgui/backends" "$src/backends/imgui_impl_sdl.h" \
            "$src/backends/imgui_impl_win32.h"
    mark_done imgui
  fi

  printf '%s\n' "${pins[@]}" >"$staging/versions.txt"
  echo "$key" >"$staging/.key"
  mv "$staging" "$cache"
  rm -rf "$work"
fi

rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
cp -a "$cache" "$prefix"
# The header-only libraries, as Debian installs them: nlohmann/json (with its CMake package),
# moodycamel's ConcurrentQueue, the Vulkan and SPIR-V headers and volk (whose one source the
# Vulkan back end compiles).
for header in nlohmann concurrentqueue vulkan vk_video spirv volk.h volk.c; do
  ln -s "/usr/include/$header" "$prefix/include/$header"
done
mkdir -p "$prefix/share/cmake"
cp -a /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
echo "Windows libraries ready in $prefix (key $key)"
