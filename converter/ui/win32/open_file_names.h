#pragma once
// The paths that the file-open dialog returns in its buffer with several files selectable: either
// one full path, or the folder followed by each chosen name, every part ended by a NUL and the
// whole by a second NUL.
#include <string>
#include <vector>

std::vector<std::wstring> paths_from_open_file_names(const wchar_t* buffer);
