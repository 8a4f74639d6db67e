// Feeds arbitrary datagrams to the device search's answer reader: not XML, huge, without a
// terminator, with missing or repeated elements. Besides crashes and overflows, a record whose
// texts are not terminated inside their fields, or a status other than 0 and 1, is a finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <nexa/bio.h>
#include <tagtree/xml.h>

#include "utility/network/answer_reader.h"

namespace {

template <std::size_t N>
void check_terminated(const char (&field)[N]) {
  if (std::memchr(field, 0, N) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = _bio_load_lib_("tagtree.dll") != nullptr &&
                             _bio_query_type_(TAGTREE_XML_UID) != nullptr;
  if (!loaded) std::abort();
  // The exact bytes, no terminator after them: the reader must stay inside the count.
  const utility::answer_t answer =
      utility::read_answer(reinterpret_cast<const char*>(data), size, "192.168.1.20");
  if (answer.status != 0 && answer.status != 1) std::abort();
  const utility::device_info_t& d = answer.info;
  check_terminated(d.host);
  check_terminated(d.dev_name);
  check_terminated(d.dev_type);
  check_terminated(d.sn);
  check_terminated(d.mac);
  check_terminated(d.wifi_mac);
  check_terminated(d.lot);
  check_terminated(d.ver);
  check_terminated(d.murl);
  check_terminated(d.upnp);
  check_terminated(d.channel_name);
  check_terminated(d.key);
  check_terminated(d.from);
  return 0;
}
