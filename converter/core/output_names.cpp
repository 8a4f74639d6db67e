/*
 * Resolves each row's AVI path against two lists of file identities: the listed recordings',
 * worked out once in the constructor, and the AVIs already claimed by earlier claim_avi calls. A
 * path counts as taken when its identity matches either list, or when it is a hard link to a
 * listed recording, which only a file-system comparison can catch. claim_avi tries names in turn
 * and records the one it returns.
 */
#include "converter/core/output_names.h"

#include <filesystem>
#include <system_error>

#include "converter/core/recording_names.h"
#include "platform/files.h"

OutputNames::OutputNames(std::vector<std::wstring> listed_recordings) : listed_(std::move(listed_recordings)) {
  listed_identities_.reserve(listed_.size());
  // The identities line up with listed_ by index, so listed_as can return the listed path itself
  // rather than its resolved form.
  for (const std::wstring& listed : listed_) listed_identities_.push_back(file_identity(listed));
}

std::optional<std::wstring> OutputNames::listed_as(const std::wstring& path) const {
  const std::wstring identity = file_identity(path);
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    if (same_identity(identity, listed_identities_[i])) return listed_[i];
  }
  // A hard link names a listed recording under another name: only the file system can tell.
  std::error_code error;
  // The costlier per-file comparison runs only for a file with more than one link; a missing file
  // gives an error and is passed over.
  const auto links = std::filesystem::hard_link_count(platform::path_from_wide(path), error);
  if (!error && links > 1) {
    for (const std::wstring& listed : listed_) {
      if (same_file(path, listed)) return listed;
    }
  }
  return std::nullopt;
}

std::optional<std::wstring> OutputNames::listed_file_hit(std::wstring_view directory,
                                                         std::wstring_view file_name) const {
  return listed_as(avi_path(directory, file_name));
}

bool OutputNames::taken(const std::wstring& path) const {
  const std::wstring identity = file_identity(path);
  for (const std::wstring& claimed : claimed_identities_) {
    if (same_identity(identity, claimed)) return true;
  }
  return listed_as(path).has_value();
}

std::wstring OutputNames::claim_avi(std::wstring_view directory, std::wstring_view file_name) {
  std::wstring avi = avi_path(directory, file_name);
  if (taken(avi)) {
    const std::wstring stem = std::wstring(directory) + base_name_of(file_name).value_or(std::wstring(file_name));
    avi = stem + L".avi";
    // Bounded: each claimed or listed file rules out at most one number.
    for (std::size_t number = 2; taken(avi) && number <= claimed_identities_.size() + listed_.size() + 2; ++number) {
      avi = stem + L" (" + std::to_wstring(number) + L").avi";
    }
  }
  // It is stored as an identity, so a later row that reaches the same file under another spelling
  // is caught by taken.
  claimed_identities_.push_back(file_identity(avi));
  return avi;
}
