#pragma once
// State that the converter's window, its conversion worker and the worker's monitors share.
#include <mutex>
#include <string>

// A text written by one thread and read by others; readers work on a copy.
class SharedText {
 public:
  void set(std::wstring text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  std::wstring get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::wstring text_;
};

struct JobState {
  // The recording being converted, without its extension: the name under which progress for
  // it is shown. Set by IsRkvH265.
  SharedText current_base_name;
};
