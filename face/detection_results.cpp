/*
 * Prepares read-back pixels for the detector and turns its 16-bit records into normalised faces.
 * The detector counts rows from the top and the texture from the bottom, so both conversions flip
 * vertically.
 */
#include "detection_results.h"

#include <algorithm>
#include <cmath>

namespace face {

void RgbaBottomUpToBgr(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& bgr) {
  bgr.resize(size_t(width) * size_t(height) * 3);
  for (int j = 0; j < height; ++j) {
    const uint8_t* in = rgba + size_t(height - 1 - j) * size_t(width) * 4;
    uint8_t* out = bgr.data() + size_t(j) * size_t(width) * 3;
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
}

bool PlausibleFaceGeometry(const int16_t* r) {
  float bw = r[3], bh = r[4];
  // A size of at least 1 keeps the aspect division below defined.
  if (bw <= 0) bw = 1;
  if (bh <= 0) bh = 1;
  float xl = r[5], yl = r[6], xr = r[7], yr = r[8];
  // Orders the eyes left to right, so their spacing is never negative and the nose test has a left
  // and a right limit.
  if (xr < xl) {
    std::swap(xl, xr);
    std::swap(yl, yr);
  }
  const float k = 0.18f * bw;
  const float eyeLine = (yl + yr) / 2;
  const float mouthLine = (float(r[12]) + float(r[14])) / 2;
  const float nx = r[9], ny = r[10];
  const float aspect = bh / bw;
  // For a box 100 wide and 120 high, the eyes must be about 18 to 82 pixels apart and the mouth
  // about 19 or more below them.
  if (aspect < 0.7f || aspect > 2.1f) return false;
  if (xr - xl < k || xr - xl > 0.82f * bw) return false;
  if (ny <= eyeLine) return false;
  if (mouthLine <= ny) return false;
  if (mouthLine - eyeLine < 0.16f * bh) return false;
  if (nx < xl - k || nx > xr + k) return false;
  if (std::fabs(yl - yr) > 0.45f * bh) return false;
  return true;
}

void ConvertDetections(const int* result, int width, int height, bool strict, std::vector<DetectedFace>& out) {
  out.clear();
  if (!result || *result <= 0) return;
  const int count = std::min(*result, kMaxDetections);
  const auto* records = reinterpret_cast<const int16_t*>(result + 1);
  const float w = float(width), h = float(height);
  for (int i = 0; i < count; ++i) {
    const int16_t* r = records + 16 * i;
    if (strict && !PlausibleFaceGeometry(r)) continue;
    auto u = [w](float x) { return x / w; };
    auto v = [h](float y) { return 1.f - y / h; };
    DetectedFace f;
    f.box[0] = u(r[1]);
    // The bottom edge is y plus height: in a 480-row frame, y 120 and height 120 give v 0.5 here
    // and 0.75 for the top.
    f.box[1] = v(float(r[2]) + float(r[4]));
    f.box[2] = u(float(r[1]) + float(r[3]));
    f.box[3] = v(r[2]);
    f.confidence = float(r[0]) / 100.f;
    f.eyes[0] = u(r[5]), f.eyes[1] = v(r[6]), f.eyes[2] = u(r[7]), f.eyes[3] = v(r[8]);
    f.noseMouth[0] = u(r[9]), f.noseMouth[1] = v(r[10]);
    f.noseMouth[2] = u((float(r[11]) + float(r[13])) / 2);
    f.noseMouth[3] = v((float(r[12]) + float(r[14])) / 2);
    out.push_back(f);
  }
}

}  // namespace face
