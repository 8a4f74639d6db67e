// The byte layout of recordings, checked on the bytes themselves rather than through the records,
// so a mistake in a record's definition cannot hide behind the same mistake in the check.
#include "rkv/format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tools/rkvwriter/rkv_writer.h"

namespace {

using rkvtools::Bytes;

std::uint32_t u32_at(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes.at(offset) | bytes.at(offset + 1) << 8 |
                                    bytes.at(offset + 2) << 16 | bytes.at(offset + 3) << 24);
}

std::uint64_t u64_at(const Bytes& bytes, std::size_t offset) {
  return u32_at(bytes, offset) | std::uint64_t{u32_at(bytes, offset + 4)} << 32;
}

std::string text_at(const Bytes& bytes, std::size_t offset, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(bytes.data() + offset), size);
  return text.substr(0, text.find('\0'));
}

rkvtools::RecordingPlan header_plan(int version) {
  rkvtools::RecordingPlan plan;
  plan.version = version;
  for (std::uint32_t i = 0; i < 7; ++i) plan.stream_params[i] = 0x1000 + i;
  plan.duration_seconds = 61;
  plan.start_text = "2024-1-2 3:04:05";
  plan.end_text = "2024-01-02 03:05:06";
  plan.start_ms = 0x0102030405060708ull;
  plan.end_ms = 0x1112131415161718ull;
  plan.extra_value = 0xCAFE;
  plan.text_1 = "front door";
  plan.text_2 = std::string(68, 'x');  // fills the field, no terminator
  return plan;
}

TEST(RkvFormat, VersionOneHeaderOffsets) {
  const Bytes bytes = rkvtools::build_recording(header_plan(1));
  ASSERT_EQ(bytes.size(), rkv::kHeadSizeV1);
  EXPECT_EQ(text_at(bytes, 0, 32), "rkv v1.0");
  for (std::size_t i = 8; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(u32_at(bytes, 36 + 4 * i), 0x1000 + i);
  EXPECT_EQ(u32_at(bytes, 64), 61u);
  EXPECT_EQ(text_at(bytes, 68, 24), "2024-1-2 3:04:05");
  EXPECT_EQ(text_at(bytes, 92, 24), "2024-01-02 03:05:06");
  EXPECT_EQ(text_at(bytes, 120, 68), "front door");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 188), 68), std::string(68, 'x'));
}

TEST(RkvFormat, VersionTwoAndThreeHeaderOffsets) {
  for (int version : {2, 3}) {
    SCOPED_TRACE(version);
    rkvtools::RecordingPlan plan = header_plan(version);
    plan.seek_index = false;
    const Bytes bytes = rkvtools::build_recording(plan);
    ASSERT_EQ(bytes.size(), 224u);
    EXPECT_EQ(text_at(bytes, 0, 32), version == 2 ? "rkv v2.0" : "rkv v3.0");
    EXPECT_EQ(u32_at(bytes, 32), 224u);
    for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(u32_at(bytes, 36 + 4 * i), 0x1000 + i);
    EXPECT_EQ(u32_at(bytes, 64), 61u);
    EXPECT_EQ(u64_at(bytes, 68), 0x0102030405060708ull);
    EXPECT_EQ(u64_at(bytes, 76), 0x1112131415161718ull);
    EXPECT_EQ(u32_at(bytes, 84), 0xCAFEu);
    EXPECT_EQ(text_at(bytes, 88, 68), "front door");
    EXPECT_EQ(bytes[156], 'x');
    EXPECT_EQ(bytes[223], 'x');
  }
}

TEST(RkvFormat, FrameRecordLayoutAndVersionThreePadding) {
  struct Case {
    int version;
    std::size_t first_length;
    std::size_t expected_second_header;  // offset of the second record header
  };
  const Case cases[] = {
      {3, 8, 224 + 16 + 8},      // a multiple of 4: no padding
      {3, 9, 224 + 16 + 9 + 3},  // three zero bytes
      {3, 5, 224 + 16 + 5 + 3},
      {3, 7, 224 + 16 + 7 + 1},
      {2, 9, 224 + 16 + 9},      // version 2 never pads
      {1, 9, 256 + 12 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v" << c.version << " length " << c.first_length);
    rkvtools::RecordingPlan plan;
    plan.version = c.version;
    plan.seek_index = false;
    plan.frames = {{33, 0x0000000500000007ull, rkvtools::make_payload(c.first_length, 1), {}},
                   {34, 40, rkvtools::make_payload(4, 2), {}}};
    const Bytes bytes = rkvtools::build_recording(plan);
    const std::size_t first = c.version == 1 ? 256 : 224;
    EXPECT_EQ(u32_at(bytes, first), 33u);
    if (c.version == 1) {
      EXPECT_EQ(u32_at(bytes, first + 4), 7u);  // 32-bit time
      EXPECT_EQ(u32_at(bytes, first + 8), c.first_length);
    } else {
      EXPECT_EQ(u32_at(bytes, first + 4), 7u);   // low word
      EXPECT_EQ(u32_at(bytes, first + 8), 5u);   // high word
      EXPECT_EQ(u32_at(bytes, first + 12), c.first_length);
    }
    for (std::size_t i = first + (c.version == 1 ? 12 : 16) + c.first_length;
         i < c.expected_second_header; ++i) {
      EXPECT_EQ(bytes[i], 0) << i;
    }
    EXPECT_EQ(u32_at(bytes, c.expected_second_header), 34u);
  }
}

TEST(RkvFormat, SeekIndexEndsWithItsSize) {
  rkvtools::RecordingPlan plan;
  plan.version = 3;
  for (std::uint64_t t = 0; t <= 10'000; t += 500) {
    // Key pictures every 2 s, stored as version 3 stores them (1), the others as 0.
    plan.frames.push_back({t % 2000 == 0 ? 1u : 0u, t, rkvtools::make_payload(10, 0), {}});
  }
  const Bytes bytes = rkvtools::build_recording(plan);
  // One entry for the first frame and one for each later frame 3000 ms after the last entry's.
  const std::uint32_t entries = 4;  // 0, 3000, 6000, 9000
  EXPECT_EQ(u32_at(bytes, bytes.size() - 4), 4 * entries);
  const std::size_t table = bytes.size() - 4 - 4 * entries;
  EXPECT_EQ(u32_at(bytes, table), 0u);  // the first record, right after the header
  for (std::uint32_t k = 1; k < entries; ++k) {
    // Each entry points at a record header with a key frame code.
    const std::uint32_t offset = u32_at(bytes, table + 4 * k);
    EXPECT_EQ(u32_at(bytes, 224 + offset), 1u) << k;
  }

  plan.frames.clear();
  const Bytes empty = rkvtools::build_recording(plan);
  EXPECT_EQ(empty.size(), 224u + 4u);  // N = 0: the trailer alone
  EXPECT_EQ(u32_at(empty, 224), 0u);
}

TEST(RkvFormat, PaddingRule) {
  EXPECT_EQ(rkv::padding_after_payload_v3(5), 3u);
  EXPECT_EQ(rkv::padding_after_payload_v3(8), 0u);
  EXPECT_EQ(rkv::padding_after_payload_v3(9), 3u);
  EXPECT_EQ(rkv::padding_after_payload_v3(10), 2u);
  EXPECT_EQ(rkv::padding_after_payload_v3(11), 1u);
}

}  // namespace

namespace {

// The stored codes and the types players report must tell the same pictures apart: a version 3
// code is a picture exactly when the type it is reported as is one, and every code the
// recorder writes is one players take.
TEST(RkvFrameCodes, StoredAndReportedRulesAgree) {
  for (std::uint32_t code = 0; code < 80; ++code) {
    const std::int32_t reported = rkv::reported_type_v3(code);
    EXPECT_EQ(rkv::holds_picture(3, code), rkv::is_reported_picture(3, reported)) << code;
    EXPECT_EQ(rkv::holds_picture(1, code), rkv::is_reported_picture(1, static_cast<std::int32_t>(code)))
        << code;
  }
  bool key_seen = false;
  for (const std::int16_t input : {rkv::input_type::picture, rkv::input_type::key_picture,
                                   rkv::input_type::key_picture, rkv::input_type::other_5,
                                   rkv::input_type::other_6}) {
    std::uint32_t stored = 0;
    ASSERT_TRUE(rkv::map_frame_type(input, key_seen, stored)) << input;
    EXPECT_TRUE(rkv::player_takes(3, stored)) << input;
    const bool picture = input == rkv::input_type::picture || input == rkv::input_type::key_picture;
    EXPECT_EQ(rkv::holds_picture(3, stored), picture) << input;
    if (input == rkv::input_type::key_picture) {
      EXPECT_EQ(rkv::reported_type_v3(stored), rkv::reported_type::key_picture);
    }
  }
}

}  // namespace
