#pragma once
// How utility-cli speaks: data on standard output (lines for people, or one JSON object per
// line with --json), explanations of failures on standard error, progress only on a terminal.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct output_t {
  std::FILE* out = stdout;  // the program's own standard output
  bool json = false;
  bool progress = false;  // standard error is a terminal
  // A script reading a running command sees each line at once. A command that prints as fast as
  // it reads turns this off and leaves the lines to the stream's buffer.
  bool flush_each_line = true;
};

// Writes "utility-cli: MESSAGE" to standard error and returns kExitFailure.
int fail(const std::string& message);

// A component status as people read it: "0x20B00003 (not a usable recording)".
std::string status_text(std::int32_t status);

// A text of at most size bytes, ending at its first NUL.
std::string bounded_text(const char* text, std::size_t size);

// One JSON object, built member by member.
class json_object_t {
 public:
  json_object_t& add(std::string_view key, std::string_view value);
  json_object_t& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
  json_object_t& add(std::string_view key, std::int64_t value);
  json_object_t& add(std::string_view key, double value);
  json_object_t& add_bool(std::string_view key, bool value);
  // A value already written as JSON (an array or object).
  json_object_t& add_raw(std::string_view key, std::string_view json);
  std::string text() const { return text_ + "}"; }

 private:
  void key(std::string_view name);
  std::string text_ = "{";
};

std::string json_quoted(std::string_view text);

// A text from the network made safe for a terminal: control characters (C0, DEL, C1, so no
// escape sequence) and bytes that are not UTF-8 become '?'.
std::string terminal_safe(std::string_view text);

// Writes a line to the output, flushed unless the output says otherwise.
void print_line(const output_t& output, const std::string& line);

// "\rLABEL NN%" on standard error while on a terminal; done() ends the line.
class progress_t {
 public:
  progress_t(const output_t& output, std::string label) : on_(output.progress), label_(std::move(label)) {}
  ~progress_t() { done(); }
  void show(double percent);
  void done();

 private:
  bool on_;
  std::string label_;
  int shown_ = -1;
};

}  // namespace cli
