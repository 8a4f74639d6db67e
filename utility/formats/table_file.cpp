#include "utility/formats/table_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <utility>  // before Asio (Boost 1.74 and C++20)

#include <boost/asio/ip/address.hpp>

namespace utility {

bool is_table_address(const std::string& text) {
  boost::system::error_code error;
  const auto address = boost::asio::ip::make_address(text, error);
  if (error) return false;
  // Some systems' parsers also take short IPv4 forms ("10.0.0"); only the dotted quad is one.
  return !address.is_v4() || address.to_string() == text;
}

namespace {

struct file_closer_t {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_t = std::unique_ptr<std::FILE, file_closer_t>;

std::string system_reason() { return std::strerror(errno); }

// The table file opened (made empty when missing) and locked; still the file the path names
// once the lock is had, since a save may have put a new file in its place meanwhile.
file_t locked_table(const platform::Path& path, std::string& why) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    file_t file(platform::open_for_appending(path));
    if (!file) {
      why = "cannot open it (" + system_reason() + ")";
      return nullptr;
    }
    // Unbuffered: what a write could not put in the file is known at once, and taken back.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    if (!platform::lock_file(file.get(), kTableLockLimit)) {
      why = "another writer holds it for more than " +
            std::to_string(kTableLockLimit.count() / 1000) + " s";
      return nullptr;
    }
    if (platform::is_same_file(file.get(), path)) return file;
  }
  why = "it keeps being replaced";
  return nullptr;
}

bool read_whole(std::FILE* file, std::string& text) {
  if (!platform::seek(file, 0, SEEK_SET)) return false;
  text.clear();
  std::vector<char> chunk(65536);
  for (;;) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
    text.append(chunk.data(), n);
    if (n < chunk.size()) return std::ferror(file) == 0;
  }
}

// A name beside the target that nobody else has: made exclusively, never an existing file or
// link, so nothing planted there is followed or written.
file_t new_file_beside(const platform::Path& target, platform::Path& made) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    platform::Path candidate = target;
    candidate += ".saving-" + std::to_string(stamp) + "-" + std::to_string(counter++);
    if (std::FILE* file = platform::create_new_file(candidate)) {
      made = candidate;
      return file_t(file);
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

bool save_name_table(const platform::Path& path, const name_table_t& table, std::string& why) {
  const platform::Path target = platform::link_target(path);
  file_t lock = locked_table(target, why);
  if (!lock) return false;
  name_table_t merged = table;
  std::string now;
  if (read_whole(lock.get(), now)) parse_name_table(now, merged);
  const std::string text = compose_name_table(merged);

  platform::Path temporary;
  file_t out = new_file_beside(target, temporary);
  if (!out) {
    why = "cannot make a new file beside it (" + system_reason() + ")";
    return false;
  }
  bool ok = platform::copy_file_mode(target, out.get());
  if (!ok) why = "cannot give the new file the table's permissions (" + system_reason() + ")";
  if (ok && !text.empty() && std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) {
    why = "cannot write the new file (" + system_reason() + ")";
    ok = false;
  }
  if (ok && !platform::flush_to_disk(out.get())) {
    why = "cannot write the new file (" + system_reason() + ")";
    ok = false;
  }
  if (std::fclose(out.release()) != 0 && ok) {
    why = "cannot write the new file (" + system_reason() + ")";
    ok = false;
  }
  if (ok) {
    std::FILE* held = lock.release();
    ok = platform::replace_held_file(temporary, target, held);
    if (!ok) why = "cannot put the new file in its place (" + system_reason() + ")";
    lock.reset(held);
  }
  if (!ok) platform::delete_file(temporary);
  return ok;
}

namespace {

// The line end the file uses: CR LF when it has one, else LF when it has one, else the saved
// form's CR LF.
std::string line_end_of(const std::string& text) {
  const std::size_t lf = text.find('\n');
  if (lf == std::string::npos) return "\r\n";
  return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

std::size_t token_count(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = text.find_first_not_of(" \r\n");
  while (at != std::string_view::npos) {
    ++count;
    const std::size_t end = text.find_first_of(" \r\n", at);
    at = end == std::string_view::npos ? end : text.find_first_not_of(" \r\n", end);
  }
  return count;
}

}  // namespace

table_add_t add_to_name_table(const platform::Path& path, const std::string& name,
                              const std::string& address, std::string& why) {
  const file_t file = locked_table(path, why);
  if (!file) return table_add_t::failed;
  std::string text;
  if (!read_whole(file.get(), text)) {
    why = "cannot read it (" + system_reason() + ")";
    return table_add_t::failed;
  }
  name_table_t table;
  parse_name_table(text, table);
  if (const auto known = table.find(name); known != table.end()) {
    why = known->second;
    return table_add_t::known;
  }
  // The file is read in pairs: after a word without its partner the new pair would be read
  // shifted, its name as that word's address.
  if (token_count(text) % 2 != 0) {
    why = "it ends with a word without an address (one of its lines is not a name and an "
          "address); nothing was added";
    return table_add_t::failed;
  }
  const std::string line_end = line_end_of(text);
  std::string line;
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') line = line_end;
  line += name + " " + address + line_end;
  const std::int64_t old_size = static_cast<std::int64_t>(text.size());
  const bool written = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size() &&
                       platform::flush_to_disk(file.get());
  if (!written) {
    why = "cannot write it (" + system_reason() + ")";
    // What went out in part is taken back: the file is as it was.
    std::clearerr(file.get());
    platform::truncate_file(file.get(), old_size);
    return table_add_t::failed;
  }
  return table_add_t::added;
}

}  // namespace utility
