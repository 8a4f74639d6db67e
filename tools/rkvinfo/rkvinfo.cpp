// rkvinfo: shows what the converter's reader finds in recordings: version, header values,
// number of frame records and codec.
//
//   rkvinfo FILE.rkv...
#include <cstdio>
#include <string>

#include "converter/core/rkv_file_reader.h"

namespace {

// Reads a fixed-size char field that may have no terminating zero: the string takes all N bytes,
// then is cut at the first zero. When there is none, find gives npos and the whole field is kept.
// For example, a 4-byte field holding "ab", a zero and "x" gives "ab".
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  std::string text(field, N);
  return text.substr(0, text.find('\0'));
}

template <typename Head>
void print_params(const Head& head) {
  std::printf("  stream params: %u %u %u %u %u %u %u\n", head.stream_param_1, head.stream_param_2,
              head.stream_param_3, head.stream_param_4, head.stream_param_5, head.stream_param_6,
              head.stream_param_7);
  std::printf("  duration: %u s\n", head.duration_seconds);
}

// Versions 2 and 3 both keep their times as millisecond numbers, so one template serves both
// header types; version 1 keeps its times as text and is printed apart.
template <typename Head>
void print_v23(const Head& head) {
  print_params(head);
  std::printf("  start: %llu ms, end: %llu ms, extra value: %u\n",
              static_cast<unsigned long long>(head.start_time),
              static_cast<unsigned long long>(head.end_time), head.extra_value);
  std::printf("  text 1: \"%s\", text 2: \"%s\"\n", field_text(head.text_1).c_str(),
              field_text(head.text_2).c_str());
}

// Returns 0 for a recording it could read and 1 otherwise, so main can OR the results of several
// files.
int show(const char* name) {
  std::printf("%s\n", name);
  // Flushed so the name is out before the reader runs.
  std::fflush(stdout);
  CRKVFileReader reader;
  if (!reader.OpenRKVFile(name)) {
    std::printf("  not a readable recording\n");
    return 1;
  }
  std::printf("  version: %d\n", reader.version());
  if (reader.version() == 1) {
    const auto& head = reader.head_v1();
    print_params(head);
    std::printf("  start: \"%s\", end: \"%s\"\n", field_text(head.start_time).c_str(),
                field_text(head.end_time).c_str());
    std::printf("  text 1: \"%s\", text 2: \"%s\"\n", field_text(head.text_1).c_str(),
                field_text(head.text_2).c_str());
  } else if (reader.version() == 2) {
    print_v23(reader.head_v2());
  } else {
    print_v23(reader.head_v3());
  }
  // With no target, the reader walks the frame records only to count them, total their payload
  // bytes and tell the codec.
  const StreamSummary summary = reader.ExtractStreamInto(nullptr);
  std::printf("  frames: %llu (%llu payload bytes)\n  codec: %s\n",
              static_cast<unsigned long long>(summary.frames),
              static_cast<unsigned long long>(summary.bytes), summary.is_h265() ? "H.265" : "H.264");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: rkvinfo FILE.rkv...\n", stderr);
    return 2;
  }
  int status = 0;
  // Every file is shown, even after a failure; the status is 1 if any one of them failed.
  for (int i = 1; i < argc; ++i) status |= show(argv[i]);
  return status;
}
