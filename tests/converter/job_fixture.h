#pragma once
// A conversion job driven as the window drives it, with stand-in tools beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "converter/core/conversion_job.h"
#include "converter/core/file_list.h"
#include "converter/core/queued_job_host.h"
#include "platform/text.h"
#include "tests/support/tool_folder.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace jobtest {

using namespace std::chrono_literals;

inline std::wstring wide(const std::filesystem::path& path) { return platform::wide_from_path(path); }
inline std::string utf8(const std::wstring& text) { return platform::utf8_from_wide(text); }

// A small recording: H.264 frame codes (0, 1, 2) or H.265 ones (32, 33).
inline void write_recording(const std::filesystem::path& path, bool h265, int version = 3) {
  rkvtools::RecordingPlan plan;
  plan.version = version;
  for (std::uint32_t i = 0; i < 6; ++i) {
    // H.265 gets 32 for the first frame and 33 after it; H.264 gets 0, then 1, then 2 for the
    // rest.
    const std::uint32_t code = h265 ? (i == 0 ? 32u : 33u) : (i == 0 ? 0u : (i == 1 ? 1u : 2u));
    // Six frames 40 apart, from 0 to 200, with payloads of 50 to 55 bytes.
    plan.frames.push_back({code, i * 40ull, rkvtools::make_payload(50 + i, static_cast<std::uint8_t>(i)), {}});
  }
  ASSERT_TRUE(rkvtools::write_file(path, rkvtools::build_recording(plan)));
}

class JobFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    tools.install("fake_tool", "StreamPacker");
    tools.install("fake_tool", "ffmpeg");
    std::filesystem::create_directories(folder);
    host.on_status_changed = [this](std::size_t row) {
      seen.push_back({list.row(row).name, list.row(row).status});
    };
  }

  ToolPaths tool_paths() const {
    return {tools.path() / ("StreamPacker" + std::string(testsupport::kExe)),
            tools.path() / ("ffmpeg" + std::string(testsupport::kExe))};
  }

  std::filesystem::path add_recording(const std::string& name, bool h265 = false) {
    const auto path = folder / platform::path_from_wide(platform::wide_from_utf8(name));
    write_recording(path, h265);
    EXPECT_TRUE(list.add(wide(path)));
    return path;
  }

  void run_job() {
    ConversionJob job(host, state, tool_paths(), timings);
    job.start();
    // Runs the host's queue on this thread until the job reports its end, and only then joins the
    // job's thread.
    host.run_until_job_ended();
    job.join();
  }

  // The log's messages without their time stamps, oldest first; every stamp is checked.
  std::vector<std::wstring> messages() const {
    // The stamp is 24 characters long, as in 2026-01-02 10:11:12.0123, which is why each line is
    // cut at 24.
    static const std::wregex stamp(L"\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{4}");
    std::vector<std::wstring> out;
    for (const auto& line : host.log_lines()) {
      EXPECT_GE(line.size(), 24u);
      EXPECT_TRUE(std::regex_match(line.substr(0, 24), stamp)) << utf8(line);
      out.push_back(line.substr(24));
    }
    return out;
  }

  std::vector<std::wstring> statuses_of(const std::wstring& name) const {
    std::vector<std::wstring> out;
    for (const auto& [row, status] : seen) {
      if (row == name) out.push_back(status);
    }
    return out;
  }

  testsupport::ToolFolder tools;
  testsupport::TempDir recordings;
  // folder is built from recordings, and host from list, so both must stay declared after the
  // member they use.
  std::filesystem::path folder = recordings / "rec";
  FileList list;
  JobState state;
  QueuedJobHost host{list};
  JobTimings timings{1500ms, 100ms, 60000ms};
  std::vector<std::pair<std::wstring, std::wstring>> seen;
};

}  // namespace jobtest
