// Label texts, the Names list, stable names and the font choice for the label atlas.
#include <gtest/gtest.h>

#include "face_labels.h"
#include "face_styles.h"

namespace {

using face::LabelString;
using face::NameBook;

TEST(FaceLabels, IdAndPositionTexts) {
  EXPECT_EQ(face::IdText(1, 87), "BD26 87");
  EXPECT_EQ(face::IdText(0, 5), "1EEF 05");
  EXPECT_EQ(face::IdText(2, 99), "5B5D 99");
  EXPECT_EQ(face::IdText(1, -1), "BD26 -1") << "score not yet set";
  EXPECT_EQ(face::IdTag(2147483647), (2147483647u * 40503u + 7919u) & 0xFFFFu) << "wraps, never overflows";
  EXPECT_EQ(face::XyText(5, 75), "X:05 Y:75");
}

TEST(FaceLabels, ReadOutsFromTheBox) {
  struct Case {
    float box[4], confidence;
    int x, y, score;
  } cases[] = {
      {{0.4f, 0.2f, 0.6f, 0.3f}, 0.87f, 50, 75, 87},  // centred at u 0.5, v 0.25
      {{0.4f, 0.2f, 0.6f, 0.3f}, 0.876f, 50, 75, 87},  // the score is truncated, not rounded
      {{0.9f, 0.9f, 1.2f, 1.1f}, 0.999f, 99, 0, 99},  // past the right and top edges
      {{-0.3f, -0.3f, 0.1f, 0.1f}, 0.45f, 0, 99, 45},
      {{0.004f, 0.f, 0.006f, 0.f}, 0.f, 1, 99, 0},    // near the edge
      // Exactly 12.5 and 87.5: halves go away from zero (13, 88), not to even (12, 88) or down (12, 87).
      {{0.125f, 0.125f, 0.125f, 0.125f}, 0.5f, 13, 88, 50},
  };
  for (const Case& c : cases) {
    face::FaceTrack t;
    std::copy(c.box, c.box + 4, t.box);
    t.confidence = c.confidence;
    face::RefreshLabelValues(t, 10.0);
    EXPECT_EQ(t.labelX, c.x);
    EXPECT_EQ(t.labelY, c.y);
    EXPECT_EQ(t.labelScore, c.score);
  }
  face::FaceTrack t;
  t.box[2] = t.box[3] = 0.5f;
  face::RefreshLabelValues(t, 0.0);
  EXPECT_EQ(t.labelX, 25);
  t.box[0] = t.box[2] = 0.9f;
  face::RefreshLabelValues(t, 0.099);
  EXPECT_EQ(t.labelX, 25) << "kept for 0.1 s";
  face::RefreshLabelValues(t, 0.1);  // 0.1 - 0.0 is exactly the double 0.1: refreshed at, not only after
  EXPECT_EQ(t.labelX, 90);
  EXPECT_DOUBLE_EQ(t.labelTime, 0.1);
}

TEST(FaceLabels, LabelPerMode) {
  struct Case {
    int mode;
    const char* name;
    const char* expect;
  } cases[] = {
      {0, "Anna", "BD26 87"},        {1, "Anna", "Anna"},           {2, "Anna", "Anna 87"},
      {3, "Anna", "Anna X:50 Y:75"}, {4, "Anna", "X:50 Y:75"},      {9, "Anna", "X:50 Y:75"},
      {-1, "Anna", "X:50 Y:75"},     {2, "BD26 87", "BD26 87 87"},  // empty Names: the ID text stands in
  };
  for (const Case& c : cases) EXPECT_EQ(LabelString(c.mode, c.name, "BD26 87", "X:50 Y:75"), c.expect) << c.mode;
}

TEST(FaceLabels, NamesParsing) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"Anna, Ben | Cleo\nDan", {"Anna", "Ben", "Cleo", "Dan"}},
      {",,  ,Eve", {"Eve"}},
      {" Ann Lee ", {"Ann Lee"}},
      {"", {}},
      {"\tTab\r", {"\tTab\r"}},  // only spaces are trimmed
      {"a|b\n\nc,", {"a", "b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(face::ParseNames(c.text), c.names) << c.text;
}

TEST(FaceLabels, NamesAreStableSlots) {
  NameBook book;
  book.Update("Anna, Ben");
  std::vector<std::string> got;
  for (int id : {4, 9, 12}) got.push_back(book.NameFor(id, "id"));
  EXPECT_EQ(got, (std::vector<std::string>{"Anna", "Ben", "Anna"}));
  EXPECT_EQ(book.NameFor(9, "id"), "Ben") << "a face keeps its name";
  book.Update("Zoe");
  for (int id : {4, 9, 12}) EXPECT_EQ(book.NameFor(id, "id"), "Zoe");
  book.Update("Anna, Ben");
  EXPECT_EQ(book.NameFor(9, "id"), "Ben") << "slots survive a change of list";

  NameBook empty;
  EXPECT_EQ(empty.NameFor(3, "BD26 87"), "BD26 87");
  empty.Update("X, Y");
  EXPECT_EQ(empty.NameFor(3, "-"), "X") << "the slot was given while the list was empty";
  EXPECT_EQ(empty.NameFor(5, "-"), "Y");
}

TEST(FaceLabels, AtlasFontChoice) {
  struct Case {
    float font;
    size_t count;
    int mode, style;
    bool atlas;
    size_t entry;
  } cases[] = {
      {0, 20, 0, 0, false, 0},                       // pixel font, ID + Score, Surveillance: the shader's hex
      {0, 20, 0, face::kStyleFaceCard, true, 6},     // Face Card always draws: Share Tech Mono
      {0, 20, 1, 0, true, 6},
      {0, 4, 1, 0, true, 3},                         // a short registry: its last entry
      {3, 20, 0, 0, true, 3},
      {2.5f, 20, 0, 0, true, 3},                     // rounded half away from zero
      {99, 20, 0, 0, true, 19},                      // clamped to the registry
      {0, 1, 1, 0, true, 0},
      {0, 0, 1, 0, false, 0},                        // no fonts at all
  };
  for (const Case& c : cases) {
    face::LabelFont f = face::ChooseLabelFont(c.font, c.count, c.mode, c.style);
    EXPECT_EQ(f.atlas, c.atlas) << "font " << c.font << " count " << c.count;
    if (c.atlas) {
      EXPECT_EQ(f.entry, c.entry) << "font " << c.font << " count " << c.count;
    }
  }
}

TEST(FaceLabels, AtlasRectangles) {
  auto r = face::LabelRect(0, 3.f);
  EXPECT_FLOAT_EQ(r[2], 0.0078125f) << "at least 8 texels wide";
  r = face::LabelRect(2, 512.f);
  EXPECT_FLOAT_EQ(r[0], 0.f);
  EXPECT_FLOAT_EQ(r[1], 96.f / 1152.f);
  EXPECT_FLOAT_EQ(r[2], 0.5f);
  EXPECT_FLOAT_EQ(r[3], 144.f / 1152.f);
}

}  // namespace
