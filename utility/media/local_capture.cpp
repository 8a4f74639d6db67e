#include "utility/media/local_capture.h"

#include <nexa/memory.h>
#include <nexa/type_binding.h>
#include <nexa/type_tables.h>

#include <memory>

#include "utility/file_path.h"
#include "utility/file_writer.h"
#include "utility/media/bmp_format.h"
#include "utility/components.h"
#include "yuvbitmap/interface.h"

namespace utility {

namespace {

// The bitmap type lives in a library the host loads; while it is not registered the capture
// refuses its work.
nexa::type_binding_t bitmap_type{yuvbitmap::kUid};

struct block_free {
  void operator()(void* block) const { mem_free(block); }
};

}  // namespace

std::int32_t local_capture_t::capture(const char* path, const void* bitmap_ref,
                                      std::int32_t format) {
  if (!path || !bitmap_ref || !bmp::known_format(format)) return status::bad_argument;
  vtbl_m* type = bitmap_type.get();
  void* bitmap = *static_cast<void* const*>(bitmap_ref);
  if (!type || !bitmap) return status::bad_argument;

  const std::int32_t width = nexa::slot<yuvbitmap::size_f>(type, yuvbitmap::bitmap_width)(bitmap);
  const std::int32_t height =
      nexa::slot<yuvbitmap::size_f>(type, yuvbitmap::bitmap_height)(bitmap);
  const auto layout = bmp::make_layout(width, height, format);
  if (!layout) return status::bad_argument;

  std::unique_ptr<void, block_free> pixels(mem_zalloc(layout->image_size));
  if (!pixels) return status::bad_argument;
  // A bitmap that cannot deliver its pixels gets no file rather than a black picture.
  if (nexa::slot<yuvbitmap::export_f>(type, yuvbitmap::bitmap_export)(
          bitmap, pixels.get(), static_cast<std::int32_t>(layout->row_size), format, 0) != 1) {
    return status::bad_argument;
  }

  CFileWriter file;
  if (!file.open(path)) return status::cannot_create;
  const bool written = file.write(layout->headers.data(), layout->headers.size()) &&
                       file.write(pixels.get(), layout->image_size);
  if (!file.close() || !written) {
    // A picture cut short is no picture: the file this call made goes again.
    platform::delete_file(path_from_narrow(path));
    return status::cannot_create;
  }
  return status::ok;
}

}  // namespace utility
