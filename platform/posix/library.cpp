#include "platform/library.h"

#include <dlfcn.h>

namespace platform {

// RTLD_NOW: a library with unresolved symbols fails here, not at some later call into it.
void* load_library(const char* name) { return name ? ::dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* load_library_at(const Path& path) { return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

bool free_library(void* handle) { return handle && ::dlclose(handle) == 0; }

void* library_symbol(void* handle, const char* name) { return ::dlsym(handle, name); }

Path module_path_of(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
  std::error_code ignored;
  const Path path(info.dli_fname);
  const Path absolute = std::filesystem::absolute(path, ignored);
  return absolute.empty() ? path : absolute;
}

}  // namespace platform
