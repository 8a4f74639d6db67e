#pragma once
// Test-side access to "uid.impl.utility.local_capture": the plug-in loaded by name, the one
// slot called without an object, as hosts call it.
#include <nexa/nexa.h>

#include <cstdint>
#include <string>

#include "utility/capture.h"

namespace captest {

inline vtbl_m* capture_type() {
  static vtbl_m* table = [] {
    _bio_load_lib_("utility.dll");
    return _bio_query_type_(utility::capture::uid);
  }();
  return table;
}

// The capture's bitmap reference: a record whose first pointer-sized field is the bitmap.
struct BitmapRef {
  void* bitmap;
  std::uint32_t caller_data;
};

inline std::int32_t capture(const char* path, const void* ref, std::int32_t format) {
  return utility::capture::capture.of(capture_type())(path, ref, format);
}

}  // namespace captest
