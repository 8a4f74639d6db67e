// Writes a small starting corpus for the push datagram target: well-formed push messages and
// heartbeat answers, each a header followed by its text.
#include <cstdio>
#include <string>
#include <vector>

#include "utility/formats/push_header.h"

namespace {

void write(const std::string& folder, int n, const std::string& datagram) {
  const std::string path = folder + "/seed-" + std::to_string(n);
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(datagram.data(), 1, datagram.size(), file);
    std::fclose(file);
  }
}

std::string datagram(std::uint32_t type, const std::string& sn, const std::string& text) {
  auto header = utility::make_push_header(type, 7, sn);
  header.length = static_cast<std::uint16_t>(text.size());
  const auto wire = utility::encode_push_header(header);
  return std::string(wire.begin(), wire.end()) + text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<std::string> seeds = {
      datagram(utility::kPushMessage, "ABC123", R"({"aps":"Motion","sn":"ABC123","channel":"2"})"),
      datagram(utility::kPushMessage, "ABC", R"({"aps":"sn aps","sn":"X","channel":"15"})"),
      datagram(utility::kPushHeartbeat, "ABC123", ""),
  };
  for (std::size_t n = 0; n < seeds.size(); ++n) write(argv[1], static_cast<int>(n), seeds[n]);
  return 0;
}
