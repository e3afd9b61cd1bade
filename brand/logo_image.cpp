#include "logo_image.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "jpeg_check.h"
#include "platform/platform.h"

// A private copy of the decoder, limited to the formats a logo may have; its own second line of
// defence against oversized headers is set to the same side limit as the check below.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include "stb_image.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace brand {

static_assert(STBI_MAX_DIMENSIONS == kMaxSourceSide);

namespace {

// floor(numerator / divisor) for one divisor used many times: a multiplication by the reciprocal,
// corrected to the exact quotient.
class Divider {
 public:
  explicit Divider(uint32_t divisor) : divisor_(divisor), reciprocal_(1.0 / divisor) {}
  uint32_t operator()(uint32_t numerator) const {
    auto q = static_cast<uint32_t>(numerator * reciprocal_);
    if (uint64_t(q) * divisor_ > numerator) --q;
    else if (uint64_t(q + 1) * divisor_ <= numerator) ++q;
    return q;
  }

 private:
  uint32_t divisor_;
  double reciprocal_;
};

// Rounded means of a block of n pixels from its sums of R·A, G·A, B·A and A: value + 0.5 truncated,
// in exact integer arithmetic (colour: (2·sum + 255·n) / (510·n); alpha: (2·sum + n) / (2·n)).
struct BlockMean {
  explicit BlockMean(uint32_t n) : n_(n), colour_(510 * n), alpha_(2 * n) {}
  void write(const uint32_t* sum, uint8_t* out) const {
    for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::min<uint32_t>(255, colour_(2 * sum[c] + 255 * n_)));
    out[3] = uint8_t(std::min<uint32_t>(255, alpha_(2 * sum[3] + n_)));
  }
  uint32_t n_;
  Divider colour_, alpha_;
};

// Adds one source row's premultiplied colours and alphas into the sums of `texels` blocks of
// `block` pixels each. Compiled for each usual block width so the pixel loop has a fixed length.
template <int kBlock>
void AddRowFixed(const uint8_t* p, int texels, int block, uint32_t* s) {
  const int n = kBlock > 0 ? kBlock : block;
  for (int x = 0; x < texels; ++x, s += 4) {
    uint32_t r = 0, g = 0, b = 0, a = 0;
    for (int i = 0; i < n; ++i, p += 4) {
      const uint32_t alpha = p[3];
      r += p[0] * alpha;
      g += p[1] * alpha;
      b += p[2] * alpha;
      a += alpha;
    }
    s[0] += r, s[1] += g, s[2] += b, s[3] += a;
  }
}

void AddRow(const uint8_t* p, int texels, int block, uint32_t* s) {
  switch (block) {
    case 1: return AddRowFixed<1>(p, texels, block, s);
    case 2: return AddRowFixed<2>(p, texels, block, s);
    case 3: return AddRowFixed<3>(p, texels, block, s);
    case 4: return AddRowFixed<4>(p, texels, block, s);
    default: return AddRowFixed<0>(p, texels, block, s);
  }
}

}  // namespace

int logo_reduction_factor(int width, int height) {
  int f = 1;
  while (width / f > kMaxLogoSide || height / f > kMaxLogoSide) ++f;
  return f;
}

LogoImage reduce_logo(const uint8_t* rgba, int width, int height) {
  const int f = logo_reduction_factor(width, height);
  LogoImage out;
  out.width = std::max(1, width / f);
  out.height = std::max(1, height / f);
  out.aspect = static_cast<float>(width) / static_cast<float>(height);
  out.rgba.resize(size_t(out.width) * out.height * 4);

  // Every texel averages f x f pixels, except along the edge of a picture thinner than f.
  const int blockW = std::min(f, width), blockH = std::min(f, height);
  const BlockMean mean(uint32_t(blockW * blockH));
  std::vector<uint32_t> sums(size_t(out.width) * 4);
  for (int y = 0; y < out.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int sy = y * f; sy < y * f + blockH; ++sy)
      AddRow(rgba + size_t(sy) * width * 4, out.width, blockW, sums.data());
    uint8_t* row = out.rgba.data() + size_t(y) * out.width * 4;
    for (int x = 0; x < out.width; ++x) mean.write(&sums[size_t(x) * 4], row + size_t(x) * 4);
  }
  return out;
}

namespace {
bool AcceptableSize(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxSourceSide && h <= kMaxSourceSide && int64_t(w) * h <= kMaxSourcePixels;
}
}  // namespace

std::optional<std::pair<int, int>> logo_dimensions(const uint8_t* bytes, size_t size) {
  // Reading a JPEG header already builds the Huffman tables that precede the frame header.
  if (!bytes || size == 0 || size > size_t(INT_MAX) || !jpeg_huffman_tables_safe(bytes, size)) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels) || !AcceptableSize(w, h)) return std::nullopt;
  return std::pair{w, h};
}

std::optional<LogoImage> decode_logo(const uint8_t* bytes, size_t size) {
  if (!logo_dimensions(bytes, size)) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4),
                                                   stbi_image_free);
  if (!pixels || !AcceptableSize(w, h)) return std::nullopt;
  return reduce_logo(pixels.get(), w, h);
}

std::optional<std::vector<uint8_t>> read_logo_file(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_for_reading(path), std::fclose);
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(file.get());
  if (size < 1 || size > kMaxLogoFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace brand
