// Brand texts: the Logo parameter's text as a path, brand lines split from a text parameter, clock
// fields and the shader's row vectors.
#include <gtest/gtest.h>

#include <map>

#include "brand_lines.h"
#include "branded.h"
#include "logo_file.h"

namespace {

using Lines = std::vector<std::string>;

TEST(BrandText, LogoTextCleaning) {
  struct Case {
    std::string text, path;
  } cases[] = {
      {"\"C:\\Logos\\mark.png\"\n", "C:\\Logos\\mark.png"},
      {"file://C:/Logos/mark.png", "C:/Logos/mark.png"},
      {"  '/home/vj/logo.png' \r\n", "/home/vj/logo.png"},
      {"\"file:///srv/logo.png\"", "/srv/logo.png"},
      {"/a b/logo.png", "/a b/logo.png"},
      {"  file://x", "x"},
      {"\" \n", ""},
      {"", ""},
      {"\n'\"", ""},
      {"FILE://keep.png", "FILE://keep.png"},
      {"\tlogo.png\t", "\tlogo.png\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(brand::clean_logo_text(c.text), c.path) << "[" << c.text << "]";
}

// A bar, a newline or a carriage return each end a line, and \r\n counts as one break, while \n\r
// counts as two with an empty line between. So n breaks give n + 1 lines, and 20 bars give 21 with
// no cap.
TEST(BrandText, Splitting) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {""}},
      {"Live|{DATE}", {"Live", "{DATE}"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},
      {"trailing|", {"trailing", ""}},
      {"||", {"", "", ""}},
      {"\r\n\r\n", {"", "", ""}},
      {std::string(20, '|'), Lines(21)},
  };
  for (const Case& c : cases) EXPECT_EQ(brand::split_brand_text(c.text), c.lines) << c.text;
}

TEST(BrandText, ClockFields) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0.
  t.tm_year = 125, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 21, t.tm_min = 7, t.tm_sec = 9;  // 5 March 2025
  const brand::ClockFields clock = brand::clock_fields(t);
  EXPECT_EQ(clock.time, "21:07:09");
  EXPECT_EQ(clock.date, "05/03/2025");
  // Placeholders match exactly, including case. In {{TIME}} only the inner braces belong to the
  // field, so the outer pair stays.
  struct Case {
    std::string line, filled;
  } cases[] = {
      {"{DATE}", "05/03/2025"},
      {"{TIME}{TIME}", "21:07:0921:07:09"},
      {"at {TIME} on {DATE}.", "at 21:07:09 on 05/03/2025."},
      {"{time} {TIME", "{time} {TIME"},
      {"{{TIME}}", "{21:07:09}"},
  };
  // Copied by value because the fill rewrites the line in place.
  for (Case c : cases) {
    brand::fill_clock_fields(c.line, clock);
    EXPECT_EQ(c.line, c.filled);
  }
  std::tm zero{};  // what an unconvertible time gives
  EXPECT_EQ(brand::clock_fields(zero).date, "00/01/1900");
  std::tm far{};
  // Written out in full, this date would be 01/01/2147485547, which is 16 characters and one over
  // the limit. The sum with 1900 also exceeds a 32-bit int.
  far.tm_year = 2147483647, far.tm_mday = 1;
  EXPECT_LE(brand::clock_fields(far).date.size(), 15u) << "a field never exceeds 15 characters";
}

TEST(BrandText, GatheringLinesFromParameters) {
  const std::map<std::string, std::string> texts = {{"Text", "Live|{DATE}"}, {"Two", "a|b|c"}, {"Empty", ""}};
  // Null stands for an unknown parameter, which ends in the same empty lines as an empty text.
  auto lookup = [&](const std::string& name) -> const std::string* {
    auto it = texts.find(name);
    return it == texts.end() ? nullptr : &it->second;
  };
  struct Case {
    const char* what;
    std::string param;
    // Each source names a parameter and an exact line count: {"Two", 2} takes a and b from a|b|c,
    // and {"Empty", 3} gives three empty lines. Once sources are given, the text parameter itself
    // adds nothing.
    std::vector<brand::LineSource> sources;
    Lines lines;
  } cases[] = {
      {"the text parameter's lines", "Text", {}, {"Live", "{DATE}"}},
      {"no text parameter named: one empty line", "", {}, {""}},
      {"a missing text parameter: one empty line", "Missing", {}, {""}},
      {"sources cut and padded", "Text", {{"Two", 2}, {"Empty", 3}}, {"a", "b", "", "", ""}},
      {"a missing source gives padding only", "", {{"Missing", 2}, {"Text", 1}}, {"", "", "Live"}},
      {"a source of no lines", "", {{"Two", 0}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(brand::gather_brand_lines(c.param, c.sources, lookup), c.lines) << c.what;
}

TEST(BrandText, RowVectors) {
  struct Case {
    int k;
    float width;
    // The row holds the width, raised to at least 1, over 2048; then 64k and 64(k + 1) over 1024;
    // then the unraised width over 64. For k = 15 and width 0.5 the first entry uses 1 but the
    // last keeps 0.5.
    std::array<float, 4> row;
  } cases[] = {
      {0, 0.f, {1.f / 2048, 0.f, 64.f / 1024, 0.f}},
      {1, 640.f, {640.f / 2048, 64.f / 1024, 128.f / 1024, 10.f}},
      {15, 0.5f, {1.f / 2048, 960.f / 1024, 1.f, 0.5f / 64}},
      {3, 2048.f, {1.f, 192.f / 1024, 256.f / 1024, 32.f}},
  };
  // Exact comparison works because the divisors are powers of two.
  for (const Case& c : cases) EXPECT_EQ(brand::brand_row_vector(c.k, c.width), c.row) << c.k;
}

// Installed fonts may name themselves anything: the host's Font list gets at most 64 bytes of a name,
// cut between characters.
TEST(BrandText, FontOptionNamesAreCutBetweenCharacters) {
  EXPECT_EQ(brand::FontOptionName("Anton"), "Anton");
  const std::string exact(64, 'x');
  EXPECT_EQ(brand::FontOptionName(exact), exact);
  const std::string huge = brand::FontOptionName(std::string(10000, 'F'));
  EXPECT_EQ(huge, std::string(61, 'F') + "...");
  // "é" is two bytes: after 60 ASCII bytes the cut at byte 61 would fall inside the first one.
  const std::string e_acute = "\xC3\xA9";
  std::string wide(60, 'a');
  for (int i = 0; i < 10; ++i) wide += e_acute;
  // The name is 80 bytes long, and backing up to a whole character gives 63 bytes with the dots,
  // not 64.
  const std::string cut = brand::FontOptionName(wide);
  EXPECT_EQ(cut, std::string(60, 'a') + "...");
  for (const std::string& name : brand::FontOptionNames()) EXPECT_LE(name.size(), 64u) << name;
}

}  // namespace
