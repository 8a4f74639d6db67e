#include "converter/core/is_rkv_h265.h"

#include <cstdio>
#include <string>

#include "converter/core/recording_names.h"
#include "converter/core/rkv_file_reader.h"
#include "platform/files.h"

bool IsRkvH265(std::wstring_view recording_path, JobState& state) {
  CRKVFileReader reader;
  const platform::Path path = platform::path_from_wide(recording_path);
  const std::string shown = platform::display_text(path);
  std::printf("[%s:%d]: Open %s\n\n", "CReelwrightDlg::IsRkvH265", __LINE__, shown.c_str());

  // Only the file name's own extension counts; a dot in a directory name is not one.
  auto base_name = base_name_of(recording_path);
  if (!base_name) {
    std::printf("[%s:%d]: Error filename suffix.\n\n", "CReelwrightDlg::IsRkvH265", __LINE__);
    return false;
  }
  state.set_current_base_name(std::move(*base_name));

  const std::wstring stream_path = stream_file_path(recording_path);
  const platform::Path stream = platform::path_from_wide(stream_path);
  platform::delete_file(stream);
  platform::delete_file(platform::path_from_wide(std::wstring(recording_path) + L".txt"));

  if (!reader.OpenRKVFile(path)) {
    std::printf("[%s:%d]: Open %s failed!\n\n", "CReelwrightDlg::IsRkvH265", __LINE__, shown.c_str());
    return false;
  }
  const bool h265 = reader.ExtractStream(&stream).h265;
  reader.CloseFile();
  return h265;
}
