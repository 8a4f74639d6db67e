// reelwright-cli over a whole device export: channel folders whose recordings share their names,
// walked (-r), converted two at a time (-j 2) into a mirrored output tree (-o), every AVI read
// back by ffprobe and decoded by ffmpeg; -n keeps what is there; --json lines parse.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <regex>
#include <set>

#include "tests/converter/video_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_folder.h"

namespace {

using rkvtools::Codec;
using testsupport::lines_of;
using testsupport::run_program;

constexpr int kFrames = 10;
constexpr int kPerChannel = 20;

bool valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

class Export : public testing::Test {
 protected:
  void SetUp() override {
    auto found = testsupport::VideoTools::find();
    if (!found) GTEST_SKIP() << "no ffmpeg";
    video_ = *found;
    cli_ = tools_.install("reelwright-cli", "reelwright-cli");
    tools_.install("StreamPacker", "StreamPacker");
    // ffmpeg comes from PATH: none lies beside the converter here.
    const auto h264 = testsupport::encode_clip(video_, dir_.path(), Codec::h264, kFrames, 5);
    const auto h265 = testsupport::encode_clip(video_, dir_.path(), Codec::h265, kFrames, 5);
    h264_ = rkvtools::build_recording(testsupport::recording_plan(h264, Codec::h264, 3, testsupport::Form::camera, 25));
    h265_ = rkvtools::build_recording(testsupport::recording_plan(h265, Codec::h265, 2, testsupport::Form::camera, 25));
  }

  // ch01 holds H.264 recordings, ch02 H.265 ones, under the same names 0001.rkv ... 0020.rkv.
  std::vector<std::string> make_export(int per_channel) {
    std::vector<std::string> relative;
    for (const char* channel : {"ch01", "ch02"}) {
      std::filesystem::create_directories(export_ / channel);
      for (int i = 1; i <= per_channel; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.rkv", i);
        const std::string path = std::string(channel) + "/" + name;
        EXPECT_TRUE(rkvtools::write_file(export_ / path, std::string(channel) == "ch01" ? h264_ : h265_));
        relative.push_back(path);
      }
    }
    return relative;
  }

  static std::string avi_of(const std::string& relative) { return relative.substr(0, relative.size() - 4) + ".avi"; }

  testsupport::VideoTools video_;
  testsupport::ToolFolder tools_;
  testsupport::TempDir dir_;
  std::filesystem::path cli_;
  rkvtools::Bytes h264_, h265_;
  std::filesystem::path export_ = dir_.path() / "export";
  std::filesystem::path out_ = dir_.path() / "out" / "made";
};

TEST_F(Export, TwoChannelsOfOneNameConvertTwoAtATimeIntoAMirroredTree) {
  const auto relative = make_export(kPerChannel);
  // A stray file that is no recording stays out; a recording's extension counts in any case.
  rkvtools::write_file(export_ / "ch01" / "notes.txt", h264_);
  std::filesystem::rename(export_ / "ch02" / "0020.rkv", export_ / "ch02" / "0020.RKV");
  const auto result = run_program(cli_, {L"-j", L"2", L"-r", L"-o", out_.wstring(), export_.wstring()});
  ASSERT_EQ(result.exit_code, 0) << result.out;

  for (std::string path : relative) {
    if (path == "ch02/0020.rkv") path = "ch02/0020.RKV";
    const auto avi = out_ / avi_of(path);
    ASSERT_TRUE(std::filesystem::exists(avi)) << avi;
    const auto probe = testsupport::probe(video_, avi);
    EXPECT_EQ(probe.frames, kFrames) << avi;
    EXPECT_NEAR(probe.duration, kFrames / 25.0, 0.08) << avi;
    EXPECT_EQ(probe.decode_exit, 0) << avi;
    EXPECT_EQ(probe.decode_errors, "") << avi;
    EXPECT_EQ(probe.codec, path.rfind("ch01", 0) == 0 ? "h264" : "mpeg4") << avi;
  }
  // Nothing beside the recordings: the export may be read-only media.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(export_)) files += entry.is_regular_file();
  EXPECT_EQ(files, relative.size() + 1);

  // The log: every line about a recording names it (rows overlap), and each row starts and ends
  // once; the table is in the walk's order, the shared names by their paths.
  const auto lines = lines_of(result.out);
  ASSERT_EQ(lines.size(), 2 + 2 * relative.size() + relative.size());
  std::map<std::string, int> started, ended;
  static const std::regex tagged(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{4}\[([^\]]+)\] 转码任务\[(\d{4}\.(rkv|RKV))\](开始\.\.\.|结束\.))");
  for (std::size_t i = 1; i + 1 + relative.size() < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, tagged)) << lines[i];
    const std::string label = match[1];
    EXPECT_EQ(label.substr(label.size() - 8), match[2].str());
    (match[4] == "开始..." ? started : ended)[label]++;
  }
  EXPECT_EQ(started.size(), relative.size());
  EXPECT_EQ(ended.size(), relative.size());
  for (std::size_t i = 0; i < relative.size(); ++i) {
    std::string path = relative[i];
    if (path == "ch02/0020.rkv") path = "ch02/0020.RKV";
    const std::string expected_label = (export_ / path).string();
    EXPECT_EQ(lines[lines.size() - relative.size() + i], expected_label + "\t√");
    EXPECT_EQ(started[expected_label], 1) << expected_label;
    EXPECT_EQ(ended[expected_label], 1) << expected_label;
  }
}

TEST_F(Export, NoClobberKeepsAnExistingAviAndFailsItsRow) {
  make_export(2);
  std::filesystem::create_directories(out_ / "ch01");
  const std::string mine = "not a video, but mine";
  testsupport::write_all(out_ / "ch01" / "0001.avi", mine);
  const auto result = run_program(cli_, {L"-n", L"-r", L"-j2", L"--output-dir=" + out_.wstring(), export_.wstring()});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const auto kept = testsupport::read_all(out_ / "ch01" / "0001.avi");
  EXPECT_EQ(kept, mine);
  const auto lines = lines_of(result.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), (export_ / "ch01" / "0001.rkv").string() + "\t×\texists"), lines.end())
      << result.out;
  for (const char* made : {"ch01/0002.avi", "ch02/0001.avi", "ch02/0002.avi"}) {
    EXPECT_EQ(testsupport::probe(video_, out_ / made).frames, kFrames) << made;
  }
  // Without -n the AVI from before the job is replaced.
  const auto again = run_program(cli_, {L"-r", L"-o", out_.wstring(), export_.wstring()});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(testsupport::probe(video_, out_ / "ch01" / "0001.avi").frames, kFrames);
}

TEST_F(Export, JsonLinesParseAndStayUtf8WhateverTheNames) {
  make_export(1);
  // A file name that is no UTF-8 (a byte of another code page).
  const std::filesystem::path odd = export_ / "ch01" / std::string("caf\xe9.rkv");
  rkvtools::write_file(odd, h264_);
  const auto folder = dir_.path() / "plain-folder";
  std::filesystem::create_directories(folder);
  const auto result = run_program(cli_, {L"--json", L"-j", L"2", L"-r", L"-o", out_.wstring(), export_.wstring()});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  std::size_t logs = 0;
  std::map<std::string, QJsonObject> rows;
  for (const auto& line : lines_of(result.out)) {
    ASSERT_TRUE(valid_utf8(line)) << line;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    ASSERT_TRUE(document.isObject()) << line;
    const QJsonObject object = document.object();
    if (object["type"].toString() == "log") {
      ++logs;
      EXPECT_FALSE(object["line"].toString().isEmpty());
    } else {
      ASSERT_EQ(object["type"].toString(), "row") << line;
      rows[object["recording"].toString().toStdString()] = object;
    }
  }
  EXPECT_EQ(logs, 2u + 2 * 3);
  ASSERT_EQ(rows.size(), 3u) << result.out;
  for (const auto& [recording, row] : rows) {
    EXPECT_EQ(row["status"].toString(), QStringLiteral("√")) << recording;
    EXPECT_TRUE(row["error"].isNull()) << recording;
    EXPECT_GE(row["seconds"].toDouble(), 0.0);
    EXPECT_GT(row["seconds"].toDouble(), 0.0);
    EXPECT_TRUE(row["output"].toString().endsWith(".avi")) << recording;
  }
  const auto plain = rows.find((export_ / "ch02" / "0001.rkv").string());
  ASSERT_NE(plain, rows.end());
  EXPECT_EQ(plain->second["output"].toString().toStdString(), (out_ / "ch02" / "0001.avi").string());

  // A folder without -r is a row "×" with the reason, and fails the run.
  const auto skipped = run_program(cli_, {L"--json", folder.wstring()});
  EXPECT_EQ(skipped.exit_code, 1);
  const auto lines = lines_of(skipped.out);
  ASSERT_FALSE(lines.empty()) << skipped.out;
  const QJsonObject row = QJsonDocument::fromJson(QByteArray::fromStdString(lines.front())).object();
  EXPECT_EQ(row["status"].toString(), QStringLiteral("×"));
  EXPECT_TRUE(row["error"].toString().contains("folder")) << lines.front();
}

}  // namespace
