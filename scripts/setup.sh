#!/usr/bin/env bash
# Installs every Debian package the project needs to build and test on Linux and to
# cross-build for 32- and 64-bit Windows and run those tests under Wine.
# Idempotent and quiet: packages already present are not fetched again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  dpkg-dev file          # cpack's Debian packages: dpkg-shlibdeps, and file to find the binaries
  libboost-dev libgtest-dev googletest libpugixml-dev libyuv-dev
  libcli11-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  qt6-base-dev fonts-wqy-microhei
  ffmpeg
  clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  nasm                   # FFmpeg's SIMD code in the Windows builds
  # 64-bit Wine runs on every machine; 32-bit Wine installs everywhere but starts only where
  # the kernel runs 32-bit programs (scripts/test-all.sh tries it).
  wine wine64 wine32:i386 xvfb xauth
  lintian help2man nsis  # package checks, man pages, the Windows installers
  python3                # the installer test compares two bitmaps
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows build compiles some libraries from the Debian sources of the very versions the
# Linux build uses from packages: fetched with apt-get source through a deb-src entry that
# mirrors the system's own deb entries, and unpacked (Debian's patches applied) under
# /usr/local/src/reelwright, where CMake looks for them.
source_root=/usr/local/src/reelwright
fetch_debian_source() {  # PACKAGE: source package whose binary package is installed
  local binary=$1 source version
  source=$(dpkg-query -W -f='${source:Package}' "$binary")
  version=$(dpkg-query -W -f='${source:Version}' "$binary")
  # Without the epoch ("7:"): a colon in a path breaks make rules.
  local folder=$source_root/$source-${version#*:}
  [ -f "$folder/.unpacked" ] && return 0
  add_source_entries
  local scratch
  scratch=$(mktemp -d)
  echo "setup: fetching the Debian source of $source $version"
  (cd "$scratch" && apt-get source -qq --download-only "$source=$version" >/dev/null 2>&1 &&
     dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
  "${sudo_cmd[@]}" mkdir -p "$source_root"
  "${sudo_cmd[@]}" rm -rf "$folder"
  "${sudo_cmd[@]}" mv "$scratch/unpacked" "$folder"
  "${sudo_cmd[@]}" touch "$folder/.unpacked"
  rm -rf "$scratch"
}
source_entries_added=0
add_source_entries() {
  [ $source_entries_added -eq 1 ] && return 0
  local list=/etc/apt/sources.list.d/debian-sources.sources
  if [ ! -f "$list" ] && [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$list" >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null
  source_entries_added=1
}
fetch_debian_source libpugixml-dev
fetch_debian_source libyuv-dev
fetch_debian_source libavcodec-dev

# The Windows builds' FFmpeg, from that source (built once, then kept: see the script).
for arch in x86_64 i686; do
  "$(dirname "$0")/build-windows-ffmpeg.sh" "$arch"
done
