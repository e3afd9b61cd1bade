/*
 * Prepares brand text without touching GL: splits it into lines, fills in clock fields and
 * computes where each line lies in the atlas. Gathering leaves the fields in place, so filling is
 * a separate, later step. The total number of lines is not limited here, so a caller drawing them
 * must keep to kMaxBrandLines.
 */
#include "brand_lines.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace brand {

std::vector<std::string> split_brand_text(std::string_view text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '|' || c == '\r') {
      // Skips the line feed of a pair, so "a\r\nb" gives two lines, not three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

ClockFields clock_fields(const std::tm& t) {
  // Each field is at most 15 characters (a year beyond 9999 is cut short, never overflows).
  char time[48], date[48];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  std::snprintf(date, sizeof date, "%02d/%02d/%04ld", t.tm_mday, t.tm_mon + 1, long(t.tm_year) + 1900);
  return {std::string(time).substr(0, 15), std::string(date).substr(0, 15)};
}

void fill_clock_fields(std::string& line, const ClockFields& clock) {
  // Each search restarts at the beginning, so it ends only if a value does not contain its own
  // field.
  for (auto [field, value] : {std::pair<std::string_view, const std::string&>{"{TIME}", clock.time},
                              std::pair<std::string_view, const std::string&>{"{DATE}", clock.date}})
    for (size_t at = line.find(field); at != std::string::npos; at = line.find(field))
      line.replace(at, field.size(), value);
}

std::vector<std::string> gather_brand_lines(const std::string& textParam, const std::vector<LineSource>& sources,
                                            const TextLookup& textOf) {
  std::vector<std::string> lines;
  if (sources.empty()) {
    const std::string* text = textParam.empty() ? nullptr : textOf(textParam);
    lines = split_brand_text(text ? *text : std::string_view());
  }
  for (const LineSource& source : sources) {
    const std::string* text = textOf(source.textParam);
    std::vector<std::string> part = text ? split_brand_text(*text) : std::vector<std::string>();
    // Pads or cuts to the count; a negative one would become a huge size without the max.
    part.resize(size_t(std::max(0, source.lineCount)));
    lines.insert(lines.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  return lines;
}

std::array<float, 4> brand_row_vector(int k, float width) {
  // For k = 1 and width 512 the result is (0.25, 0.0625, 0.125, 8). An empty line still gets one
  // texel of u, but zero width.
  const float atlasHeight = float(kBrandRowHeight * kMaxBrandLines);
  return {width < 1.f ? 1.f / kBrandAtlasWidth : width / kBrandAtlasWidth, float(kBrandRowHeight * k) / atlasHeight,
          float(kBrandRowHeight * k + kBrandRowHeight) / atlasHeight, width > 0.f ? width / kBrandRowHeight : 0.f};
}

}  // namespace brand
