/*
 * Reads H.264 and H.265 elementary streams in start-code form. find_nals locates each start code
 * and NAL header, role_of decides from the header whether a NAL unit begins a picture, continues
 * one, may open a new access unit, or simply belongs to the current one, and split_access_units
 * turns those roles into unit offsets, lengths and key flags. The key, codec and parameter-set
 * queries walk NAL units with for_each_nal instead.
 */
#include "rkv/access_units.h"

#include <iterator>

#include "rkv/format.h"

namespace rkv {
namespace {

struct nal_t {
  std::size_t start_code = 0;  // offset of the start code's first byte
  std::size_t header = 0;      // offset of the NAL header
};

std::vector<nal_t> find_nals(const std::uint8_t* data, std::size_t size) {
  std::vector<nal_t> nals;
  for (std::size_t i = 0; i + 3 <= size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      // A zero before 00 00 01 belongs to a 4-byte start code.
      const std::size_t first = (i > 0 && data[i - 1] == 0) ? i - 1 : i;
      // For 00 00 00 01 at offset 0 the match is found at i = 1, giving start_code 0 and header 4;
      // the i += 2 and the loop's ++i resume just past the 01 byte.
      nals.push_back({first, i + 3});
      i += 2;
    }
  }
  return nals;
}

bool is_parameter_set_type(video_codec_t codec, int type) {
  // H.264 types 7 and 8 are SPS and PPS; H.265 types 32 to 34 are VPS, SPS and PPS.
  return codec == video_codec_t::h264 ? type == 7 || type == 8 : type >= 32 && type <= 34;
}

enum class role_t { picture_start, picture_more, opens_unit, inside_unit };

// What a NAL unit means for the cut, from its header and the first byte of its payload.
role_t role_of(const std::uint8_t* data, std::size_t size, const nal_t& nal, video_codec_t codec,
               bool& key) {
  key = false;
  if (codec == video_codec_t::h264) {
    // A start code at the very end of the data has no header byte, so it adds nothing new and
    // stays in the current unit.
    if (nal.header >= size) return role_t::inside_unit;
    const int type = nal_type(codec, data[nal.header]);
    if (type >= 1 && type <= 5) {
      key = is_key_nal_type(codec, type);
      // first_mb_in_slice is ue(v): 0 is the single bit 1.
      const bool first = nal.header + 1 < size && (data[nal.header + 1] & 0x80) != 0;
      return first ? role_t::picture_start : role_t::picture_more;
    }
    // SEI, parameter sets, the delimiter and types 14 to 18 open a new unit, but only once the
    // current unit holds a picture.
    if (type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18)) {
      return role_t::opens_unit;
    }
    return role_t::inside_unit;
  }
  // An H.265 header is two bytes; one cut short leaves the NAL unit in the current unit.
  if (nal.header + 1 >= size) return role_t::inside_unit;
  const int type = nal_type(codec, data[nal.header]);
  // Types 0 to 31 are all slice types in H.265, of which only 16 to 21 are key.
  if (type <= 31) {
    key = is_key_nal_type(codec, type);
    // first_slice_segment_in_pic_flag: the first bit after the two header bytes.
    const bool first = nal.header + 2 < size && (data[nal.header + 2] & 0x80) != 0;
    return first ? role_t::picture_start : role_t::picture_more;
  }
  // Suffix SEI (type 40) is not listed, so it stays with the picture it follows.
  if ((type >= 32 && type <= 35) || type == 39 || (type >= 41 && type <= 44) ||
      (type >= 48 && type <= 55)) {
    return role_t::opens_unit;
  }
  return role_t::inside_unit;
}

}  // namespace

bool is_key_access_unit(video_codec_t codec, const std::uint8_t* payload, std::size_t length) {
  bool key = false;
  for_each_nal(payload, length, [&](const std::uint8_t* begin, const std::uint8_t* end) {
    // Any one key NAL unit makes the whole unit key; empty NAL units are skipped.
    if (end != begin) key = key || is_key_nal_type(codec, nal_type(codec, begin[0]));
  });
  return key;
}

std::optional<video_codec_t> codec_of(const std::uint8_t* payload, std::size_t length) {
  std::optional<video_codec_t> codec;
  for_each_nal(payload, length, [&](const std::uint8_t* begin, const std::uint8_t* end) {
    // The first match wins; every later NAL unit is passed over once the codec is known.
    if (codec || end - begin < 2) return;
    if ((begin[0] & 0x80) == 0 && (begin[0] & 0x1F) == 7) codec = video_codec_t::h264;
    if (begin[0] == 0x40 && begin[1] == 0x01) codec = video_codec_t::h265;
  });
  return codec;
}

std::vector<std::uint8_t> parameter_sets_of(video_codec_t codec, const std::uint8_t* payload,
                                            std::size_t length) {
  std::vector<std::uint8_t> sets;
  for_each_nal(payload, length, [&](const std::uint8_t* begin, const std::uint8_t* end) {
    if (end == begin || !is_parameter_set_type(codec, nal_type(codec, begin[0]))) return;
    // Every set gets the 4-byte start code whatever code it had, so a set behind a 3-byte code
    // comes out one byte longer.
    sets.insert(sets.end(), std::begin(kStartCode), std::end(kStartCode));
    sets.insert(sets.end(), begin, end);
  });
  return sets;
}

std::vector<access_unit_t> split_access_units(const std::uint8_t* data, std::size_t size,
                                              video_codec_t codec) {
  std::vector<access_unit_t> units;
  const std::vector<nal_t> nals = find_nals(data, size);
  bool open = false;
  bool has_picture = false;
  for (const nal_t& nal : nals) {
    bool key = false;
    const role_t role = role_of(data, size, nal, codec, key);
    // Trace SPS, PPS, a first IDR slice, a further slice, then a first non-key slice: SPS opens
    // unit 0, PPS and the IDR slice stay because no picture is in yet, the IDR marks a picture and
    // the key, and the last first slice starts unit 1.
    bool starts_new = !open;
    if (role == role_t::opens_unit) starts_new = starts_new || has_picture;
    if (role == role_t::picture_start) starts_new = starts_new || has_picture;
    if (starts_new) {
      // The previous unit ends where this start code begins, its leading zero included, so units
      // cover every byte from the first start code with no gaps.
      if (open) units.back().length = nal.start_code - units.back().offset;
      units.push_back({nal.start_code, 0, false});
      open = true;
      has_picture = false;
    }
    if (role == role_t::picture_start || role == role_t::picture_more) has_picture = true;
    if (key) units.back().key = true;
  }
  // The last unit runs to the end of the data; with no start code at all the result is empty.
  if (open) units.back().length = size - units.back().offset;
  return units;
}

std::span<const std::uint8_t> stored_access_unit(const std::uint8_t* data, const access_unit_t& unit,
                                                 std::vector<std::uint8_t>& widened) {
  const std::uint8_t* bytes = data + unit.offset;
  // A unit always begins at a start code, so 00 00 01 at its front means a 3-byte code; a unit
  // shorter than 3 bytes, or one already behind 00 00 00 01, is returned in place.
  if (!(unit.length >= 3 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1)) {
    return {bytes, unit.length};
  }
  widened.assign(1, 0);
  widened.insert(widened.end(), bytes, bytes + unit.length);
  // The span points into widened and stays valid only while widened is left unchanged.
  return widened;
}

}  // namespace rkv
