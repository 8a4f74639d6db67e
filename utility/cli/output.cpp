/*
 * Formats everything the command line tool prints: status codes as hex with a meaning, JSON
 * strings and objects, text made harmless for a terminal, output lines, and a progress line on
 * standard error. json_quoted and terminal_safe both use utf8_sequence to pass well-formed UTF-8
 * through whole and to treat any other byte of 0x80 or more on its own. json_object_t grows "{"
 * plus members in text_, and text() only appends the closing brace to a copy, so the builder stays
 * usable. progress_t remembers the last whole percent shown and writes only when it changes.
 */
#include "utility/cli/output.h"

#include <cinttypes>

#include "utility/components.h"

namespace cli {

int fail(const std::string& message) {
  std::fprintf(stderr, "utility-cli: %s\n", message.c_str());
  return kExitFailure;
}

std::string status_text(std::int32_t status) {
  namespace s = utility::status;
  // Codes outside the switch keep this meaning, so any int32 still gets a readable text.
  const char* meaning = "unknown status";
  switch (status) {
    case s::ok: meaning = "success"; break;
    case s::not_ready: meaning = "object not ready"; break;
    case s::bad_argument: meaning = "bad argument or rejected input"; break;
    case s::not_a_recording: meaning = "not a usable recording"; break;
    case s::cannot_open: meaning = "file cannot be opened"; break;
    case s::short_read: meaning = "short read of a header, magic or index"; break;
    case s::cannot_create: meaning = "file cannot be created or written"; break;
    case s::started_twice: meaning = "started twice"; break;
    case s::no_heartbeat: meaning = "no heartbeat answer"; break;
    default: break;
  }
  char code[16];
  // "0x" plus eight hex digits plus the NUL is 11 bytes, within 16; a negative status prints as
  // its two's complement, so -1 gives 0xFFFFFFFF.
  std::snprintf(code, sizeof code, "0x%08" PRIX32, static_cast<std::uint32_t>(status));
  return std::string(code) + " (" + meaning + ")";
}

std::string bounded_text(const char* text, std::size_t size) {
  // The scan stops at size even when there is no NUL, so a fixed-size field that fills its whole
  // buffer is never read past its end.
  std::size_t n = 0;
  while (n < size && text[n] != '\0') ++n;
  return std::string(text, n);
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0 when there is none.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  // Leads C0 and C1 could only start overlong two-byte forms, and F5 to FF start nothing, so they
  // fall through to return 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    // With E0 the second byte must be at least A0, else the three bytes would encode a code point
    // below U+0800, an overlong form.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    // F0 needs a second byte of at least 90 to reject overlong forms; F4 allows at most 8F, so no
    // code point goes past U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as none: a lone E4 as the last byte gives 0.
  if (i + n > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

}  // namespace

// Texts from recordings come in whatever code page their writer used (GBK, say): what is not
// UTF-8 is written as one escape per byte (\u00XX), so every line stays valid UTF-8 JSON.
std::string json_quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      if (const std::size_t n = utf8_sequence(text, i)) {
        out.append(text.substr(i, n));
        i += n - 1;
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += escaped;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string terminal_safe(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8_sequence(text, i);
      // U+0080..U+009F (C2 80..C2 9F) are the C1 controls, CSI among them.
      const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
      if (n && !c1) {
        out.append(text.substr(i, n));
        i += n - 1;
      } else {
        out += '?';
        // A C1 control gives one '?' for both of its bytes. A malformed byte gives n of 0, so only
        // that byte is replaced.
        if (n) i += n - 1;
      }
      continue;
    }
    // Newline and tab are replaced too, so a text always stays on one line.
    out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  return out;
}

void json_object_t::key(std::string_view name) {
  // text_ starts as "{", so a size above 1 means a member is already written, and every member but
  // the first gets a leading comma. Repeated names are not checked.
  if (text_.size() > 1) text_ += ",";
  text_ += json_quoted(name) + ":";
}

json_object_t& json_object_t::add(std::string_view name, std::string_view value) {
  key(name);
  text_ += json_quoted(value);
  return *this;
}

json_object_t& json_object_t::add(std::string_view name, std::int64_t value) {
  key(name);
  text_ += std::to_string(value);
  return *this;
}

json_object_t& json_object_t::add(std::string_view name, double value) {
  key(name);
  char number[32];
  // Three decimals always: 2.5 is written as 2.500.
  std::snprintf(number, sizeof number, "%.3f", value);
  text_ += number;
  return *this;
}

json_object_t& json_object_t::add_bool(std::string_view name, bool value) {
  key(name);
  text_ += value ? "true" : "false";
  return *this;
}

json_object_t& json_object_t::add_raw(std::string_view name, std::string_view json) {
  key(name);
  // The text goes in unchecked, so the caller must pass valid JSON or the object will not parse.
  text_ += json;
  return *this;
}

void print_line(const output_t& output, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), output.out);
  std::fputc('\n', output.out);
  // Flushing is left to the stream's buffer when flush_each_line is off; the caller then flushes
  // at the end.
  if (output.flush_each_line) std::fflush(output.out);
}

void progress_t::show(double percent) {
  if (!on_) return;
  // The fraction is truncated, so 99.9 shows 99, and the line is redrawn only when the whole
  // number changes. shown_ starts at -1, so even 0 is drawn the first time.
  const int whole = static_cast<int>(percent);
  if (whole == shown_) return;
  shown_ = whole;
  std::fprintf(stderr, "\r%s %3d%%", label_.c_str(), whole);
  std::fflush(stderr);
}

void progress_t::done() {
  // The newline is written only if something was shown. Clearing on_ makes later show() calls, and
  // the destructor's done(), do nothing.
  if (!on_ || shown_ < 0) return;
  std::fputs("\n", stderr);
  shown_ = -1;
  on_ = false;
}

}  // namespace cli
