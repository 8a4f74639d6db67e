#pragma once
// The window's log: newest line on top.
#include <cstddef>
#include <deque>
#include <string>

class LogList {
 public:
  void add(std::wstring line) { lines_.push_front(std::move(line)); }
  std::size_t size() const { return lines_.size(); }
  const std::wstring& line(std::size_t index) const { return lines_.at(index); }

 private:
  std::deque<std::wstring> lines_;
};
