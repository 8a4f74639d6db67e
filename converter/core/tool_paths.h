#pragma once
// Where the converter finds its two tools: in its own folder. On Linux ffmpeg may also come
// from PATH when none lies beside the converter.
#include "platform/files.h"

struct ToolPaths {
  platform::Path packer;  // StreamPacker (StreamPacker.exe on Windows)
  platform::Path ffmpeg;  // ffmpeg (ffmpeg.exe on Windows)
};

ToolPaths find_tools(const platform::Path& converter_directory);

// The ffmpeg a program in `directory` uses: the one beside it, else (Linux) the first on PATH.
platform::Path find_ffmpeg(const platform::Path& directory);
