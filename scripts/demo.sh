#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job on a built-in default: a demo set of
# recordings of all three versions, H.264 and H.265 (made from clips the installed ffmpeg
# encodes), each shown as the converter's reader sees it, then converted to AVI files by
# reelwright-cli. The utility plug-in shows itself through utility-cli: it records one clip,
# reads it back, plays its first frames and captures a picture from it.
#   demo.sh [OUTPUT_FOLDER]     (default: ./demo)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
out=$(mkdir -p "${1:-demo}" && cd "${1:-demo}" && pwd)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target rkvgen rkvinfo reelwright-cli StreamPacker utility-cli >/dev/null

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

echo "Recording the H.264 clip through the plug-in (utility-cli record):"
rm -f "$out/cam_plugin.rkv" "$out/cam_plugin.bmp"
build/bin/utility-cli record "$out/clip.h264" "$out/cam_plugin.rkv" --fps 25 --text demo 2>/dev/null
echo "What the plug-in's player reports (utility-cli info):"
build/bin/utility-cli info "$out/cam_plugin.rkv" 2>/dev/null | sed 's/^/  /'
echo "Its first frames (utility-cli play):"
(build/bin/utility-cli play "$out/cam_plugin.rkv" 2>/dev/null || true) | head -n 4 | sed 's/^/  /'
echo "The picture at 1 s (utility-cli capture):"
build/bin/utility-cli capture "$out/cam_plugin.rkv" --at 1 "$out/cam_plugin.bmp" 2>/dev/null |
  sed 's/^/  /'
echo

echo "Demo recordings in $out:"
build/bin/rkvinfo "$out"/cam_v*.rkv "$out/cam_plugin.rkv" | grep -v '^\[\|^Read rkv\|^$'

echo
echo "Converting them with reelwright-cli:"
status=0
build/bin/reelwright-cli "$out"/cam_v*.rkv "$out/cam_plugin.rkv" 2>/dev/null || status=$?
echo
echo "AVI files in $out:"
for avi in "$out"/cam_v*.avi "$out/cam_plugin.avi"; do
  [ -e "$avi" ] || continue
  printf '  %-28s %s\n' "$(basename "$avi")" \
    "$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=codec_name,nb_read_frames -of csv=p=0 "$avi" | sed 's/,/, frames: /')"
done
exit "$status"
