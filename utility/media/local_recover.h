#pragma once
// "uid.impl.utility.local_recover": registered beside the recorder for recovering local
// recordings. Its one operation does no work and reports success.
#include <cstdint>
#include <vector>

#include <nexa/bio_base.h>

#include "rkv/format.h"

namespace utility {

class local_recover_t : public nexa::bio_base_t<local_recover_t> {
 public:
  // Slot 0. The object is not used, so a null object is fine too.
  static std::int32_t recover(void* object);

 private:
  std::uint32_t reserved_[4] = {};
  std::vector<rkv::_RK_VIDEO_INDEX> index_;  // nothing fills it
};

}  // namespace utility
