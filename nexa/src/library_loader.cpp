#include <atomic>
#include <cstdio>
#include <string>

#include "nexa/bio.h"
#include "nexa/src/library_names.h"
#include "platform/library.h"

namespace {

// Any address inside nexa tells which file nexa was loaded from.
const char nexa_anchor = 0;

platform::Path nexa_file() { return platform::module_path_of(&nexa_anchor); }

// Installed on Linux, the programs' plug-ins, component libraries and list files live in a
// folder of their own below nexa's (lib/<triplet>/reelwright), out of the system's library
// search; on Windows every DLL and list file sits beside the programs.
platform::Path private_dir() {
#if defined(_WIN32) || !defined(NEXA_PRIVATE_FOLDER)
  return {};
#else
  const platform::Path self = nexa_file();
  return self.empty() ? platform::Path() : self.parent_path() / NEXA_PRIVATE_FOLDER;
#endif
}

// nexa's own types and tables must outlive every library that uses them, whoever loaded nexa.
void keep_nexa_loaded() {
  const platform::Path self = nexa_file();
  if (!self.empty()) platform::load_library_at(self);  // held until the process ends
}

void* load_component_library(const char* name) {
#ifdef _WIN32
  return platform::load_library(name);
#else
  const auto candidates = nexa::library_candidates(name, private_dir(), nexa_file().parent_path(),
                                                   platform::executable_path().parent_path(),
                                                   /*map_dll_names=*/true);
  for (const std::string& candidate : candidates) {
    if (void* handle = platform::load_library(candidate.c_str())) return handle;
  }
  return nullptr;
#endif
}

// One name per line, line ends not included; lines of any length; empty lines skipped.
bool read_line(std::FILE* file, std::string& line) {
  line.clear();
  int c = 0;
  while ((c = std::fgetc(file)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return c != EOF || !line.empty();
}

void load_listed_libraries() {
  std::FILE* list = nullptr;
  for (const auto& path : nexa::list_file_candidates(platform::executable_path(), private_dir())) {
    if ((list = platform::open_for_reading(path))) break;
  }
  if (!list) return;
  std::string name;
  while (read_line(list, name)) {
    if (name.empty()) continue;
    if (load_component_library(name.c_str())) {
      std::printf("lib (%s) loaded!\n", name.c_str());
      std::fflush(stdout);
    }
  }
  std::fclose(list);
}

}  // namespace

void* _bio_load_lib_(const char* name) {
  // Cleared before the list is read: a listed library that loads others from its static
  // initialisers gets ordinary loads (on this same thread, so no lock may be held here).
  static std::atomic<bool> first_call{true};
  if (first_call.exchange(false)) {
    keep_nexa_loaded();
    load_listed_libraries();
  }
  if (!name) return nullptr;
  return load_component_library(name);
}

int32_t _bio_free_lib_(void* handle) { return platform::free_library(handle) ? 1 : 0; }
