// The cut of elementary streams into access units, with and without delimiters.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/synthetic_stream.h"
#include "rkv/access_units.h"

namespace {

using rkv::video_codec_t;
using clitest::bytes_t;

// One parameterised case: a named generated stream, its codec and the number of units it must cut
// into. The key flags are checked only for as many leading units as the vector holds.
struct cut_case_t {
  const char* name;
  bytes_t stream;
  video_codec_t codec;
  std::size_t units;
  std::vector<bool> keys;  // of the first units
};

class AccessUnitCut : public ::testing::TestWithParam<cut_case_t> {};

// Units must tile the stream exactly. Each one is non-empty and starts where the last ended, the
// first at offset zero, and the last ends at the stream's size.
TEST_P(AccessUnitCut, UnitsFollowEachOtherAndCoverTheStream) {
  const cut_case_t& c = GetParam();
  const auto units = rkv::split_access_units(c.stream.data(), c.stream.size(), c.codec);
  ASSERT_EQ(units.size(), c.units);
  std::size_t expected_offset = 0;
  for (const auto& unit : units) {
    EXPECT_EQ(unit.offset, expected_offset) << "no gap and no overlap";
    EXPECT_GT(unit.length, 0u);
    expected_offset = unit.offset + unit.length;
  }
  EXPECT_EQ(expected_offset, c.stream.size());
  for (std::size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(units[i].key, c.keys[i]) << "unit " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, AccessUnitCut,
    ::testing::Values(
        cut_case_t{"h264_plain", clitest::h264_stream(7, 3), video_codec_t::h264, 7,
                   {true, false, false, true, false, false, true}},
        cut_case_t{"h264_two_slices_per_picture", clitest::h264_stream(5, 5, true),
                   video_codec_t::h264, 5, {true, false, false, false, false}},
        cut_case_t{"h264_with_delimiters", clitest::h264_stream(4, 2, false, true),
                   video_codec_t::h264, 4, {true, false, true, false}},
        cut_case_t{"h265_with_sei_and_parameter_sets", clitest::h265_stream(6, 4),
                   video_codec_t::h265, 6, {true, false, false, false, true, false}}),
    [](const auto& test) { return std::string(test.param.name); });

// Bytes before the first start code are left out, and a buffer with no start code yields no units.
// A null buffer of size zero yields none either.
TEST(AccessUnitCutEdges, NothingBeforeTheFirstStartCodeAndNoStartCodeAtAll) {
  bytes_t stream = {0x12, 0x34};
  const bytes_t pictures = clitest::h264_stream(2, 2);
  stream.insert(stream.end(), pictures.begin(), pictures.end());
  const auto units = rkv::split_access_units(stream.data(), stream.size(), video_codec_t::h264);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].offset, 2u) << "the two loose bytes belong to no unit";

  const bytes_t noise(100, 0x55);
  EXPECT_TRUE(rkv::split_access_units(noise.data(), noise.size(), video_codec_t::h264).empty());
  EXPECT_TRUE(rkv::split_access_units(nullptr, 0, video_codec_t::h265).empty());
}

TEST(AccessUnitCutEdges, ATruncatedNalHeaderAtTheEndStaysInTheLastUnit) {
  bytes_t stream = clitest::h264_stream(2, 2);
  stream.insert(stream.end(), {0, 0, 1});  // a start code and nothing after it
  const auto units = rkv::split_access_units(stream.data(), stream.size(), video_codec_t::h264);
  ASSERT_EQ(units.size(), 2u);
  // The dangling start code joins the last unit instead of opening a third one.
  EXPECT_EQ(units[1].offset + units[1].length, stream.size());
}

TEST(StoredAccessUnits, EveryUnitIsStoredBehindTheFourByteStartCode) {
  // Pictures behind 3-byte start codes, as some encoders write them after the first unit.
  bytes_t stream;
  // The first three NALs make up one unit. The calls with false write a 3-byte start code and the
  // last call a 4-byte one. So units 0 and 1 each need one zero added and unit 2 none, which gives
  // the +2 checked below.
  clitest::nal(stream, {0x67, 0x42}, false);
  clitest::nal(stream, {0x68, 0xCE}, false);
  clitest::nal(stream, {0x65, 0x88, 0x80}, false);
  clitest::nal(stream, {0x41, 0x9A, 0x01}, false);
  clitest::nal(stream, {0x41, 0x9A, 0x02}, true);
  const auto units = rkv::split_access_units(stream.data(), stream.size(), video_codec_t::h264);
  ASSERT_EQ(units.size(), 3u);
  std::size_t stored_bytes = 0;
  for (const auto& unit : units) {
    bytes_t widened;
    // widened is handed to the function to hold the copy with the added zero when one is needed.
    // It stays alive until the view's bytes are copied out.
    const auto view = rkv::stored_access_unit(stream.data(), unit, widened);
    const bytes_t stored(view.begin(), view.end());
    ASSERT_GE(stored.size(), 4u);
    EXPECT_EQ(bytes_t(stored.begin(), stored.begin() + 4), (bytes_t{0, 0, 0, 1}));
    // Nothing but the missing zero is added: the rest of the unit is kept byte for byte.
    EXPECT_TRUE(std::equal(stored.end() - static_cast<std::ptrdiff_t>(unit.length), stored.end(),
                           stream.begin() + static_cast<std::ptrdiff_t>(unit.offset)));
    stored_bytes += stored.size();
  }
  EXPECT_EQ(stored_bytes, stream.size() + 2) << "two units began with a 3-byte start code";
  // The first unit holds the 0x65 picture and counts as a key unit; the second, starting at 0x41,
  // does not.
  EXPECT_TRUE(rkv::is_key_access_unit(video_codec_t::h264, stream.data() + units[0].offset,
                                      units[0].length));
  EXPECT_FALSE(rkv::is_key_access_unit(video_codec_t::h264, stream.data() + units[1].offset,
                                       units[1].length));
}

}  // namespace
