#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text {
namespace {

struct Utf8Case {
  std::string bytes;
  std::vector<uint32_t> code_points;
};

TEST(DecodeUtf8, DecodesOneCodePointPerStep) {
  const Utf8Case cases[] = {
      {"", {}},
      {"Az 0", {'A', 'z', ' ', '0'}},
      {"Caf\xC3\xA9", {'C', 'a', 'f', 0xE9}},
      {"\xE1\xBB\x87", {0x1EC7}},
      {"\xF0\x9F\x98\x80!", {0x1F600, '!'}},
      // stray continuation bytes stand for themselves
      {"\x80\xBF", {0x80, 0xBF}},
      // a multi-byte lead as the last byte decodes to itself
      {"A\xC3", {'A', 0xC3}},
      {"\xE1", {0xE1}},
      // a 4-byte lead without room for 4 falls to the 3-byte form, then to the 2-byte form
      {"\xF0\x9F\x98", {0x07D8}},
      {"\xF0\x9F", {0x041F}},
      // continuation bytes are not validated
      {"\xC3" "A", {0xC1}},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(decode_utf8(c.bytes), c.code_points) << testing::PrintToString(c.bytes);
}

TEST(DecodeUtf8, NeverReadsPastTheEnd) {
  // A view into a larger buffer: the bytes after the view must not be taken as continuation bytes.
  const std::string buffer = "\xE1\xBB\x87";
  EXPECT_EQ(decode_utf8(std::string_view(buffer).substr(0, 1)), std::vector<uint32_t>{0xE1});
  EXPECT_EQ(decode_utf8(std::string_view(buffer).substr(0, 2)), std::vector<uint32_t>{0x007B});
}

TEST(Utf8Prefix, KeepsWholeDecodingSteps) {
  struct Case { std::string bytes; size_t max; std::string prefix; } cases[] = {
      {"Caf\xC3\xA9s", 4, "Caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80!", 1, "\xF0\x9F\x98\x80"},
      {"\x80\xBF", 1, "\x80"},
      {"A\xC3", 5, "A\xC3"},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_prefix(c.bytes, c.max), c.prefix) << testing::PrintToString(c.bytes);
  const std::string long_text(3 * max_line_code_points, 'x');
  EXPECT_EQ(decode_utf8(utf8_prefix(long_text, max_line_code_points)).size(), max_line_code_points);
}

}  // namespace
}  // namespace text
