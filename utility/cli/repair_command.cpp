// repair: a recording that was cut, never closed or damaged, written anew as a complete one.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/files.h"
#include "utility/cli/commands.h"
#include "utility/cli/recording_repair.h"

namespace cli {
namespace {

// Carries out the repair command by checking the two paths, reading the damaged recording through
// a file-backed byte_source_t, and asking plan_repair what can be kept. Only when that plan is
// usable does it create the new file and hand a file-backed byte_sink_t to write_repaired. Each
// read seeks first, so one FILE serves both the plan and the write. A failed write, flush or close
// removes the new file. Otherwise report prints the plan's counts and findings, as text lines or
// as one JSON object.
struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

class file_source_t final : public repair::byte_source_t {
 public:
  // The size is taken once. A negative value means the size is unknown, and run_repair refuses
  // such a file before any read.
  explicit file_source_t(std::FILE* file) : file_(file), size_(platform::file_size(file)) {}
  std::int64_t size() const override { return size_; }
  bool read_at(std::int64_t offset, void* buffer, std::size_t n) override {
    // Compares n with the bytes left instead of adding offset and n, so nothing overflows. With
    // size 100, offset 90 and n 20, 20 > 10 gives false, while a read ending exactly at the end
    // passes.
    if (offset < 0 || offset > size_ || static_cast<std::int64_t>(n) > size_ - offset) return false;
    // Every read seeks first, since plan and write ask for offsets in any order. A short fread
    // counts as a failure.
    return platform::seek(file_, offset, SEEK_SET) && std::fread(buffer, 1, n, file_) == n;
  }

 private:
  std::FILE* file_;
  std::int64_t size_;
};

class file_sink_t final : public repair::byte_sink_t {
 public:
  explicit file_sink_t(std::FILE* file) : file_(file) {}
  bool write(const void* data, std::size_t n) override {
    // An empty write succeeds without touching the file.
    return n == 0 || std::fwrite(data, 1, n, file_) == n;
  }

 private:
  std::FILE* file_;
};

std::string seconds_text(std::uint64_t ms) {
  char text[32];
  // Two decimals, so 1234 ms prints as 1.23.
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(ms) / 1000.0);
  return text;
}

std::string findings_json(const repair::repair_plan_t& plan) {
  std::string array = "[";
  for (const std::string& finding : plan.findings) {
    // After "[" alone the size is 1, so a comma goes before every element but the first.
    if (array.size() > 1) array += ",";
    array += json_quoted(finding);
  }
  return array + "]";
}

int refuse(const output_t& output, const std::string& in, const repair::repair_plan_t& plan) {
  // In JSON mode the refusal is also printed as an object, then the command fails as in text mode.
  if (output.json) {
    print_line(output, json_object_t()
                           .add("file", in)
                           .add_bool("repaired", false)
                           .add("reason", plan.reason)
                           .add_raw("findings", findings_json(plan))
                           .text());
  }
  return fail("repair: " + in + ": nothing could be saved: " + plan.reason);
}

void report(const output_t& output, const std::string& in, const std::string& out,
            const repair::repair_plan_t& plan) {
  const auto kept = static_cast<std::int64_t>(plan.records.size());
  if (output.json) {
    print_line(output, json_object_t()
                           .add("file", in)
                           .add("out", out)
                           .add_bool("repaired", true)
                           .add("version", std::int64_t{plan.layout.version})
                           .add("kept_frames", kept)
                           .add("kept_seconds", static_cast<double>(plan.kept_ms) / 1000.0)
                           .add("kept_bytes", static_cast<std::int64_t>(plan.kept_bytes))
                           .add("dropped_frames", static_cast<std::int64_t>(plan.dropped_frames))
                           .add("dropped_seconds", static_cast<double>(plan.dropped_ms) / 1000.0)
                           .add("dropped_bytes", static_cast<std::int64_t>(plan.dropped_bytes))
                           .add_raw("findings", findings_json(plan))
                           .text());
    return;
  }
  std::string found;
  for (const std::string& finding : plan.findings) found += (found.empty() ? "" : "; ") + finding;
  print_line(output, in + ": version " + std::to_string(plan.layout.version) + ": " +
                         (found.empty() ? "nothing damaged found" : found));
  print_line(output, "kept " + std::to_string(kept) + " frame(s), " + seconds_text(plan.kept_ms) +
                         " s, " + std::to_string(plan.kept_bytes) + " payload bytes; dropped " +
                         std::to_string(plan.dropped_frames) + " frame(s), " +
                         seconds_text(plan.dropped_ms) + " s, " + std::to_string(plan.dropped_bytes) +
                         " bytes");
  print_line(output, "written: " + out);
}

}  // namespace

int run_repair(const output_t& output, const std::string& in, const std::string& out) {
  const platform::Path in_path = platform::Path(in);
  const platform::Path out_path = platform::Path(out);
  std::error_code error;
  // The error_code overloads do not throw. A failed check counts as not a folder, and the open
  // below decides.
  if (std::filesystem::is_directory(in_path, error)) return fail("repair: " + in + " is a folder, not a recording");
  // A repair writes only a new file: the damaged one, or anything else at OUT, stays as it is.
  if (std::filesystem::exists(out_path, error) || std::filesystem::is_symlink(out_path, error)) {
    // exists follows links, so a link that points nowhere is caught only by is_symlink.
    return fail("repair: " + out + " exists; repair writes only a new file and never replaces one");
  }
  const file_ptr input(platform::open_for_reading(in_path));
  if (!input) return fail("repair: " + in + " cannot be opened for reading");
  file_source_t source(input.get());
  if (source.size() < 0) return fail("repair: the size of " + in + " cannot be had");

  // Planning only reads, so an input with nothing to save leaves no empty output file behind.
  const repair::repair_plan_t plan = repair::plan_repair(source);
  if (!plan.usable) return refuse(output, in, plan);

  file_ptr output_file(platform::create_new_file(out_path));
  if (!output_file) return fail("repair: " + out + " cannot be created (it exists or its folder is missing)");
  // Large writes: the recording goes out front to back once.
  std::vector<char> buffer(1 << 20);
  // The file is closed below while this buffer still lives, and no return comes in between, so the
  // stream never uses the buffer after it is gone.
  std::setvbuf(output_file.get(), buffer.data(), _IOFBF, buffer.size());
  file_sink_t sink(output_file.get());
  bool written = repair::write_repaired(source, plan, sink);
  // Buffered data may fail only when flushed or closed, so each result is combined with the last
  // and any one failure counts.
  written = std::fflush(output_file.get()) == 0 && written;
  // release() hands the FILE to fclose, so the unique_ptr does not close it a second time.
  written = std::fclose(output_file.release()) == 0 && written;
  if (!written) {
    // Only a file this command made is removed: half a recording helps nobody.
    platform::delete_file(out_path);
    return fail("repair: writing " + out + " failed (disk full?); nothing was written");
  }
  report(output, in, out, plan);
  return kExitOk;
}

}  // namespace cli
