// What reaches the host's log: valid UTF-8 without control characters, file names shortened in the
// middle, and no line over the bound, whatever bytes a file name holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/host_log.h"
#include "sdk/plugin_info.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";
const std::string kEllipsis = "\xE2\x80\xA6";

// Well-formed UTF-8 as RFC 3629 defines it, checked independently of the code under test: decode
// each sequence and compare with the shortest encoding of its code point.
bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = s[i];
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    unsigned cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    const int shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (shortest != n || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

bool HasControl(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = s[i];
    if (b < 0x20 || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) return true;
  }
  return false;
}

TEST(HostLog, PrintableTextKeepsCharactersAndReplacesWhatIsNotOne) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const std::string r = kReplacement;
  const Case cases[] = {
      {"plain ASCII", "C:/Logos/mark.png", "C:/Logos/mark.png"},
      {"two-, three- and four-byte characters", "caf\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80"},
      {"line feed, carriage return, tab", "a\nb\rc\td", "a" + r + "b" + r + "c" + r + "d"},
      {"a terminal escape sequence", "\x1B[31mred", r + "[31mred"},
      {"DEL and a C1 control (U+0085)", "a\x7F" "b\xC2\x85" "c", "a" + r + "b" + r + "c"},
      {"U+00A0 is no control", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
      {"a NUL inside", std::string("a\0b", 3), "a" + r + "b"},
      {"a lone continuation byte", "a\x80" "b", "a" + r + "b"},
      {"0xFF and 0xFE", "\xFF\xFE", r + r},
      {"an overlong slash", "\xC0\xAF", r + r},
      {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"a surrogate", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"a sequence cut by the end", "ab\xE6\xBC", "ab" + r + r},
      {"a sequence cut by ASCII", "\xE6" "a", r + "a"},
  };
  for (const Case& c : cases) {
    const std::string out = ffglqs::PrintableText(c.in);
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_TRUE(IsValidUtf8(out)) << c.what;
  }
}

TEST(HostLog, LongNamesAreShortenedInTheMiddleBetweenCharacters) {
  // Fits: unchanged, up to exactly the bound.
  const std::string fits(ffglqs::kMaxLoggedNameBytes, 'a');
  EXPECT_EQ(ffglqs::LoggedName(fits), fits);

  // One byte over: the start and the end survive around an ellipsis, the whole within the bound.
  const std::string path = "/home/vj/" + std::string(4000, 'x') + "/logos/final-logo.png";
  const std::string shown = ffglqs::LoggedName(path);
  EXPECT_LE(shown.size(), ffglqs::kMaxLoggedNameBytes);
  EXPECT_GE(shown.size(), ffglqs::kMaxLoggedNameBytes - 3);
  EXPECT_EQ(shown.rfind("/home/vj/", 0), 0u) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 21), "/logos/final-logo.png") << shown;
  EXPECT_NE(shown.find(kEllipsis), std::string::npos);

  // Names of multi-byte characters, at every alignment of the cut: never half a character.
  for (const std::string unit : {"\xC3\xA9", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80"}) {
    for (size_t extra = 0; extra < 4; ++extra) {
      std::string name(extra, 'b');
      while (name.size() < 600) name += unit;
      const std::string out = ffglqs::LoggedName(name);
      EXPECT_LE(out.size(), ffglqs::kMaxLoggedNameBytes);
      EXPECT_GE(out.size(), ffglqs::kMaxLoggedNameBytes - 3 - 2 * (unit.size() - 1));
      EXPECT_TRUE(IsValidUtf8(out)) << unit.size() << "-byte characters after " << extra;
    }
  }
  // A tiny room still gives valid text.
  EXPECT_EQ(ffglqs::LoggedName("abcdef", 2), kEllipsis);
}

TEST(HostLog, LinesStayWithinTheBoundWithTheirEndsIntact) {
  const std::string before = "Glintmask: logo file \"", after = "\" cannot be read as a picture (PNG, JPEG)";
  const std::string hostile = std::string(3000, '\xE6') + "\n\x1B]0;title\x07" + std::string(1000, 'y') + ".png";
  const std::string line = ffglqs::HostLogLine(ffglqs::LineWithName(before, hostile, after));
  EXPECT_LE(line.size(), ffglqs::kMaxHostLogBytes);
  EXPECT_TRUE(IsValidUtf8(line));
  EXPECT_FALSE(HasControl(line));
  EXPECT_EQ(line.rfind(before, 0), 0u);
  EXPECT_EQ(line.substr(line.size() - after.size()), after) << "the name gives way, not the message";

  // Any message, however long, is cut at a character boundary and marked.
  std::string long_message;
  while (long_message.size() < 1000) long_message += "\xE6\xBC\xA2";
  const std::string cut = ffglqs::HostLogLine(long_message);
  EXPECT_LE(cut.size(), ffglqs::kMaxHostLogBytes);
  EXPECT_TRUE(IsValidUtf8(cut));
  EXPECT_EQ(cut.substr(cut.size() - 3), kEllipsis);
  EXPECT_EQ(ffglqs::HostLogLine("short"), "short");
}

std::vector<std::string> gReceived;
void Receive(const char* line) { gReceived.emplace_back(line); }

TEST(HostLog, TheHostReceivesTheSafeLine) {
  gReceived.clear();
  ffglqs::SetLogCallback(Receive);
  ffglqs::LogToHost(std::string("bad \xFF byte\nand more") + std::string(500, 'z'));
  ffglqs::SetLogCallback(nullptr);
  ffglqs::LogToHost("not sent: no callback");
  ASSERT_EQ(gReceived.size(), 1u);
  EXPECT_LE(gReceived[0].size(), ffglqs::kMaxHostLogBytes);
  EXPECT_EQ(gReceived[0].rfind("bad " + kReplacement + " byte" + kReplacement + "and more", 0), 0u);
}

}  // namespace
