/*
 * Builds the label text for tracked faces and picks the font and atlas rectangle that show it.
 * RefreshLabelValues keeps throttled numbers in the track for IdText and XyText to format, and
 * LabelString joins those strings with a name by mode. NameBook remembers slots between calls, so
 * one instance must persist for names to stay stable.
 */
#include "face_labels.h"

#include <algorithm>
#include <cstdio>

#include "face_styles.h"
#include "frame_math.h"

namespace face {

namespace {
constexpr double kRefreshSeconds = 0.1;
constexpr size_t kStandInEntry = 6;  // Share Tech Mono
}  // namespace

// The odd multiplier gives ids that differ in their low 16 bits different tags; unsigned
// arithmetic lets the product wrap.
uint32_t IdTag(int32_t id) { return (uint32_t(id) * 40503u + 7919u) & 0xFFFFu; }

std::string IdText(int32_t id, int32_t score) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04X %02d", unsigned(IdTag(id)), int(score));
  return buffer;
}

std::string XyText(int32_t x, int32_t y) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "X:%02d Y:%02d", int(x), int(y));
  return buffer;
}

void RefreshLabelValues(FaceTrack& t, double now) {
  if (t.labelTime >= 0.0 && now - t.labelTime < kRefreshSeconds) return;
  // The edges' sum times 50 is the centre in percent: 0.2 and 0.4 give 30.
  t.labelX = std::clamp(fx::RoundHalfAway((double(t.box[0]) + t.box[2]) * 50.0), 0, 99);
  t.labelY = std::clamp(fx::RoundHalfAway(100.0 - (double(t.box[1]) + t.box[3]) * 50.0), 0, 99);
  t.labelScore = std::min(int32_t(t.confidence * 100.f), int32_t(99));
  t.labelTime = now;
}

std::string LabelString(int mode, const std::string& name, const std::string& idText, const std::string& xyText) {
  switch (mode) {
    case kIdScore: return idText;
    case kNames: return name;
    // Skips the four hex digits and the space, so "BD26 87" leaves "87".
    case kNamesScore: return name + " " + (idText.size() > 5 ? idText.substr(5) : std::string());
    case kNamesXY: return name + " " + xyText;
    default: return xyText;
  }
}

std::vector<std::string> ParseNames(std::string_view text) {
  std::vector<std::string> names;
  size_t start = 0;
  // Runs one step past the end to close the last name.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ',' && text[i] != '|' && text[i] != '\n') continue;
    std::string_view token = text.substr(start, i - start);
    const size_t first = token.find_first_not_of(' ');
    if (first != std::string_view::npos) names.emplace_back(token.substr(first, token.find_last_not_of(' ') - first + 1));
    start = i + 1;
  }
  return names;
}

// The slot is taken even while the list is empty. The returned reference points to idText or into
// names_, so a changed Update invalidates it.
const std::string& NameBook::NameFor(int32_t id, const std::string& idText) {
  auto [slot, fresh] = slots_.try_emplace(id, nextSlot_);
  if (fresh) ++nextSlot_;
  if (names_.empty()) return idText;
  return names_[size_t(slot->second) % names_.size()];
}

void NameBook::Update(std::string_view text) {
  if (text == text_) return;
  text_ = text;
  names_ = ParseNames(text);
}

LabelFont ChooseLabelFont(float fontValue, size_t registryCount, int labelMode, int style) {
  if (registryCount == 0) return {};
  const size_t font = size_t(std::clamp(fx::RoundHalfAway(fontValue), 0, int(registryCount) - 1));
  if (font != 0) return {true, font};
  if (labelMode == kIdScore && style != kStyleFaceCard) return {};
  // A registry of four entries yields entry 3 instead.
  return {true, std::min(kStandInEntry, registryCount - 1)};
}

std::array<float, 4> LabelRect(int row, float w) {
  const float height = float(kAtlasRowHeight * kAtlasRows);
  // One texel is 1/1024, so a width of 256 gives 0.25.
  const float u1 = w < 8.f ? 0.0078125f : w * 0.0009765625f;
  return {0.f, float(row * kAtlasRowHeight) / height, u1, float(row * kAtlasRowHeight + kAtlasRowHeight) / height};
}

}  // namespace face
