// Brand text lines: a text parameter split into lines, clock fields filled in, and where each line
// sits in the brand line atlas as the shader reads it.
#pragma once
#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brand {

// Brand line atlas: 2048 texels wide, 16 rows of 64.
inline constexpr int kBrandAtlasWidth = 2048;
inline constexpr int kBrandRowHeight = 64;
inline constexpr int kMaxBrandLines = 16;

// Lines end at each line feed, "|" and carriage return (CR LF ends one line). The text after the
// last separator is the last line: "" gives one empty line, a trailing separator an empty last line.
std::vector<std::string> split_brand_text(std::string_view text);

// Where brand lines come from: a text parameter and the exact number of lines it gives.
struct LineSource {
  std::string textParam;
  int lineCount;
};
// The text of a text parameter by name; nullptr when there is no such text parameter.
using TextLookup = std::function<const std::string*(const std::string&)>;

// The lines of an effect: without sources, every line of the text parameter `textParam` (one empty
// line when it is unnamed or missing); otherwise each source's lines, padded with empty lines or cut
// to its count (a missing parameter gives only padding).
std::vector<std::string> gather_brand_lines(const std::string& textParam, const std::vector<LineSource>& sources,
                                            const TextLookup& textOf);

// "{TIME}" and "{DATE}" of a local time: "HH:MM:SS" and "DD/MM/YYYY".
struct ClockFields {
  std::string time, date;
};
ClockFields clock_fields(const std::tm& local);

// Replaces every "{TIME}", then every "{DATE}" in a line.
void fill_clock_fields(std::string& line, const ClockFields& clock);

// The shader's row vector for line k drawn `width` texels wide: (used u width, v of the row's top,
// v of its bottom, width in line heights).
std::array<float, 4> brand_row_vector(int k, float width);

}  // namespace brand
