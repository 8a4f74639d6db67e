#pragma once
// Fills a file list from what a person names: recordings, and folders that are walked for them.
// The command line, the window's command line and the window's drops all go through here, so a
// folder is read the same way everywhere.
#include <optional>
#include <string>
#include <vector>

#include "converter/core/file_list.h"

struct CollectOptions {
  // Folders are walked for recordings (a name ending in ".rkv", any case), all levels down.
  // Without it a folder is skipped.
  bool walk_folders = false;
  // Every AVI goes below this folder (ending in a separator or not); a recording found in a
  // walked folder keeps its place below that folder there. Empty: beside the recording.
  std::wstring output_directory;
};

struct SkippedInput {
  enum class Why {
    folder,          // a folder while folders are not walked
    listed_already,  // the same file is on the list already
    unreadable,      // a folder that could not be read to its end
  };
  std::wstring path;
  Why why;
};

// The text standard error shows for a skipped input.
const char* skipped_reason(SkippedInput::Why why);

struct CollectResult {
  std::size_t added = 0;
  std::vector<SkippedInput> skipped;
};

// Adds a row for every recording the inputs name, in their order; a walked folder's recordings
// come in the order of their paths below it (folders and names compared as texts), so two walks
// of the same tree list it alike. Paths are made absolute first.
CollectResult collect_recordings(FileList& list, const std::vector<std::wstring>& inputs,
                                 const CollectOptions& options);

// Whether a file name ends in ".rkv", ignoring case.
bool has_recording_extension(std::wstring_view file_name);
