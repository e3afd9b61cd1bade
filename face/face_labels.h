// The one-line label of each tracked face (hex tag and score, a name from the Names list, a live
// position read-out, or a mix) and the choice of font for the label atlas.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "face_tracker.h"

namespace face {

enum LabelMode { kIdScore = 0, kNames = 1, kNamesScore = 2, kNamesXY = 3, kXY = 4 };

// The 16-bit tag a face id is shown as: (id x 40503 + 7919) modulo 65536.
uint32_t IdTag(int32_t id);
// "%04X %02d": the tag and the score, e.g. "BD26 87" for id 1 and score 87.
std::string IdText(int32_t id, int32_t score);
// "X:%02d Y:%02d".
std::string XyText(int32_t x, int32_t y);

// Refreshes the track's position and score read-outs when they are unset or at least 0.1 s old:
// X and Y in percent of the picture (Y from the top), clamped to 0..99, the score in percent
// truncated, at most 99.
void RefreshLabelValues(FaceTrack& track, double nowSeconds);

// The label for a Label_Mode value (anything past "Names + XY" shows the position).
std::string LabelString(int mode, const std::string& name, const std::string& idText, const std::string& xyText);

// Names separated by ",", "|" or line feeds, trimmed of spaces, empty ones left out.
std::vector<std::string> ParseNames(std::string_view text);

// Gives each face a stable name: faces take slots in the order they are first labelled and are
// named cyclically from the list; a new list renames faces without moving their slots.
class NameBook {
 public:
  // The face's name, or `idText` while the list is empty. Gives the id a slot on first sight.
  const std::string& NameFor(int32_t id, const std::string& idText);
  // Rebuilds the list when the Names text changed.
  void Update(std::string_view namesText);
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
  std::string text_;
  std::map<int32_t, int32_t> slots_;
  int32_t nextSlot_ = 0;
};

// The label atlas: 24 rows of 48 texels in a 1024 x 1152 texture, one row per face slot.
inline constexpr int kAtlasWidth = 1024, kAtlasRowHeight = 48, kAtlasRows = 24;

struct LabelFont {
  bool atlas = false;  // false: the shader draws its own hex labels
  size_t entry = 0;    // font registry entry drawing the atlas rows
};
// The pixel font is never drawn into the atlas: with the ID + Score mode outside Face Card the
// shader's own hex label shows instead; otherwise Share Tech Mono (entry 6) stands in for it.
LabelFont ChooseLabelFont(float fontValue, size_t registryCount, int labelMode, int style);

// labelUV of atlas row `row` holding a line `widthTexels` wide (at least 8 texels are shown).
std::array<float, 4> LabelRect(int row, float widthTexels);

}  // namespace face
