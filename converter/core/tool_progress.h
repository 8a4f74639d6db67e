#pragma once
// How far a tool has got, as the percentage shown in the list's status column. The packer says
// its percentage itself; ffmpeg says how much of the video it has written ("time=00:00:12.34" in
// its statistics line), which the job sets against the recording's length.
#include <optional>
#include <string_view>

// The seconds of ffmpeg's "time=HH:MM:SS.cc"; nothing when the line has none (or "time=N/A").
std::optional<double> ffmpeg_time_seconds(std::string_view line);

// `done` of `total` as a whole percentage, 0 to 99: "100" is said only by a finished run.
int running_percent(double done, double total);
