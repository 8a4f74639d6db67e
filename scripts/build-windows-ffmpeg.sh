#!/usr/bin/env bash
# Builds the FFmpeg libraries and the ffmpeg program for one Windows build (ARCH: x86_64 or
# i686) from the Debian source of the very FFmpeg the Linux build uses, which scripts/setup.sh
# unpacks under /usr/local/src/reelwright. Configured down to what the suite uses:
#   libavcodec   H.264 and H.265 decoders (capture, the re-encode), MPEG-4 encoder (re-encode)
#   libavformat  AVI, MP4 and Matroska muxers (StreamPacker, ffmpeg), raw H.264/H.265 demuxers
#   libavfilter, libswscale  what the ffmpeg program needs between decoder and encoder
# LGPL only: no GPL or non-free part is enabled, and the licence texts travel with the build.
#
# The result is installed into /usr/local/lib/reelwright/ffmpeg-<triplet>, where CMake looks
# for it. A stamp there names the source version and the hash of the configuration: a second
# run with both unchanged does nothing, so a warm CI run never rebuilds FFmpeg.
set -euo pipefail

arch=${1:?usage: build-windows-ffmpeg.sh x86_64|i686}
case $arch in
  x86_64) triplet=x86_64-w64-mingw32 ;;
  i686) triplet=i686-w64-mingw32 ;;
  *) echo "build-windows-ffmpeg.sh: unknown architecture $arch" >&2; exit 2 ;;
esac

source_root=/usr/local/src/reelwright
shopt -s nullglob
sources=("$source_root"/ffmpeg-*)
shopt -u nullglob
if [ ${#sources[@]} -ne 1 ]; then
  echo "build-windows-ffmpeg.sh: expected one FFmpeg source under $source_root (scripts/setup.sh unpacks it)" >&2
  exit 1
fi
source_dir=${sources[0]}
destination=/usr/local/lib/reelwright/ffmpeg-$triplet

options=(
  --enable-cross-compile --target-os=mingw32 --arch="$arch" --cross-prefix="$triplet-"
  --cc="$triplet-gcc-posix" --cxx="$triplet-g++-posix"
  --pkg-config=false
  --enable-shared --disable-static
  # Nothing of the build machine: only what is named below is in.
  --disable-autodetect --disable-everything --disable-network --disable-doc --disable-debug
  --disable-avdevice --disable-postproc --disable-swresample
  --disable-ffplay --disable-ffprobe
  # Windows' own threads: no winpthread DLL to ship.
  --enable-w32threads
  --enable-decoder=h264,hevc
  --enable-encoder=mpeg4
  --enable-parser=h264,hevc,mpeg4video
  --enable-demuxer=h264,hevc
  --enable-muxer=avi,mp4,matroska
  --enable-protocol=file,pipe
  --enable-filter=scale,format,null,trim,setpts,fps
  # The compiler's runtime and the thread library its clock functions come from linked in, so
  # the DLLs need only Windows' own.
  --extra-ldflags=-static-libgcc
  "--extra-libs=-Wl,-Bstatic -lwinpthread -Wl,-Bdynamic"
)
if [ "$arch" = i686 ]; then
  # mingw's i686 compiler keeps a 4-byte aligned stack; the SIMD code needs 16. With its seven
  # usable registers GCC cannot place some of the inline assembly's operands: that (old MMX)
  # code is left out, the separate assembly files stay.
  options+=(--extra-cflags=-mincoming-stack-boundary=2 --disable-inline-asm)
fi
stamp="$(basename "$source_dir") $(printf '%s\n' "${options[@]}" | sha256sum | cut -c1-16)"
if [ -f "$destination/.built" ] && [ "$(cat "$destination/.built")" = "$stamp" ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "setup: building FFmpeg for $triplet from $(basename "$source_dir") (once; a few minutes)"
started=$SECONDS
(
  cd "$scratch"
  mkdir build
  cd build
  if ! nice -n 5 "$source_dir/configure" --prefix="$scratch/install" "${options[@]}" >"$scratch/configure.log" 2>&1; then
    tail -n 30 "$scratch/configure.log" >&2
    tail -n 30 ffbuild/config.log >&2 || true
    exit 1
  fi
  nice -n 5 make -j"$(nproc)" >"$scratch/make.log" 2>&1 || { tail -n 40 "$scratch/make.log" >&2; exit 1; }
  make install >/dev/null
)
# The licence of this build (LGPL 2.1 or later) and what it was made from, shipped beside it.
mkdir -p "$scratch/install/share/licenses"
cp "$source_dir/COPYING.LGPLv2.1" "$source_dir/LICENSE.md" "$scratch/install/share/licenses/"
{
  echo "FFmpeg $(basename "$source_dir" | sed 's/^ffmpeg-//') (Debian source package), built for $triplet"
  echo "Licence: GNU Lesser General Public License 2.1 or later (no GPL or non-free part enabled)."
  echo "Source: apt-get source ffmpeg=$(basename "$source_dir" | sed 's/^ffmpeg-//'), configured with:"
  printf '  %s\n' "${options[@]}"
} >"$scratch/install/share/licenses/FFMPEG-BUILD.txt"

"${sudo_cmd[@]}" mkdir -p "$(dirname "$destination")"
"${sudo_cmd[@]}" rm -rf "$destination"
"${sudo_cmd[@]}" cp -r "$scratch/install" "$destination"
echo "$stamp" | "${sudo_cmd[@]}" tee "$destination/.built" >/dev/null
echo "setup: FFmpeg for $triplet built in $((SECONDS - started)) s"
