// The faces each tile of the main pass lists: the bounds of the looks that have them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "face_styles.h"
#include "face_tiles.h"
#include "tile_spans.h"

namespace {

constexpr int kW = 320, kH = 180;
const face::PassGeometry kPass{kW, kH, float(kW), float(kH)};

// Face slot j: box (texture coordinates), eyes level across its upper half, mouth below them.
void PutFace(face::FaceArrays& a, int j, float x0, float y0, float x1, float y1, float alpha = 1.f) {
  const float w = x1 - x0, h = y1 - y0;
  const float box[4] = {x0, y0, x1, y1}, info[4] = {alpha, float(j), 0.9f, 1.f},
              eyes[4] = {x0 + 0.3f * w, y0 + 0.62f * h, x0 + 0.7f * w, y0 + 0.62f * h},
              nm[4] = {x0 + 0.5f * w, y0 + 0.45f * h, x0 + 0.5f * w, y0 + 0.27f * h};
  for (int c = 0; c < 4; ++c)
    a.box[4 * j + c] = box[c], a.info[4 * j + c] = info[c], a.eyes[4 * j + c] = eyes[c], a.noseMouth[4 * j + c] = nm[c];
  a.count = std::max(a.count, j + 1);
}

uint32_t Bits(const face::FaceTiles& t, int col, int row) { return uint32_t(t.bits[size_t(row * t.cols + col)]); }

TEST(FaceTiles, ListsTheFaceWithinItsBoundAndAPixel) {
  face::FaceArrays a;
  PutFace(a, 0, 0.4f, 0.4f, 0.5f, 0.6f);  // 32 x 36 pixels
  face::ReachSettings s;
  face::FaceTiles t;
  ASSERT_TRUE(face::FillFaceTiles(face::kStyleMesh, a, s, kPass, t));
  EXPECT_EQ(t.cols, 20);
  EXPECT_EQ(t.rows, 12) << "a partial tile row at the top";
  // Mesh: 1.05 half boxes across, 1.05 x 1.15 up: 16.8 and 21.735 pixels about (144, 90)
  const float left = 144 - 16.8f, right = 144 + 16.8f, bottom = 90 - 21.735f, top = 90 + 21.735f;
  for (int row = 0; row < t.rows; ++row)
    for (int col = 0; col < t.cols; ++col) {
      const float x0 = col * 16.f, x1 = x0 + 16, y0 = row * 16.f, y1 = y0 + 16;
      const bool meets = x1 >= left - 1 && x0 <= right + 1 && y1 >= bottom - 1 && y0 <= top + 1;
      const bool clear = x1 < left - 1.5f || x0 > right + 1.5f || y1 < bottom - 1.5f || y0 > top + 1.5f;
      if (meets) {
        EXPECT_EQ(Bits(t, col, row), 1u) << col << ", " << row;
      } else if (clear) {
        EXPECT_EQ(Bits(t, col, row), 0u) << col << ", " << row;
      }
    }
}

// Feature Hack reaches as far as its crops, jaw, slices and dots do: the box and its surroundings,
// not a wide neighbourhood.
TEST(FaceTiles, FeatureHackListsItsElementsNotTheNeighbourhood) {
  face::FaceArrays a;
  PutFace(a, 0, 0.4f, 0.4f, 0.5f, 0.6f);  // 32 x 36 pixels about (144, 90), eye distance 12.8 pixels
  face::ReachSettings s;
  s.offset = 3.f, s.zoom = 2.f;
  face::FaceTiles t;
  ASSERT_TRUE(face::FillFaceTiles(face::kStyleFeatureHack, a, s, kPass, t));
  for (int row = 0; row < t.rows; ++row)
    for (int col = 0; col < t.cols; ++col) {
      const float x0 = col * 16.f, x1 = x0 + 16, y0 = row * 16.f, y1 = y0 + 16;
      const bool onBox = x1 >= 128 && x0 <= 160 && y1 >= 72 && y0 <= 108;
      const float dx = std::max({x0 - 144, 144 - x1, 0.f}), dy = std::max({y0 - 90, 90 - y1, 0.f});
      if (onBox) {
        EXPECT_EQ(Bits(t, col, row), 1u) << col << ", " << row;
      }
      if (std::max(dx, dy) > 42) {
        EXPECT_EQ(Bits(t, col, row), 0u) << col << ", " << row << ": too far";
      }
    }
}

TEST(FaceTiles, BitsInSlotOrderFaintFacesNowhere) {
  face::FaceArrays a;
  PutFace(a, 0, 0.05f, 0.05f, 0.15f, 0.25f);
  PutFace(a, 1, 0.8f, 0.7f, 0.9f, 0.9f);
  PutFace(a, 2, 0.45f, 0.4f, 0.55f, 0.6f, 0.049f);  // below the looks' alpha floor
  PutFace(a, 3, 0.1f, 0.1f, 0.2f, 0.3f);            // over face 0
  for (int look : {face::kStyleMeasure, face::kStyleFeatureHack, face::kStyleFlowerVeil}) {
    face::FaceTiles t;
    ASSERT_TRUE(face::FillFaceTiles(look, a, {}, kPass, t)) << look;
    EXPECT_EQ(Bits(t, 2, 2), 0b1001u) << look << ": faces 0 and 3";
    EXPECT_EQ(Bits(t, 17, 9), 0b10u) << look << ": face 1";
    uint32_t any = 0;
    for (float b : t.bits) any |= uint32_t(b);
    EXPECT_EQ(any & 0b100u, 0u) << look << ": the faint face is listed nowhere";
  }
}

TEST(FaceTiles, NoListWhereAFaceMayDrawAnywhere) {
  face::FaceArrays a;
  PutFace(a, 0, 0.4f, 0.4f, 0.5f, 0.6f);
  face::FaceTiles t;
  EXPECT_FALSE(face::FillFaceTiles(11, a, {}, kPass, t)) << "no such look";
  EXPECT_TRUE(t.bits.empty());
  EXPECT_TRUE(face::FillFaceTiles(face::kStyleCircuit, a, {}, kPass, t));
  a.box[2] = a.box[0];
  EXPECT_FALSE(face::FillFaceTiles(face::kStyleCircuit, a, {}, kPass, t)) << "a Circuit face without width";
  a.box[2] = 0.5f;
  a.eyes[0] = std::nanf("");
  EXPECT_FALSE(face::FillFaceTiles(face::kStyleFeatureHack, a, {}, kPass, t)) << "a face whose numbers are not finite";
  a.eyes[0] = 1e15f, a.eyes[2] = -1e15f;
  ASSERT_TRUE(face::FillFaceTiles(face::kStyleFeatureHack, a, {}, kPass, t)) << "a huge bound: every tile";
  for (float b : t.bits) EXPECT_EQ(b, 1.f);
}

// Eye Clone's faces reach their eye boxes and wherever their clones may be placed (centres within
// 0.08 to 0.92 of the picture, boxes up to 2.8 eye boxes): at 1280 x 720 a small face leaves the
// picture's outer tiles to the faceless program; without clones only the eye boxes; without faces
// nothing.
TEST(FaceTiles, EyeCloneReachesItsEyesAndTheClonesRegion) {
  const face::PassGeometry pass{1280, 720, 1280.f, 720.f};
  face::FaceArrays a;
  PutFace(a, 0, 0.45f, 0.45f, 0.5f, 0.55f);  // 64 x 72 pixels, eyes 25.6 pixels apart at y 412.6
  face::ReachSettings s;
  face::FaceTiles t;
  ASSERT_TRUE(face::FillFaceTiles(face::kStyleEyeClone, a, s, pass, t));
  ASSERT_EQ(t.cols, 80);
  EXPECT_EQ(Bits(t, 40, 22), 1u) << "the middle";
  EXPECT_EQ(Bits(t, 4, 4), 1u) << "where a clone may be";
  for (int row = 0; row < t.rows; ++row)
    for (int col : {0, 1, t.cols - 2, t.cols - 1}) EXPECT_EQ(Bits(t, col, row), 0u) << col << ", " << row;
  s.clones = 0.f;
  ASSERT_TRUE(face::FillFaceTiles(face::kStyleEyeClone, a, s, pass, t));
  int listed = 0;
  for (float b : t.bits) listed += b != 0.f;
  EXPECT_GT(listed, 0);
  EXPECT_LE(listed, 12) << "the two eye boxes' tiles";
  a.count = 0;
  ASSERT_TRUE(face::FillFaceTiles(face::kStyleEyeClone, a, {}, pass, t));
  EXPECT_TRUE(std::all_of(t.bits.begin(), t.bits.end(), [](float b) { return b == 0.f; }));
}

// Tiles drawn as text, top row first: '#' a tile with faces (some face's bit, varying along the row).
face::FaceTiles TilesDrawn(const std::vector<const char*>& rows) {
  face::FaceTiles t;
  t.rows = int(rows.size());
  t.cols = int(std::string(rows[0]).size());
  t.bits.assign(size_t(t.rows * t.cols), 0.f);
  for (int row = 0; row < t.rows; ++row)
    for (int col = 0; col < t.cols; ++col)
      if (rows[size_t(t.rows - 1 - row)][col] == '#') t.bits[size_t(row * t.cols + col)] = float(1 << (col % 3));
  return t;
}

// The spans of tiles with faces and of tiles without cover every tile exactly once, each of its kind,
// and join a run to the identical run of the row below (an L, a hole, a ragged edge).
TEST(FaceTiles, SpansCoverEachTileOnceByKind) {
  struct Case {
    const char* name;
    std::vector<const char*> rows;  // top row first; '#' a tile with faces
    size_t withFaces, without;      // spans of each kind
  };
  const std::vector<Case> cases = {
      {"nothing listed", {"....", "...."}, 0, 1},
      {"everything listed", {"####", "####"}, 1, 0},
      {"a block", {"....", ".##.", ".##.", "...."}, 1, 4},
      {"an L", {"#...", "#...", "###."}, 2, 2},
      {"a hole", {"###", "#.#", "###"}, 4, 1},
      {"ragged", {"##.#", ".###", "##.."}, 4, 3},
      {"one tile", {"#"}, 1, 0},
  };
  for (const Case& c : cases) {
    const face::FaceTiles t = TilesDrawn(c.rows);
    for (bool kind : {true, false}) {
      const std::vector<face::TileSpan> spans = face::TileSpans(t, kind);
      EXPECT_EQ(spans.size(), kind ? c.withFaces : c.without) << c.name << (kind ? ": with faces" : ": without");
      std::vector<int> covered(t.bits.size(), 0);
      for (const face::TileSpan& s : spans)
        for (int row = s.row; row < s.row + s.rows; ++row)
          for (int col = s.col; col < s.col + s.cols; ++col) {
            ASSERT_TRUE(row >= 0 && row < t.rows && col >= 0 && col < t.cols) << c.name;
            ++covered[size_t(row * t.cols + col)];
          }
      for (size_t i = 0; i < t.bits.size(); ++i)
        EXPECT_EQ(covered[i], (t.bits[i] != 0.f) == kind ? 1 : 0) << c.name << ", tile " << i;
    }
  }
  face::FaceTiles unsized;
  unsized.cols = 2, unsized.rows = 2;
  EXPECT_TRUE(face::TileSpans(unsized, false).empty()) << "no lists: no spans";
}

// The main pass's draws stay within their bound: the spans while they fit, else bands of whole rows
// (every tile with faces among the look's program's), else the whole pass; every tile drawn once.
TEST(FaceTiles, DrawsOfTheMainPassStayWithinTheirBound) {
  struct Case {
    const char* name;
    std::vector<const char*> rows;  // top row first; '#' a tile with faces
    size_t bound, withFaces, faceless;
  };
  const std::vector<Case> cases = {
      {"spans within the bound", {"....", ".##.", "...."}, 5, 1, 4},
      {"scattered faces: bands", {"#.#.", "....", ".#.#", "....", "#..#"}, 6, 3, 2},
      {"alternate rows past the bound: the whole pass", {"#...", "....", "...#", "....", "#..."}, 4, 1, 0},
  };
  for (const Case& c : cases) {
    const face::FaceTiles t = TilesDrawn(c.rows);
    const face::MainPassDraws draws = face::BoundedDraws(t, c.bound);
    EXPECT_EQ(draws.withFaces.size(), c.withFaces) << c.name;
    EXPECT_EQ(draws.faceless.size(), c.faceless) << c.name;
    EXPECT_LE(draws.withFaces.size() + draws.faceless.size(), c.bound) << c.name;
    std::vector<int> byFaces(t.bits.size(), 0), byFaceless(t.bits.size(), 0);
    for (auto [spans, count] : {std::pair{&draws.withFaces, &byFaces}, {&draws.faceless, &byFaceless}})
      for (const face::TileSpan& s : *spans)
        for (int row = s.row; row < s.row + s.rows; ++row)
          for (int col = s.col; col < s.col + s.cols; ++col) ++(*count)[size_t(row * t.cols + col)];
    for (size_t i = 0; i < t.bits.size(); ++i) {
      EXPECT_EQ(byFaces[i] + byFaceless[i], 1) << c.name << ", tile " << i;
      if (t.bits[i] != 0.f) {
        EXPECT_EQ(byFaces[i], 1) << c.name << ", tile " << i << " has faces";
      }
    }
  }
}

}  // namespace
