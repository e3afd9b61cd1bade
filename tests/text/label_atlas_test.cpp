/*
 * Checks how single lines of text are drawn into the equal rows of one texture, and when a row is
 * uploaded again. The order is ensure, which creates the texture, then draw_row, which renders a
 * line, narrows it if needed, uploads it and returns its width, and finally release. Each row
 * remembers the font and text it shows, and the uploads() counter lets the tests see when work was
 * skipped. What arrived is judged by reading the texture back from OpenGL. The last test works on
 * plain bitmaps and needs no context.
 */
#include "text/label_atlas.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "font_fixtures.h"
#include "gl_test.h"
#include "text/font_registry.h"
#include "text/outline_font.h"
#include "text/pixel_font.h"

namespace text {
namespace {

// The registry is shared by the whole suite, while GoogleTest makes a new fixture object, and so a
// new atlas, for each test.
class LabelAtlasTest : public testsupport::GLTest {
 protected:
  static void SetUpTestSuite() {
    // This function hides the base class's one of the same name, so the base has to be called by
    // hand. Tear-down runs the two steps in reverse.
    GLTest::SetUpTestSuite();
    // No folders are given, so the indexes are the same on every machine: 0 is the pixel font, 1
    // Anton, 2 Oswald, 6 Share Tech Mono.
    registry_ = new FontRegistry(FontRegistry::build({}));
  }
  static void TearDownTestSuite() {
    delete registry_;
    GLTest::TearDownTestSuite();
  }
  void TearDown() override {
    // Releasing comes before the base tear-down, while the context is still there, and before the
    // error check, so that errors from deleting the texture are caught too. OpenGL keeps an error
    // until it is read, so this one check also covers the test body.
    atlas_.release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLTest::TearDown();
  }

  static const FontEntry& font(size_t i) { return registry_->entry(i); }

  // The whole texture, row-major from texel row 0.
  std::vector<uint8_t> read_back() const {
    std::vector<uint8_t> texels(size_t(atlas_.width()) * size_t(atlas_.row_height() * atlas_.rows()));
    // The caller's binding is put back afterwards, so a test can read the texture between draws.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, atlas_.texture());
    // Rows are packed without padding. With the default alignment of 4, a width not divisible by 4
    // would make OpenGL write past the end of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    return texels;
  }
  uint8_t texel(const std::vector<uint8_t>& t, int x, int y) const { return t[size_t(y) * size_t(atlas_.width()) + size_t(x)]; }
  // Here r counts atlas rows, not texel rows: row 2 of a 1024-wide atlas with 48-texel rows starts
  // at texel 2 * 48 * 1024.
  bool row_blank(const std::vector<uint8_t>& t, int r) const {
    const size_t begin = size_t(r) * size_t(atlas_.row_height()) * size_t(atlas_.width());
    return std::all_of(t.begin() + long(begin), t.begin() + long(begin + size_t(atlas_.row_height() * atlas_.width())),
                       [](uint8_t v) { return v == 0; });
  }

  static FontRegistry* registry_;
  LabelAtlas atlas_;
};
FontRegistry* LabelAtlasTest::registry_ = nullptr;

TEST_F(LabelAtlasTest, EnsureMakesAClearedR8Texture) {
  atlas_.ensure(1024, 48, 24);
  ASSERT_NE(atlas_.texture(), 0u);
  glBindTexture(GL_TEXTURE_2D, atlas_.texture());
  GLint w = 0, h = 0, format = 0, min = 0, wrap = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(w, 1024);
  // 24 rows of 48 texels.
  EXPECT_EQ(h, 1152);
  EXPECT_EQ(format, GL_R8);
  // OpenGL's default minifying filter expects mipmaps, and a texture with level 0 alone would be
  // incomplete under it.
  EXPECT_EQ(min, GL_LINEAR);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  const std::vector<uint8_t> t = read_back();
  // Storage allocated without data has undefined content, so the zeros have to come from an
  // explicit clear.
  EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](uint8_t v) { return v == 0; }));
}

TEST_F(LabelAtlasTest, DrawsTheLineIntoItsRowTopRowFirst) {
  atlas_.ensure(2048, 64, 16);
  EXPECT_EQ(atlas_.draw_row(3, font(0), "HI 42"), float(6 * 31));
  const LineBitmap line = render_pixel_line("HI 42", 64);
  const std::vector<uint8_t> t = read_back();
  // Compares all 2048 x 64 texels of row 3, which starts at texel row 192. Past the line's own
  // width and height the row must be zero, and line.at is not called there.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 2048; ++x) {
      const uint8_t want = y < line.height && x < line.width ? line.at(x, y) : 0;
      ASSERT_EQ(texel(t, x, 3 * 64 + y), want) << x << "," << y;
    }
  // The neighbours on both sides would show a line written too high or too low.
  for (int r : {2, 4}) EXPECT_TRUE(row_blank(t, r));
  EXPECT_EQ(atlas_.row_key(3).text, "HI 42");
}

TEST_F(LabelAtlasTest, RendersAndUploadsOnlyWhenFontOrTextChanges) {
  atlas_.ensure(1024, 48, 24);
  const float w = atlas_.draw_row(0, font(6), "ID 3F2A 97%");
  EXPECT_GT(w, 100.f);
  const uint64_t uploads = atlas_.uploads();
  // Nothing is rendered this time, so the width has to come from what the row remembers.
  EXPECT_EQ(atlas_.draw_row(0, font(6), "ID 3F2A 97%"), w);
  EXPECT_EQ(atlas_.uploads(), uploads) << "unchanged row";
  const float w2 = atlas_.draw_row(0, font(1), "ID 3F2A 97%");
  EXPECT_EQ(atlas_.uploads(), uploads + 1) << "font changed";
  EXPECT_NE(w2, w);
  // Empty text counts as a change: it has no width but costs one upload, which erases the old
  // letters. Repeating it costs none.
  EXPECT_EQ(atlas_.draw_row(0, font(1), ""), 0.f);
  EXPECT_EQ(atlas_.uploads(), uploads + 2);
  EXPECT_TRUE(row_blank(read_back(), 0)) << "empty text clears the row";
  EXPECT_EQ(atlas_.draw_row(0, font(1), ""), 0.f);
  EXPECT_EQ(atlas_.uploads(), uploads + 2);
}

TEST_F(LabelAtlasTest, RowsFollowTheFontNotItsName) {
  // An installed font listed under the name of an embedded one: switching between the two redraws.
  atlas_.ensure(1024, 48, 24);
  const FontEntry& embedded = font(6);
  const fixtures::TempTree tree;
  // It shares the embedded font's name but has a path and no data in memory. The file holds Anton
  // while entry 6 is Share Tech Mono, so a mix-up would show in the width. The tree must live
  // until the row is drawn.
  const FontEntry installed{embedded.name, tree.add("Anton.ttf", fixtures::embedded_font("Anton")).string(), 0, nullptr, 0};
  const float w = atlas_.draw_row(0, embedded, "Ada Lovelace");
  const uint64_t uploads = atlas_.uploads();
  const float w2 = atlas_.draw_row(0, installed, "Ada Lovelace");
  EXPECT_EQ(atlas_.uploads(), uploads + 1);
  EXPECT_NE(w2, w);
  atlas_.draw_row(0, embedded, "Ada Lovelace");
  EXPECT_EQ(atlas_.uploads(), uploads + 2);
  // the same font under another name is the same row
  FontEntry renamed = embedded;
  // The copy still points to the same font data; only the name differs. The row therefore counts
  // as unchanged, and the first width comes back without an upload.
  renamed.name = "Mono";
  EXPECT_EQ(atlas_.draw_row(0, renamed, "Ada Lovelace"), w);
  EXPECT_EQ(atlas_.uploads(), uploads + 2);
}

TEST_F(LabelAtlasTest, IgnoresRowsOutsideTheAtlas) {
  atlas_.ensure(1024, 48, 24);
  const uint64_t uploads = atlas_.uploads();
  EXPECT_EQ(atlas_.draw_row(-1, font(6), "x"), 0.f);
  // Valid rows are 0 to 23, so 24 is the first one past the end.
  EXPECT_EQ(atlas_.draw_row(24, font(6), "x"), 0.f);
  EXPECT_EQ(atlas_.uploads(), uploads);
}

TEST_F(LabelAtlasTest, FailedFontLeavesAnEmptyRowRememberedUnderItsKey) {
  atlas_.ensure(1024, 48, 24);
  const FontEntry broken{"Broken", "/nonexistent/font.ttf", 0, nullptr, 0};
  // Filling the row first makes the blank check meaningful: the failed draw has to erase these
  // letters, not just skip the row.
  atlas_.draw_row(1, font(6), "filled");
  EXPECT_EQ(atlas_.draw_row(1, broken, "Name"), 0.f);
  EXPECT_TRUE(row_blank(read_back(), 1));
  const uint64_t uploads = atlas_.uploads();
  // The failure is stored under the row's key like a drawn line, so a font that cannot be opened
  // costs one attempt and not one per draw.
  EXPECT_EQ(atlas_.draw_row(1, broken, "Name"), 0.f);
  EXPECT_EQ(atlas_.uploads(), uploads) << "not retried";
}

// Outline text is drawn at 0.82 of the row height (39 pixels in a 48-pixel row).
TEST_F(LabelAtlasTest, OutlineTextFillsEightyTwoHundredthsOfTheRow) {
  LineBitmap row, at39, at38;
  ASSERT_TRUE(render_atlas_line(font(6), "Hg 42", 48, row));
  ASSERT_TRUE(render_outline_line(font(6), "Hg 42", 39, at39));
  // The control: if size 38 gave the same bitmap as 39, the match with 39 would say nothing about
  // the size used.
  ASSERT_TRUE(render_outline_line(font(6), "Hg 42", 38, at38));
  EXPECT_EQ(row.width, at39.width);
  EXPECT_EQ(row.pixels, at39.pixels);
  EXPECT_NE(at38.pixels, at39.pixels) << "the sizes are told apart";
}

TEST_F(LabelAtlasTest, ShrinksOverWideLinesToFit) {
  atlas_.ensure(1024, 48, 24);
  const std::string text(300, 'W');
  LineBitmap line;
  ASSERT_TRUE(render_outline_line(font(6), text, 39, line));
  // Without a line wider than the atlas, the checks below would not exercise shrinking at all.
  ASSERT_GT(line.width, 1024);
  EXPECT_EQ(atlas_.draw_row(5, font(6), text), 1024.f);
  const std::vector<uint8_t> t = read_back();
  // ink only in the centred band of shrunk rows
  const float x = 1024.f / float(line.width);
  const int shrunk = std::max(1, int(float(line.height) * x)), top = (line.height - shrunk) / 2;
  // The conditional in the loop selects which of the two sums a texel is added to, inside or
  // outside the band.
  int ink_inside = 0, ink_outside = 0;
  for (int y = 0; y < 48; ++y)
    for (int i = 0; i < 1024; ++i) (y >= top && y < top + shrunk ? ink_inside : ink_outside) += texel(t, i, 5 * 48 + y);
  EXPECT_GT(ink_inside, 0);
  EXPECT_EQ(ink_outside, 0);
  // Adds three neighbouring texels on the band's middle row, since a single one could fall into a
  // gap between strokes.
  EXPECT_GT(texel(t, 1000, 5 * 48 + top + shrunk / 2) + texel(t, 1001, 5 * 48 + top + shrunk / 2) + texel(t, 1002, 5 * 48 + top + shrunk / 2), 0)
      << "the right end holds the last letters";
}

TEST_F(LabelAtlasTest, EnsureKeepsRowsUnlessTheSizeChanges) {
  atlas_.ensure(1024, 48, 24);
  atlas_.draw_row(2, font(6), "keep");
  const unsigned texture = atlas_.texture();
  // The same size again changes nothing, so ensure can be called repeatedly without losing rows.
  atlas_.ensure(1024, 48, 24);
  EXPECT_EQ(atlas_.texture(), texture);
  EXPECT_EQ(atlas_.row_key(2), atlas_row_key(font(6), "keep"));
  // Another row count drops all the content, even of row 2, which exists in both sizes. Its key
  // has to go along with its texels, or the draw below would be skipped and leave the row blank.
  atlas_.ensure(1024, 48, 12);
  EXPECT_EQ(atlas_.rows(), 12);
  EXPECT_TRUE(atlas_.row_key(2).empty());
  EXPECT_TRUE(row_blank(read_back(), 2));
  const uint64_t uploads = atlas_.uploads();
  atlas_.draw_row(2, font(6), "keep");
  EXPECT_EQ(atlas_.uploads(), uploads + 1);
}

TEST_F(LabelAtlasTest, ReleaseForgetsRowsAndEnsureStartsAfresh) {
  atlas_.ensure(1024, 48, 24);
  atlas_.draw_row(0, font(6), "again");
  const unsigned texture = atlas_.texture();
  atlas_.release();
  EXPECT_EQ(atlas_.texture(), 0u);
  EXPECT_FALSE(glIsTexture(texture));
  // This failed draw must not be remembered: the same font and text are drawn again below and have
  // to produce an upload.
  EXPECT_EQ(atlas_.draw_row(0, font(6), "again"), 0.f) << "no rows without a texture";
  atlas_.ensure(1024, 48, 24);
  ASSERT_NE(atlas_.texture(), 0u);
  // Read after ensure, so that the difference counts the draw alone.
  const uint64_t uploads = atlas_.uploads();
  EXPECT_GT(atlas_.draw_row(0, font(6), "again"), 0.f);
  EXPECT_EQ(atlas_.uploads(), uploads + 1);
  EXPECT_FALSE(row_blank(read_back(), 0));
}

TEST_F(LabelAtlasTest, LeavesTheCallersGlStateAlone) {
  GLuint other = 0, buffer = 0;
  glGenTextures(1, &other);
  glGenBuffers(1, &buffer);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, other);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
  // While an unpack buffer is bound, OpenGL takes the pixel pointer of an upload as an offset into
  // that buffer. These 64 bytes are far too few for a row, so an upload that left the binding in
  // place would fail.
  glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STREAM_DRAW);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  // A row length of 7 and an alignment of 8 would skew the uploaded lines unless they are set
  // aside during the upload.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);

  atlas_.ensure(2048, 64, 16);
  // One row with the pixel font and one with an outline font, so both kinds of line are covered.
  atlas_.draw_row(0, font(0), "STATE");
  atlas_.draw_row(1, font(2), "State");

  // The state is queried before anything else touches it; the resets further down would hide a
  // change.
  GLint bound = 0, active = 0, unpack = 0, alignment = 0, row_length = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
  EXPECT_EQ(GLuint(bound), other);
  EXPECT_EQ(active, GL_TEXTURE3);
  EXPECT_EQ(GLuint(unpack), buffer);
  EXPECT_EQ(alignment, 8);
  EXPECT_EQ(row_length, 7);
  // Back to the OpenGL defaults, so that these settings do not reach later tests in the same
  // context.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // the rows arrived despite the caller's unpack buffer
  const std::vector<uint8_t> t = read_back();
  EXPECT_FALSE(row_blank(t, 0));
  EXPECT_FALSE(row_blank(t, 1));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &other);
  glDeleteBuffers(1, &buffer);
}

TEST(ShrinkToWidth, AveragesBoxesAndCentresVertically) {
  // 8 x 4 -> 4 wide: factor 0.5, content 2 rows high placed at row 1
  LineBitmap b{8, 4, {}};
  // The left half is a flat 200, the right half a checkerboard of 255 and 0. Each 2 x 2 box on the
  // right averages 510 / 4 = 127.5, which is cut to 127.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) b.pixels.push_back(uint8_t(x < 4 ? 200 : (x + y) % 2 ? 255 : 0));
  const LineBitmap s = shrink_to_width(b, 4);
  ASSERT_EQ(s.width, 4);
  ASSERT_EQ(s.height, 4);
  // Four rows of four: the two content rows sit between one blank row above and one below, and the
  // height stays 4.
  const std::vector<uint8_t> want = {0, 0, 0, 0, 200, 200, 127, 127, 200, 200, 127, 127, 0, 0, 0, 0};
  EXPECT_EQ(s.pixels, want);
  // 8 x 4 -> 2 wide: 4 x 4 boxes, means truncated, one content row at row 1
  LineBitmap c{8, 4, {}};
  // The left box averages 15 from x * 10 and 1.5 from y, so 16.5 becomes 16; the right one gives
  // 55 + 1.5, cut to 56. The single content row lands at (4 - 1) / 2 = 1.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) c.pixels.push_back(uint8_t(x * 10 + y));
  EXPECT_EQ(shrink_to_width(c, 2).pixels, (std::vector<uint8_t>{0, 0, 16, 56, 0, 0, 0, 0}));
  EXPECT_EQ(shrink_to_width(b, 8).pixels, b.pixels) << "lines that fit are kept";
}

}  // namespace
}  // namespace text
