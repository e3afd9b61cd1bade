/*
 * Turns still photographs and a tab-separated truth table into video frames with matching face
 * boxes. LoadPhoto must run before AddTruth, since rows are matched against the file name it
 * stores. RenderFrame and TruthOf read the same FrameSpec through opposite mappings, photo to
 * screen and back, so both need the same w and h to agree. ThroughH264 then replaces rendered
 * bytes in place and leaves the truth as it was.
 */
#include "clips.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace tracking {

bool LoadPhoto(const std::string& path, Photo& out) {
  int w = 0, h = 0, channels = 0;
  // The last argument asks for 3 channels, so the buffer holds w * h * 3 bytes whatever the file
  // stores.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (!data) return false;
  out.name = std::filesystem::path(path).filename().string();
  out.width = w, out.height = h;
  out.rgb.assign(data, data + size_t(w) * h * 3);
  stbi_image_free(data);
  return true;
}

void AddTruth(const std::string& truthTsv, Photo& photo) {
  std::ifstream in(truthTsv);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string image;
    Box b;
    float w = 0, h = 0;
    // Rows for other images are skipped here, and a row with an unreadable number adds no face.
    if (!std::getline(fields, image, '\t') || image != photo.name) continue;
    if (fields >> b.x0 >> b.y0 >> w >> h) {
      b.x1 = b.x0 + w, b.y1 = b.y0 + h;
      photo.faces.push_back(b);
    }
  }
}

namespace {

// Bilinear sample of the photo at (x, y) in its pixels (centres at +0.5); black outside.
void Sample(const Photo& p, float x, float y, float out[3]) {
  // Moves centres onto whole indices: x = 3.5 becomes 3 and reads pixel 3 alone, x = 4 becomes 3.5
  // and mixes 3 and 4 equally.
  x -= 0.5f, y -= 0.5f;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  out[0] = out[1] = out[2] = 0;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const int sx = x0 + dx, sy = y0 + dy;
      // The lost weight is not shared among the other neighbours, so the photo's border fades into
      // black.
      if (sx < 0 || sy < 0 || sx >= p.width || sy >= p.height) continue;
      const float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
      const uint8_t* s = &p.rgb[(size_t(sy) * p.width + sx) * 3];
      for (int c = 0; c < 3; ++c) out[c] += w * s[c];
    }
}

// The view's colour at output pixel (x, y) from the top: 2 x 2 samples when the photo is reduced.
void ViewColour(const std::vector<Photo>& photos, const View& v, int x, int y, int w, int h, float out[3]) {
  const Photo& p = photos[size_t(v.photo)];
  const int n = v.scale > 1.f ? 2 : 1;
  out[0] = out[1] = out[2] = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float c[3];
      // With w = 100, x = 50 and scale 2, the two columns of samples lie 0.5 and 1.5 photo pixels
      // right of centreX.
      Sample(p, v.centreX + (x + (i + 0.5f) / n - w * 0.5f) * v.scale, v.centreY + (y + (j + 0.5f) / n - h * 0.5f) * v.scale, c);
      for (int k = 0; k < 3; ++k) out[k] += c[k] / float(n * n);
    }
}

// Inverse of the mapping in ViewColour: with centreX 200, scale 2 and w 100, photo x 240 lands at
// 40 / 2 + 50 = 70.
Box ToOutput(const Box& b, const View& v, int w, int h) {
  return {(b.x0 - v.centreX) / v.scale + w * 0.5f, (b.y0 - v.centreY) / v.scale + h * 0.5f,
          (b.x1 - v.centreX) / v.scale + w * 0.5f, (b.y1 - v.centreY) / v.scale + h * 0.5f};
}

}  // namespace

void RenderFrame(const std::vector<Photo>& photos, const FrameSpec& f, int w, int h, std::vector<uint8_t>& rgba) {
  rgba.assign(size_t(w) * h * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float a[3], b[3] = {0, 0, 0};
      ViewColour(photos, f.view, x, y, w, h, a);
      if (f.mix > 0) ViewColour(photos, f.other, x, y, w, h, b);
      uint8_t* o = &rgba[(size_t(h - 1 - y) * w + x) * 4];
      for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::clamp(std::lround(a[c] * (1 - f.mix) + b[c] * f.mix), 0L, 255L));
    }
}

FrameTruth TruthOf(const std::vector<Photo>& photos, const FrameSpec& f, int w, int h, float minSide) {
  const View& v = f.mix >= 0.5f ? f.other : f.view;
  const Photo& p = photos[size_t(v.photo)];
  FrameTruth t;
  // The id uses the face's index in the photo, not among visible faces, so it stays the same from
  // frame to frame.
  for (size_t i = 0; i < p.faces.size(); ++i) {
    const Box b = ToOutput(p.faces[i], v, w, h);
    // Each extent is clamped before multiplying; otherwise two negative ones would give a positive
    // area for a box outside the frame.
    const float inside = std::max(0.f, std::min(b.x1, float(w)) - std::max(b.x0, 0.f)) *
                         std::max(0.f, std::min(b.y1, float(h)) - std::max(b.y0, 0.f));
    if (inside <= 0) continue;
    if (std::sqrt(b.Width() * b.Height()) < minSide || inside < 0.5f * b.Width() * b.Height())
      t.ignored.push_back(b);
    else
      t.faces.push_back({v.photo * 1000 + int(i), b});
  }
  return t;
}

bool ThroughH264(std::vector<std::vector<uint8_t>>& frames, int w, int h, int crf) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("glintmask-tracking-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const fs::path raw = dir / "in.rgba", coded = dir / "clip.mp4", back = dir / "out.rgba";
  {
    // The block closes the stream, flushing the file before ffmpeg opens it.
    std::ofstream out(raw, std::ios::binary);
    for (const auto& f : frames) out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
  }
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  // Raw video has no header, so size, format and rate are spelled out. libx264 with yuv420p needs
  // even dimensions; an odd one fails the encode.
  const std::string encode = "ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s " + size + " -r 30 -i '" + raw.string() +
                             "' -c:v libx264 -preset veryfast -crf " + std::to_string(crf) + " -pix_fmt yuv420p '" +
                             coded.string() + "'";
  const std::string decode = "ffmpeg -v error -y -i '" + coded.string() + "' -f rawvideo -pix_fmt rgba '" + back.string() + "'";
  bool ok = std::system(encode.c_str()) == 0 && std::system(decode.c_str()) == 0;
  if (ok) {
    std::ifstream in(back, std::ios::binary);
    // A short read ends the copying with false, leaving earlier frames already overwritten.
    for (auto& f : frames) ok = ok && in.read(reinterpret_cast<char*>(f.data()), std::streamsize(f.size()));
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok;
}

}  // namespace tracking
