/*
 * Loads pictures and composes test scenes from them, with pixels stored as three bytes in blue,
 * green, red order and rows packed without padding. Both decoders deliver RGB, so the loaders swap
 * the outer channels before returning, and a file that cannot be read gives an empty Photo. A
 * scene is built by resizing a background and a source picture, pasting the second over the first
 * and reporting where the face landed, which box_iou can compare with another box.
 */
#include "photo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

// JPEG through libjpeg-turbo with its default decoding (accurate integer IDCT, smooth chroma
// upsampling), as the reference figures were made: other decoders give slightly different bytes.
Photo load_jpeg(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return {};
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  // libjpeg's default handler exits the process, and a replacement must not return to the library,
  // so the error leaves by exception.
  err.error_exit = [](j_common_ptr) { throw std::runtime_error("jpeg"); };
  Photo p;
  try {
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // Set after the header is read, which picks the defaults, and before decompression starts,
    // which fixes the output format.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    p.width = (int)info.output_width;
    p.height = (int)info.output_height;
    p.bgr.resize((size_t)p.width * p.height * 3);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = &p.bgr[(size_t)info.output_scanline * p.width * 3];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  } catch (const std::runtime_error&) {
    p = {};
  }
  jpeg_destroy_decompress(&info);
  // After a failure the buffer is empty and the loop does nothing.
  for (size_t i = 0; i < p.bgr.size(); i += 3) std::swap(p.bgr[i], p.bgr[i + 2]);
  return p;
}

}  // namespace

Photo load_photo(const std::string& path) {
  // Four characters are compared, so ".jpeg" shows up as "jpeg" without its dot.
  const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  if (ext == ".jpg" || ext == "jpeg" || ext == ".JPG") return load_jpeg(path);
  Photo p;
  int n = 0;
  // The final 3 forces three channels whatever the file holds; n only receives the file's own
  // count.
  unsigned char* rgb = stbi_load(path.c_str(), &p.width, &p.height, &n, 3);
  if (!rgb) return {};
  p.bgr.resize((size_t)p.width * p.height * 3);
  for (size_t i = 0; i < p.bgr.size(); i += 3) {
    p.bgr[i] = rgb[i + 2];
    p.bgr[i + 1] = rgb[i + 1];
    p.bgr[i + 2] = rgb[i];
  }
  stbi_image_free(rgb);
  return p;
}

Photo resized(const Photo& src, int w, int h) {
  Photo out = canvas(w, h, 0);
  const double sx = (double)src.width / w, sy = (double)src.height / h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each output pixel averages the block of source pixels it covers: from width 10 to 4 the
      // step is 2.5, so x = 1 takes columns 2 to 4. When enlarging, the max keeps the block at
      // least one pixel wide, which repeats source pixels and avoids a division by zero.
      int x0 = (int)(x * sx), x1 = std::max(x0 + 1, (int)((x + 1) * sx));
      int y0 = (int)(y * sy), y1 = std::max(y0 + 1, (int)((y + 1) * sy));
      for (int c = 0; c < 3; ++c) {
        long sum = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) sum += src.bgr[((size_t)yy * src.width + xx) * 3 + c];
        out.bgr[((size_t)y * w + x) * 3 + c] = (uint8_t)(sum / ((long)(x1 - x0) * (y1 - y0)));
      }
    }
  return out;
}

Photo mirrored(const Photo& src) {
  Photo out = src;
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x)
      std::copy_n(&src.bgr[((size_t)y * src.width + x) * 3], 3, &out.bgr[((size_t)y * src.width + src.width - 1 - x) * 3]);
  return out;
}

Photo canvas(int w, int h, uint8_t grey) {
  Photo p;
  p.width = w;
  p.height = h;
  p.bgr.assign((size_t)w * h * 3, grey);
  return p;
}

// Pixels that fall outside dst are dropped, so offsets may be negative: at x = -2, source column 2
// lands in column 0.
void paste(Photo& dst, const Photo& src, int x, int y) {
  for (int r = 0; r < src.height; ++r) {
    int dy = y + r;
    if (dy < 0 || dy >= dst.height) continue;
    for (int c = 0; c < src.width; ++c) {
      int dx = x + c;
      if (dx < 0 || dx >= dst.width) continue;
      std::copy_n(&src.bgr[((size_t)r * src.width + c) * 3], 3, &dst.bgr[((size_t)dy * dst.width + dx) * 3]);
    }
  }
}

Photo face_scene(const Photo& src, FaceBox face, const Photo& background, int w, int h, float face_px, FaceBox& truth) {
  Photo frame = resized(background, w, h);
  const float k = face_px / face.w;
  Photo scaled = resized(src, std::max(1, (int)std::lround(src.width * k)), std::max(1, (int)std::lround(src.height * k)));
  // The face's centre goes to 40% of the width and half the height. With w = 640, a face at x = 55
  // of width 50 and face_px = 100, k is 2 and ox is 256 - 160 = 96.
  const float cx = face.x + face.w / 2, cy = face.y + face.h / 2;
  const int ox = (int)std::lround(0.4f * w - cx * k), oy = (int)std::lround(0.5f * h - cy * k);
  paste(frame, scaled, ox, oy);
  // Uses the rounded offsets, so the box follows the pasted pixels; in the example x is 96 + 110 =
  // 206. It is not clipped to the frame.
  truth = {ox + face.x * k, oy + face.y * k, face.w * k, face.h * k};
  return frame;
}

Photo clutter_background(const Photo& astro) {
  // Takes up to 200 rows from row 312 down: a height of 400 gives 88. With none left, one black
  // row remains, so resized still has a pixel to read.
  const int rows = std::min(200, std::max(0, astro.height - 312));
  Photo p = canvas(astro.width, std::max(rows, 1), 0);
  for (int y = 0; y < rows; ++y)
    memcpy(&p.bgr[(size_t)y * astro.width * 3], &astro.bgr[(size_t)(312 + y) * astro.width * 3], (size_t)astro.width * 3);
  return p;
}

float box_iou(const FaceBox& a, const FaceBox& b) {
  float iw = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x), ih = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  // Boxes that only touch count as disjoint, and empty ones return here before the division could
  // become 0/0.
  if (iw <= 0 || ih <= 0) return 0;
  return iw * ih / (a.w * a.h + b.w * b.h - iw * ih);
}
