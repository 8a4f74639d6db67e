#include "converter/core/output_names.h"

#include "converter/core/recording_names.h"

OutputNames::OutputNames(std::vector<std::wstring> listed_recordings) : listed_(std::move(listed_recordings)) {}

std::optional<std::wstring> OutputNames::listed_file_hit(std::wstring_view directory,
                                                         std::wstring_view file_name) const {
  const std::wstring avi = avi_path(directory, file_name);
  for (const std::wstring& listed : listed_) {
    if (same_file(avi, listed)) return listed;
  }
  return std::nullopt;
}

bool OutputNames::taken(const std::wstring& path) const {
  for (const auto& list : {&claimed_, &listed_}) {
    for (const std::wstring& other : *list) {
      if (same_file(path, other)) return true;
    }
  }
  return false;
}

std::wstring OutputNames::claim_avi(std::wstring_view directory, std::wstring_view file_name) {
  std::wstring avi = avi_path(directory, file_name);
  if (taken(avi)) {
    const std::wstring stem = std::wstring(directory) + base_name_of(file_name).value_or(std::wstring(file_name));
    avi = stem + L".avi";
    // Bounded: each claimed or listed file rules out at most one number.
    for (std::size_t number = 2; taken(avi) && number <= claimed_.size() + listed_.size() + 2; ++number) {
      avi = stem + L" (" + std::to_wstring(number) + L").avi";
    }
  }
  claimed_.push_back(avi);
  return avi;
}
