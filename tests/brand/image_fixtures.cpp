/*
 * Builds picture files as byte vectors for tests to decode. PNG and GIF are assembled by hand: png
 * wraps its rows in a zlib stream of stored blocks and frames it as checksummed chunks, while gif
 * packs its own LZW codes. BMP, TGA and JPEG come from stb_image_write, whose output is collected
 * through the append callback. Sizes are written as given, so a test can also make pictures with a
 * zero or excessive side; png only insists that the row data matches them.
 */
#include "image_fixtures.h"

#include <fstream>
#include <stdexcept>

#include "stb_image_write.h"

namespace fixtures {

namespace {

// Most significant byte first, as PNG fields and the Adler-32 sum need. GIF fields and
// stored-block lengths are little-endian and use put16le.
void put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
void put16le(Bytes& out, unsigned v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void chunk(Bytes& out, const char type[4], const Bytes& data) {
  put32(out, uint32_t(data.size()));
  // Taken after the length, because a chunk's CRC covers its type and data only. The four type
  // bytes keep out[start] valid even for an empty IEND.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(&out[start], out.size() - start));
}

// zlib stream of stored (uncompressed) deflate blocks.
Bytes zlib_stored(const Bytes& data) {
  Bytes out = {0x78, 0x01};
  size_t at = 0;
  // The body runs once even for empty data, since a deflate stream needs a final block.
  do {
    size_t n = std::min<size_t>(65535, data.size() - at);
    // The low bit marks the last block: 65536 bytes give blocks of 65535 and 1, and only the
    // second is marked.
    out.push_back(at + n == data.size() ? 1 : 0);
    put16le(out, unsigned(n));
    put16le(out, unsigned(~n & 0xFFFF));
    out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
    at += n;
  } while (at < data.size());
  uint32_t a = 1, b = 0;
  // Adler-32 of the uncompressed bytes: a single byte 5 gives a = 6 and b = 6, stored as 00 06 00
  // 06.
  for (uint8_t byte : data) a = (a + byte) % 65521, b = (b + a) % 65521;
  put32(out, (b << 16) | a);
  return out;
}

int channels(PngColor color) {
  switch (color) {
    case kGrey: case kPalette: return 1;
    case kGreyAlpha: return 2;
    case kRgb: return 3;
    default: return 4;
  }
}

// The writer may deliver one picture in several pieces, so each call adds to the end.
void append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Bytes png(int width, int height, PngColor color, int depth, const Bytes& rows, const Bytes& palette,
          const Bytes& transparency) {
  // Rows are padded to whole bytes: 8193 one-bit grey pixels take 1025 bytes.
  const size_t rowBytes = (size_t(width) * channels(color) * depth + 7) / 8;
  if (rows.size() != rowBytes * size_t(height)) throw std::invalid_argument("png: row data has the wrong size");
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put32(header, uint32_t(width));
  put32(header, uint32_t(height));
  header.insert(header.end(), {uint8_t(depth), uint8_t(color), 0, 0, 0});
  chunk(out, "IHDR", header);
  if (!palette.empty()) chunk(out, "PLTE", palette);
  if (!transparency.empty()) chunk(out, "tRNS", transparency);
  Bytes filtered;
  filtered.reserve((rowBytes + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    filtered.push_back(0);  // filter: none
    filtered.insert(filtered.end(), rows.begin() + long(rowBytes * y), rows.begin() + long(rowBytes * (y + 1)));
  }
  chunk(out, "IDAT", zlib_stored(filtered));
  chunk(out, "IEND", {});
  return out;
}

Bytes png_rgba(int width, int height, const Bytes& rgba) { return png(width, height, kRgba, 8, rgba); }

Bytes solid_rgba(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Bytes out(size_t(width) * height * 4);
  for (size_t i = 0; i < out.size(); i += 4) out[i] = r, out[i + 1] = g, out[i + 2] = b, out[i + 3] = a;
  return out;
}

Bytes gif(int width, int height, const Bytes& palette4, const std::vector<Bytes>& frames) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  put16le(out, unsigned(width));
  put16le(out, unsigned(height));
  out.insert(out.end(), {0xF1, 0, 0});  // global colour table of 4 entries
  // Must be 12 bytes, because the flags above declare exactly 4 RGB entries.
  out.insert(out.end(), palette4.begin(), palette4.end());
  for (const Bytes& frame : frames) {
    out.insert(out.end(), {0x21, 0xF9, 4, 0, 10, 0, 0, 0});  // graphic control: 0.1 s
    out.push_back(0x2C);
    put16le(out, 0);
    put16le(out, 0);
    put16le(out, unsigned(width));
    put16le(out, unsigned(height));
    out.push_back(0);
    // LZW with 2-bit literals: codes are 3 bits wide, and a clear code after every two literals keeps
    // the decoder's table from growing, so every code stays a literal.
    constexpr unsigned kClear = 4, kEnd = 5;
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    auto code = [&](unsigned c) {
      // Codes fill bytes from the low bit up. A frame starting 1, 1 emits 4, 1, 1, which is 4 + 8
      // + 64 = 0x4C, with one bit carried into the next byte.
      bits |= c << count;
      for (count += 3; count >= 8; count -= 8, bits >>= 8) packed.push_back(uint8_t(bits));
    };
    for (size_t i = 0; i < frame.size(); ++i) {
      if (i % 2 == 0) code(kClear);
      code(frame[i] & 3u);
    }
    code(kEnd);
    if (count > 0) packed.push_back(uint8_t(bits));
    out.push_back(2);  // minimum code size
    // GIF data goes out in sub-blocks of at most 255 bytes, each led by its length; a zero length
    // ends the frame.
    for (size_t at = 0; at < packed.size(); at += 255) {
      size_t n = std::min<size_t>(255, packed.size() - at);
      out.push_back(uint8_t(n));
      out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

Bytes bmp(int width, int height, const Bytes& rgba) {
  Bytes out;
  stbi_write_bmp_to_func(append, &out, width, height, 4, rgba.data());
  return out;
}

Bytes tga(int width, int height, const Bytes& rgba) {
  Bytes out;
  stbi_write_tga_to_func(append, &out, width, height, 4, rgba.data());
  return out;
}

Bytes jpeg(int width, int height, const Bytes& rgba) {
  Bytes out;
  stbi_write_jpg_to_func(append, &out, width, height, 4, rgba.data(), 95);
  return out;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open already puts the stream in a failed state, so this also catches a path that
  // cannot be opened.
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace fixtures
