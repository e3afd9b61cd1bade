// Fuzzes what happens to a logo file's bytes: the header check, the decoder and the box reduction,
// and checks the result's invariants. Headers announcing more than 4 Mi pixels stop after the header
// check: decoding them only makes each run slower (buffers of up to 256 MiB), and the refusal of
// oversized headers has its own unit tests.
#include <cstddef>
#include <cstdint>

#include "brand/logo_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto dims = brand::logo_dimensions(data, size);
  if (dims && int64_t(dims->first) * dims->second > (int64_t(4) << 20)) return 0;
  auto image = brand::decode_logo(data, size);
  if (!image) return 0;
  if (image->width < 1 || image->height < 1 || image->width > brand::kMaxLogoSide ||
      image->height > brand::kMaxLogoSide || image->rgba.size() != size_t(image->width) * image->height * 4 ||
      !(image->aspect > 0.f))
    __builtin_trap();
  for (size_t i = 0; i < image->rgba.size(); i += 4)  // premultiplied: no colour above its alpha
    if (image->rgba[i] > image->rgba[i + 3] || image->rgba[i + 1] > image->rgba[i + 3] ||
        image->rgba[i + 2] > image->rgba[i + 3])
      __builtin_trap();
  return 0;
}
