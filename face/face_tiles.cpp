#include "face_tiles.h"

#include <algorithm>
#include <cmath>

#include "face_styles.h"
#include "scoped_bindings.h"

namespace face {

namespace {

bool gTilesOn = true;

struct Vec2 {
  float x, y;
};
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A rectangle about `centre` reaching `half` (w, h) each way.
OverlayRect Around(Vec2 centre, Vec2 half) {
  return {centre.x - half.x, centre.y - half.y, centre.x + half.x, centre.y + half.y};
}

// The rectangle with corners a and b, in either order.
OverlayRect Spanning(Vec2 a, Vec2 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

OverlayRect Union(const OverlayRect& a, const OverlayRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The heights a label can take up the picture, as the shader chooses among them: `above` over its
// box while its top (`above` + `up`) stays under the picture's top edge, else `below` under the box
// while its bottom (`below` - `down`) stays over the bottom edge, else against the top edge. Near
// the edge the shader's rounding may choose differently, so every height it may take is listed.
std::vector<float> LabelHeights(float above, float below, float up, float down) {
  constexpr float kSlack = 1e-4f;
  if (above + up <= 1.f - kSlack) return {above};
  std::vector<float> heights = {below, 1.f - up};
  if (above + up <= 1.f + kSlack) heights.push_back(above);
  return heights;
}

// Surveillance and Crowd Color: the box with its outline and brackets 3 line widths out, and the
// label above it (the hex label's plate, or the font label at its widest zoom, sway and glitch).
std::optional<OverlayRect> DefaultReach(const FaceArrays& a, int j, const ReachSettings& s, Vec2 lo, Vec2 hi,
                                        float px) {
  const float lw = std::max(s.lineWidth, 0.5f) * px;
  OverlayRect r = Spanning(lo, hi);
  r = {r.x0 - 3.f * lw, r.y0 - 3.f * lw, r.x1 + 3.f * lw, r.y1 + 3.f * lw};
  if (!s.labels) return r;
  if (s.logoBesideText) return std::nullopt;
  const float lh = std::max(16.f * px * s.labelSize, 0.16f * (hi.y - lo.y));
  if (!s.fontLabels) {
    const float x0 = lo.x - 3.f * lw, x1 = std::max(hi.x + 3.f * lw, x0 + 7.6f * 0.62f * lh);
    for (float y : LabelHeights(hi.y + 3.f * lw, lo.y - 3.f * lw - lh, lh, 0.f))
      r = Union(r, Spanning({x0, y}, {x1, y + lh}));
    return r;
  }
  const float* uv = a.labelUV + 4 * j;
  const float aspect = (uv[2] - uv[0]) * 1024.f / std::max((uv[3] - uv[1]) * 1152.f, 1.f);
  const float tw = lh * std::max(aspect, 0.5f);
  const float halfW = 0.5f * (tw + 0.5f * lh) + 0.5f * lh * std::abs(s.textNoise), halfH = 0.5f * lh;
  const float zoom = 1.f + 0.09f * std::abs(s.textZoom);
  const float turn = std::sin(std::min(0.07f * std::abs(s.textSway), 1.5707963f));
  const float sway = 0.18f * std::abs(s.textSway) * lh;
  // the shader keeps the label's rest rectangle, widest zoom and turn included, inside the picture
  const float up = (1.f + 0.09f * std::abs(s.textZoom)) * (turn * 0.5f * (tw + 0.5f * lh) + 0.5f * lh);
  for (float y : LabelHeights(hi.y + 3.f * lw + 0.62f * lh, lo.y - 3.f * lw - 0.62f * lh, up, up))
    r = Union(r, Around({0.5f * (lo.x + hi.x), y}, {zoom * (halfW + turn * halfH) + sway, zoom * (turn * halfW + halfH)}));
  return r;
}

// Panels: the face's box, its panel in the row along the top, the connector between them and the
// tag above the box.
OverlayRect PanelsReach(const FaceArrays& a, int j, const ReachSettings& s, Vec2 lo, Vec2 hi, float aspect, float px) {
  const float lw = std::max(s.lineWidth, 0.5f) * px;
  const Vec2 fc{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y)};
  const Vec2 fh{0.5f * (hi.x - lo.x) * (1.f + s.boxPad), 0.5f * (hi.y - lo.y) * (1.f + s.boxPad)};
  const float slot = aspect / float(std::max(a.count, 1));
  const Vec2 pc{(float(j) + 0.5f) * slot, 0.86f}, ph{std::min(0.42f * slot, 0.11f), 0.1f};
  // the rectangle over box and panel, each with its outline, holds the connector between them too
  OverlayRect r = Union(Around(fc, {std::abs(fh.x) + lw, std::abs(fh.y) + lw}), Around(pc, {ph.x + lw, ph.y + lw}));
  if (s.labels) {
    const float lh = 11.f * px * s.labelSize;
    const float x0 = lo.x - fh.x * s.boxPad;
    for (float y : LabelHeights(hi.y + fh.y * s.boxPad + 2.f * lw, lo.y - fh.y * s.boxPad - 2.f * lw - lh, lh, 0.f))
      r = Union(r, Spanning({x0, y}, {x0 + 7.f * 0.75f * lh, y + lh}));
  }
  return r;
}

// Feature Hack: the eye and mouth crops with their outlines and tags, moved by up to 0.2 eye
// distances times Offset each way; the jaw about the mouth; the slices over the middle of the box;
// the corner brackets on the box. Each as a disc about its centre but the brackets. The landmark
// dots, within 1.15 eye distances of the nose, always lie in the jaw's disc.
OverlayRect FeatureHackReach(const ReachSettings& s, Vec2 lo, Vec2 hi, Vec2 e1, Vec2 e2, Vec2 nose, Vec2 mouth,
                             float px) {
  const float ed = std::max(Length(e2 - e1), 0.001f);
  auto disc = [](Vec2 c, float radius) { return Around(c, {radius, radius}); };
  const float grow = std::abs(1.f + 0.35f * s.zoom), moved = 0.2f * std::sqrt(2.f) * ed * std::abs(s.offset);
  auto feature = [&](Vec2 c, float hx, float hy) {  // crop, outline 1.2 pixels, tag 0.09 eye distances above
    return disc(c, moved + std::hypot(std::max(hx * grow, 0.42f) * ed, hy * ed * grow + 0.09f * ed) + 2.f * px);
  };
  OverlayRect r = Union(feature(e1, 0.38f, 0.24f), feature(e2, 0.38f, 0.24f));
  r = Union(r, feature(mouth, 0.72f, 0.42f));
  // the jaw: 1.55 eye distances along the eyes, from 1.3 x 1.02 below its centre (0.1 eye distances
  // below the mouth) up to 1.3 / 1.05 of the nose's height over it and 0.065 more
  const float noseOver = Length(nose - mouth) + 0.1f * ed;
  r = Union(r, disc(mouth, 0.1f * ed + std::hypot(1.55f * ed, std::max(1.326f * ed, 1.2381f * noseOver + 0.065f * ed)) +
                               2.f * px));
  const Vec2 centre{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y)};
  r = Union(r, disc(centre, std::hypot(0.7f * (hi.x - lo.x), 0.35f * (hi.y - lo.y)) + 2.f * px));  // slices
  const OverlayRect box = Spanning(lo, hi);
  return Union(r, {box.x0 - 2.f * px, box.y0 - 2.f * px, box.x1 + 2.f * px, box.y1 + 2.f * px});  // brackets
}

// Eye Clone: the eye boxes with their outlines, and the clones' region: their centres lie between
// 0.08 and 0.92 of the picture's height and width, their boxes reach up to 2.8 eye boxes out (scale
// 1.2 to 2.8), outline and number included. The layout table's width is the scaled pass's, whose
// aspect ratio may differ from this one's by a rounding: 1 % of the width more covers it.
OverlayRect EyeCloneReach(const ReachSettings& s, Vec2 e1, Vec2 e2, float aspect, float px) {
  const float ed = std::max(Length(e2 - e1), 0.01f), lw = std::max(s.lineWidth, 0.5f) * px;
  const Vec2 cr{0.42f * ed, 0.26f * ed};
  OverlayRect r = Union(Around(e1, {cr.x + lw, cr.y + lw}), Around(e2, {cr.x + lw, cr.y + lw}));
  if (std::min(int(s.clones + 0.5f), 40) < 1) return r;
  const Vec2 ext{std::max(2.8f * cr.x + lw, 16.f * px * s.labelSize) + 0.01f * aspect,
                 std::max(2.8f * cr.y + lw, 11.f * px * s.labelSize)};
  return Union(r, {0.08f * aspect - ext.x, 0.08f - ext.y, 0.92f * aspect + ext.x, 0.92f + ext.y});
}

}  // namespace

std::optional<OverlayRect> FaceReach(int look, const FaceArrays& a, int j, const ReachSettings& s,
                                     const PassGeometry& pass) {
  const bool defaultPath = look == kStyleSurveillance || look == kStyleCrowdColor;
  if (look < 0 || look >= int(kStyles.size())) return std::nullopt;
  const float alpha = a.info[4 * j];
  if (defaultPath ? alpha <= 0.001f : alpha < 0.05f) return OverlayRect{0, 0, -1, -1};  // skipped by the look
  const float aspect = pass.resolutionW / std::max(pass.resolutionH, 1.f), px = 1.f / std::max(pass.resolutionH, 1.f);
  auto at = [aspect](const float* v) { return Vec2{v[0] * aspect, v[1]}; };
  const Vec2 lo = at(a.box + 4 * j), hi = at(a.box + 4 * j + 2);
  const Vec2 e1 = at(a.eyes + 4 * j), e2 = at(a.eyes + 4 * j + 2);
  const Vec2 centre{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y)};
  const Vec2 halfBox{0.5f * std::abs(hi.x - lo.x), 0.5f * std::abs(hi.y - lo.y)};
  const float eyeDistance = Length(e2 - e1);
  OverlayRect r;
  if (defaultPath) {
    const std::optional<OverlayRect> d = DefaultReach(a, j, s, lo, hi, px);
    if (!d) return std::nullopt;
    r = *d;
  } else if (look == kStyleFaceCard) {
    // the card about its centre, turned any way, and its frame 3 line widths and 2 pixels out
    const float fx = (hi.x - lo.x) / (1.f + s.boxPad), fy = (hi.y - lo.y) / (1.f + s.boxPad);
    const float cw = std::max(fx, 0.8f * fy) * 2.15f * s.cardSize, ch = cw / std::max(s.cardAspect, 0.2f);
    const float lw = std::max(0.45f * s.lineWidth, 0.8f) * px;
    const float reach = 0.5f * std::sqrt(cw * cw + ch * ch) + 1.5f * (3.f * lw + 2.f * px);
    r = Around({centre.x + a.cardOff[2 * j], centre.y + 0.11f * ch + a.cardOff[2 * j + 1]}, {reach, reach});
  } else if (look == kStyleEyeClone) {
    r = EyeCloneReach(s, e1, e2, aspect, px);
  } else if (look == kStylePanels) {
    r = PanelsReach(a, j, s, lo, hi, aspect, px);
  } else if (look == kStyleCircuit) {
    // the ellipse of half the box across 1.05 and up 0.85, about the eyes' middle across and the
    // box's middle up (a box without width or height: no bound)
    if (halfBox.x <= 0.f || halfBox.y <= 0.f) return std::nullopt;
    r = Around({0.5f * (e1.x + e2.x), centre.y}, {halfBox.x / 1.05f, halfBox.y / 0.85f});
  } else if (look == kStyleMesh) {
    // the ellipse of 1.05 half boxes, 1.15 times taller
    if (halfBox.x <= 0.f || halfBox.y <= 0.f) return std::nullopt;
    r = Around(centre, {1.05f * halfBox.x, 1.05f * 1.15f * halfBox.y});
  } else if (look == kStyleEyeBand) {
    // the band: 1.1 eye distances and its streak along the eyes, 0.6 across, turned with them
    Vec2 d{e2.x - e1.x + 0.00001f, e2.y - e1.y};
    const float l = Length(d);
    const Vec2 ax = l > 0.f ? Vec2{d.x / l, d.y / l} : Vec2{1, 0};
    const float along = 1.1f * eyeDistance + 1.2f * s.bandLength + 0.001f, across = 0.6f * eyeDistance;
    r = Around({0.5f * (e1.x + e2.x), 0.5f * (e1.y + e2.y)},
               {std::abs(ax.x) * along + std::abs(ax.y) * across, std::abs(ax.y) * along + std::abs(ax.x) * across});
  } else if (look == kStyleMeasure) {
    // within (1.7, 1.5) half boxes plus the eye distance, the tags and the lines
    const float th = 9.f * px * s.labelSize, lw = std::max(s.lineWidth, 0.5f) * px * 0.7f;
    const float reach = eyeDistance + 2.f * lw + 2.f * px;
    r = Around(centre, {halfBox.x * 1.7f + reach + 3.4f * th, halfBox.y * 1.5f + reach + 1.4f * th});
    // readings lowered under the picture's top edge: their plates reach 1.4 th below their corners
    if (r.y1 > 1.f - 1.4f * th) r.y0 = std::min(r.y0, 1.f - 1.4f * th - 2.f * px);
  } else if (look == kStyleFeatureHack) {
    r = FeatureHackReach(s, lo, hi, e1, e2, at(a.noseMouth + 4 * j), at(a.noseMouth + 4 * j + 2), px);
  } else {
    // the veil: 1.15 widths along the eyes, 1.4 heights across them, about a point 0.08 eye
    // distances from their middle, turned with the eyes
    const float ed = std::max(eyeDistance, 0.001f);
    const Vec2 ax = eyeDistance > 1e-6f ? Vec2{(e2.x - e1.x) / eyeDistance, (e2.y - e1.y) / eyeDistance} : Vec2{1, 0};
    const float along = 1.15f * ed * s.veilWidth, across = 1.4f * ed * s.veilHeight;
    const Vec2 half{std::abs(ax.x) * along + std::abs(ax.y) * across + 0.08f * ed,
                    std::abs(ax.y) * along + std::abs(ax.x) * across + 0.08f * ed};
    r = Around({0.5f * (e1.x + e2.x), 0.5f * (e1.y + e2.y)}, half);
  }
  if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1)) return std::nullopt;
  return r;
}

void SetFaceTiles(bool on) { gTilesOn = on; }
bool FaceTilesOn() { return gTilesOn; }

bool FillFaceTiles(int look, const FaceArrays& a, const ReachSettings& s, const PassGeometry& pass,
                   FaceTiles& out) {
  out.bits.clear();
  out.cols = (std::max(pass.w, 1) + kFaceTilePixels - 1) / kFaceTilePixels;
  out.rows = (std::max(pass.h, 1) + kFaceTilePixels - 1) / kFaceTilePixels;
  const int count = std::clamp(a.count, 0, kMaxFaces);
  std::vector<OverlayRect> reach(static_cast<size_t>(count));
  for (int j = 0; j < count; ++j) {
    const std::optional<OverlayRect> r = FaceReach(look, a, j, s, pass);
    if (!r) return false;
    reach[size_t(j)] = *r;
  }
  out.bits.assign(size_t(out.cols) * size_t(out.rows), 0.f);
  // overlay units per pixel of the pass, across and up
  const float perX = pass.resolutionW / std::max(pass.resolutionH, 1.f) / float(std::max(pass.w, 1));
  const float perY = 1.f / float(std::max(pass.h, 1));
  for (int j = 0; j < count; ++j) {
    const OverlayRect& r = reach[size_t(j)];
    if (r.x1 < r.x0 || r.y1 < r.y0) continue;
    // tiles whose pixels, one pixel around included, meet the rectangle
    auto tile = [](float v, float per, float margin) {  // pixels kept within a range ints hold
      return int(std::floor(std::clamp(v / per + margin, -1e6f, 1e6f) / float(kFaceTilePixels)));
    };
    const int c0 = std::max(tile(r.x0, perX, -1.f), 0), c1 = std::min(tile(r.x1, perX, 1.f), out.cols - 1);
    const int r0 = std::max(tile(r.y0, perY, -1.f), 0), r1 = std::min(tile(r.y1, perY, 1.f), out.rows - 1);
    for (int row = r0; row <= r1; ++row)
      for (int col = c0; col <= c1; ++col) {
        float& cell = out.bits[size_t(row) * size_t(out.cols) + size_t(col)];
        cell = float(uint32_t(cell) | (1u << j));
      }
  }
  return true;
}

bool FaceTileTexture::Upload(const FaceTiles& tiles) {
  if (tiles.cols < 1 || tiles.rows < 1 || tiles.bits.size() != size_t(tiles.cols) * size_t(tiles.rows)) return false;
  if (!texture_) glGenTextures(1, &texture_);
  if (!texture_) return false;
  ffglex::ScopedTextureUpload scope(texture_);
  if (tiles.cols != cols_ || tiles.rows != rows_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, tiles.cols, tiles.rows, 0, GL_RED, GL_FLOAT, tiles.bits.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    cols_ = tiles.cols, rows_ = tiles.rows;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cols_, rows_, GL_RED, GL_FLOAT, tiles.bits.data());
  }
  return true;
}

void FaceTileTexture::Release() {
  if (texture_) glDeleteTextures(1, &texture_);
  texture_ = 0;
  cols_ = rows_ = 0;
}

}  // namespace face
