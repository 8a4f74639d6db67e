#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine in a prefix of its own that nothing else
# has touched: a silent install, then the installed programs at work (reelwright-cli converts an
# H.264 and an H.265 recording, utility-cli records, plays and captures), judged by the Linux
# ffmpeg/ffprobe and the Linux build's own capture, and a silent uninstall that leaves no file
# of ours behind.
#
#   windows_installer_test.sh INSTALLER WINE WINEARCH LINUX_BUILD
# INSTALLER: the NSIS installer (cmake --build <windows build> --target package)
# WINE:      the Wine loader of the installer's word size; WINEARCH: win64 or win32
# LINUX_BUILD: a Linux build of the same sources (rkvgen writes the recordings, its utility-cli
#            captures the reference picture)
set -euo pipefail

installer=$1 wine=$2 winearch=$3 linux_build=$4
for needed in "$installer" "$wine" "$linux_build/bin/rkvgen" "$linux_build/bin/utility-cli"; do
  [ -e "$needed" ] || { echo "FAIL: missing $needed" >&2; exit 1; }
done
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "FAIL: no ffmpeg/ffprobe" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver

work=$(mktemp -d "${TMPDIR:-/tmp}/windows-installer.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=$winearch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "$winearch" = win64 ]; then export WINELOADER=$wine; fi
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "--- $*"; }
# Runs a Windows program and waits for every process of the prefix to end (the uninstaller
# hands its work to a copy of itself and returns at once).
run() {
  local status=0
  "$wine" "$@" </dev/null || status=$?
  "$wineserver" -w
  return $status
}
windows_path() { echo "Z:${1//\//\\}"; }

step "silent install of $(basename "$installer") into a fresh prefix"
run "$installer" /S || fail "the installer exited with status $?"
drive_c=$WINEPREFIX/drive_c
home="$drive_c/Program Files/Reelwright"
win_home='C:\Program Files\Reelwright'
for file in bin/reelwright-cli.exe bin/Reelwright.exe bin/StreamPacker.exe bin/utility-cli.exe \
            bin/ffmpeg.exe bin/nexa.dll bin/utility.dll bin/yuvbitmap.dll bin/tagtree.dll \
            bin/wirekit.dll bin/utility-cli_libs.x share/licenses/ffmpeg/COPYING.LGPLv2.1 \
            share/licenses/ffmpeg/FFMPEG-BUILD.txt Uninstall.exe; do
  [ -f "$home/$file" ] || fail "not installed: $file"
done
ls "$home"/bin/avcodec-*.dll "$home"/bin/avformat-*.dll "$home"/bin/avutil-*.dll >/dev/null ||
  fail "FFmpeg's DLLs are not installed"
[ -z "$(find "$home" -path '*/include/*' -o -name '*.dll.a' | head -1)" ] ||
  fail "development files were installed"
shortcut=$(find "$drive_c" -path '*Start Menu*' -name 'Reelwright.lnk' | head -1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut for the window"
[ $failures -eq 0 ] || exit 1

step "recordings made on Linux: H.264 and H.265 clips in rkv version 3"
data=$work/data
mkdir -p "$data"
encode() {  # FORMAT ENCODER PARAMS-OPTION PARAMS OUTPUT
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 2 \
    -pix_fmt yuv420p -c:v "$2" "$3" "aud=1${4:+:$4}" -g 25 -f "$1" "$5"
}
encode h264 libx264 -x264-params "" "$data/clip.h264"
encode hevc libx265 -x265-params "log-level=error" "$data/clip.h265"
"$linux_build/bin/rkvgen" --version 3 --codec h264 --fps 25 "$data/clip.h264" "$data/cam_h264.rkv" >/dev/null
"$linux_build/bin/rkvgen" --version 3 --codec h265 --fps 25 "$data/clip.h265" "$data/cam_h265.rkv" >/dev/null
mkdir -p "$data/kept"
cp "$data/cam_h265.rkv" "$data/kept/"

# Every picture decodes without a word from the decoder, and there are as many as recorded.
judge_video() {  # FILE CODEC FRAMES
  local file=$1 codec=$2 frames=$3
  [ -s "$file" ] || { fail "$(basename "$file") was not written"; return; }
  local found errors
  found=$(ffprobe -v error -select_streams v:0 -count_frames \
            -show_entries stream=codec_name,nb_read_frames -of csv=p=0 "$file" 2>&1 || true)
  [ "$found" = "$codec,$frames" ] || fail "$(basename "$file"): ffprobe says '$found', expected $codec,$frames"
  errors=$(ffmpeg -nostdin -v error -i "$file" -f null - 2>&1 || echo "ffmpeg failed")
  [ -z "$errors" ] || fail "$(basename "$file") does not decode cleanly: $errors"
}

step "the installed reelwright-cli converts both (H.265 through the installed ffmpeg)"
run "$win_home\\bin\\reelwright-cli.exe" "$(windows_path "$data/cam_h264.rkv")" \
  "$(windows_path "$data/cam_h265.rkv")" >"$work/cli.log" 2>&1 ||
  { cat "$work/cli.log"; fail "reelwright-cli exited with status $?"; }
judge_video "$data/cam_h264.avi" h264 50
judge_video "$data/cam_h265.avi" mpeg4 50
step "and keeps H.265 as it is when asked (the installed StreamPacker)"
run "$win_home\\bin\\reelwright-cli.exe" --keep-h265 "$(windows_path "$data/kept/cam_h265.rkv")" \
  >"$work/cli-kept.log" 2>&1 || { cat "$work/cli-kept.log"; fail "reelwright-cli --keep-h265 exited with status $?"; }
judge_video "$data/kept/cam_h265.avi" hevc 50

step "the installed utility-cli records, plays and captures"
run "$win_home\\bin\\utility-cli.exe" record "$(windows_path "$data/clip.h264")" \
  "$(windows_path "$data/recorded.rkv")" --fps 25 >"$work/record.log" 2>&1 ||
  { cat "$work/record.log"; fail "utility-cli record exited with status $?"; }
run "$win_home\\bin\\utility-cli.exe" play "$(windows_path "$data/recorded.rkv")" \
  --video-out "$(windows_path "$data/played.h264")" >"$work/play.log" 2>&1 ||
  { tail -n 5 "$work/play.log"; fail "utility-cli play exited with status $?"; }
judge_video "$data/played.h264" h264 50
run "$win_home\\bin\\utility-cli.exe" capture "$(windows_path "$data/recorded.rkv")" --at 1 \
  "$(windows_path "$data/windows.bmp")" >"$work/capture.log" 2>&1 ||
  { cat "$work/capture.log"; fail "utility-cli capture exited with status $?"; }
"$linux_build/bin/utility-cli" capture "$data/recorded.rkv" --at 1 "$data/linux.bmp" >/dev/null
if [ -s "$data/windows.bmp" ]; then
  difference=$(python3 "$(dirname "$0")/bitmap_difference.py" "$data/windows.bmp" "$data/linux.bmp") ||
    fail "the two captures differ in size or form: $difference"
  echo "mean difference between the Windows and the Linux capture: $difference"
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 1 else 1)" "$difference" ||
    fail "the Windows capture differs from the Linux one by $difference on average"
else
  fail "utility-cli capture wrote no bitmap"
fi

step "silent uninstall"
run "$home/Uninstall.exe" /S || fail "the uninstaller exited with status $?"
left=$(find "$drive_c" \( -iname '*reelwright*' -o -iname 'nexa.dll' -o -iname 'avcodec-*.dll' \
         -o -iname 'utility-cli*' -o -iname 'StreamPacker*' \) 2>/dev/null || true)
[ -z "$left" ] || fail "left behind after the uninstall: $left"

[ $failures -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "windows installer: all checks passed"
