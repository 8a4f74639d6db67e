#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job on a built-in default: a demo set of
# recordings of all three versions, H.264 and H.265 (made from clips the installed ffmpeg
# encodes), each shown as the converter's reader sees it, then converted to AVI files by
# reelwright-cli.
#   demo.sh [OUTPUT_FOLDER]     (default: ./demo)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
out=$(mkdir -p "${1:-demo}" && cd "${1:-demo}" && pwd)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target rkvgen rkvinfo reelwright-cli StreamPacker >/dev/null

# Two seconds of a test picture; access unit delimiters let rkvgen cut one frame per record.
encode() {  # codec encoder params output
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 2 \
    -pix_fmt yuv420p -c:v "$2" "$3" "aud=1${4:+:$4}" -g 25 -f "$1" "$5"
}
encode h264 libx264 -x264-params "" "$out/clip.h264"
encode hevc libx265 -x265-params "log-level=error" "$out/clip.h265"

for version in 1 2 3; do
  for codec in h264 h265; do
    build/bin/rkvgen --version "$version" --codec "$codec" --fps 25 "$out/clip.$codec" \
      "$out/cam_v${version}_${codec}.rkv"
  done
done

echo "Demo recordings in $out:"
build/bin/rkvinfo "$out"/cam_v*.rkv | grep -v '^\[\|^Read rkv\|^$'

echo
echo "Converting them with reelwright-cli:"
status=0
build/bin/reelwright-cli "$out"/cam_v*.rkv 2>/dev/null || status=$?
echo
echo "AVI files in $out:"
for avi in "$out"/cam_v*.avi; do
  [ -e "$avi" ] || continue
  printf '  %-28s %s\n' "$(basename "$avi")" \
    "$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=codec_name,nb_read_frames -of csv=p=0 "$avi" | sed 's/,/, frames: /')"
done
exit "$status"
