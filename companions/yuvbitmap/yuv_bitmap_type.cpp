// Registers "uid.impl.bitmap.yuv" while the library loads. The slots are plain functions that
// take the bitmap object first; no exception leaves them (a failed allocation is a failed call).
#include <nexa/no_throw.h>
#include <nexa/type_tables.h>

#include <new>

#include "yuv_bitmap.h"
#include "yuvbitmap/interface.h"

namespace yuvbitmap {
namespace {

// Turns the object pointer that a slot receives back into the bitmap it points to.
yuv_bitmap_t* self(void* bmp) { return static_cast<yuv_bitmap_t*>(bmp); }
const yuv_bitmap_t* other(const void* bmp) { return static_cast<const yuv_bitmap_t*>(bmp); }

// No exception leaves a slot: a failure inside (out of memory) reads as 0.
template <class F>
std::uint8_t guarded(void* bmp, F&& change) noexcept {
  // A null object fails before anything runs.
  if (!bmp) return 0;
  // The bool result of change becomes the slot's 1 or 0.
  return nexa::no_throw(std::uint8_t{0},
                        [&]() -> std::uint8_t { return change(*self(bmp)) ? 1 : 0; });
}

std::uint8_t slot_load_i420(void* bmp, std::int32_t width, std::int32_t height,
                            const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                            std::int32_t y_stride, std::int32_t uv_stride) noexcept {
  // Loads go through guarded because make_planes allocates.
  return guarded(bmp, [&](yuv_bitmap_t& b) {
    return b.load_i420(width, height, y, u, v, y_stride, uv_stride);
  });
}
// Readers that allocate nothing skip guarded and only check for a null object.
std::int32_t slot_width(void* bmp) noexcept { return bmp ? self(bmp)->width() : 0; }
std::int32_t slot_height(void* bmp) noexcept { return bmp ? self(bmp)->height() : 0; }
void slot_clear(void* bmp) noexcept {
  if (bmp) self(bmp)->clear();
}
const std::uint8_t* slot_plane(void* bmp, std::int32_t index) noexcept {
  return bmp ? self(bmp)->plane(index) : nullptr;
}
std::int32_t slot_stride(void* bmp, std::int32_t index) noexcept {
  return bmp ? self(bmp)->stride(index) : 0;
}
std::uint8_t slot_load_nv12(void* bmp, std::int32_t width, std::int32_t height,
                            const std::uint8_t* y, const std::uint8_t* uv, std::int32_t y_stride,
                            std::int32_t uv_stride) noexcept {
  return guarded(bmp, [&](yuv_bitmap_t& b) {
    return b.load_nv12(width, height, y, uv, y_stride, uv_stride);
  });
}
std::uint8_t slot_load_argb(void* bmp, std::int32_t width, std::int32_t height,
                            const std::uint8_t* pixels, std::int32_t stride) noexcept {
  return guarded(bmp, [&](yuv_bitmap_t& b) { return b.load_argb(width, height, pixels, stride); });
}
std::uint8_t slot_copy(void* bmp, const void* source) noexcept {
  // A null source fails inside the guard, before it is dereferenced.
  return guarded(bmp, [&](yuv_bitmap_t& b) { return source && b.copy_from(*other(source)); });
}
std::uint8_t slot_scale(void* bmp, const void* source, std::int32_t width,
                        std::int32_t height) noexcept {
  return guarded(bmp, [&](yuv_bitmap_t& b) {
    // Scaling a bitmap from itself is refused at this layer, before scale_from is reached.
    return source && source != bmp && b.scale_from(*other(source), width, height);
  });
}
std::uint8_t slot_rotate(void* bmp, std::int32_t degrees) noexcept {
  return guarded(bmp, [&](yuv_bitmap_t& b) { return b.rotate(degrees); });
}
std::uint8_t slot_mirror(void* bmp) noexcept {
  return guarded(bmp, [&](yuv_bitmap_t& b) { return b.mirror(); });
}
std::int32_t slot_row_size(void* bmp, std::int32_t format) noexcept {
  return bmp ? self(bmp)->row_size(format) : 0;
}
double slot_psnr(void* bmp, const void* compared) noexcept {
  // A null pointer on either side gives the same -1 as a size mismatch.
  return bmp && compared ? self(bmp)->psnr(*other(compared)) : -1.0;
}
std::uint8_t slot_export(void* bmp, void* destination, std::int32_t row_size, std::int32_t format,
                         std::uint8_t flag) noexcept {
  // export_to only writes into the caller's memory and allocates nothing, so it is called
  // directly; a null object gives 0.
  return bmp && self(bmp)->export_to(destination, row_size, format, flag) ? 1 : 0;
}

// Holds kSelfSlots entries for the registry, filled once by register_bitmap_type.
nexa::type_tables_t<kSelfSlots> tables{};

int register_bitmap_type() {
  using nexa::as_slot;
  // The order of this list is the numbering of the slot enum: entry n must be the function for
  // slot n.
  nexa::register_type<yuv_bitmap_t>(
      tables, kUid,
      {as_slot(&slot_load_i420), as_slot(&slot_width), as_slot(&slot_height),
       as_slot(&slot_clear), as_slot(&slot_plane), as_slot(&slot_stride),
       as_slot(&slot_load_nv12), as_slot(&slot_load_argb), as_slot(&slot_copy),
       as_slot(&slot_scale), as_slot(&slot_rotate), as_slot(&slot_mirror),
       as_slot(&slot_row_size), as_slot(&slot_psnr), as_slot(&slot_export)});
  return 0;
}

// The constant exists only to run register_bitmap_type during static initialization.
[[maybe_unused]] const int registered = register_bitmap_type();

}  // namespace
}  // namespace yuvbitmap
