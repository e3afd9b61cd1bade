// Hostile font folders: each case builds the registry from a folder holding the font and renders a
// label with it, under a watchdog (a hang ends the test run with a message instead of stalling it)
// and with the memory it takes checked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "font_fixtures.h"
#include "text/font_check.h"
#include "text/font_registry.h"
#include "text/label_atlas.h"
#include "text/outline_font.h"
#include "text/utf8.h"

namespace text {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Generous for a loaded machine and sanitizer builds; the cases take milliseconds when bounded.
constexpr auto watchdog_limit = std::chrono::seconds(30);
constexpr long memory_limit_kib = 64 * 1024;

// Runs work on a thread of its own and waits for it; a stuck rasteriser cannot be cancelled, so
// past the limit the process ends with a failure.
void under_watchdog(const std::string& what, const std::function<void()>& work) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread t([&] {
    work();
    std::lock_guard lock(m);
    done = true;
    cv.notify_one();
  });
  std::unique_lock lock(m);
  if (!cv.wait_for(lock, watchdog_limit, [&] { return done; })) {
    std::fprintf(stderr, "FAILED: %s did not finish within %lld s\n", what.c_str(),
                 static_cast<long long>(watchdog_limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  lock.unlock();
  t.join();
}

// Peak resident memory of the process (VmHWM) in KiB, after resetting it when reset is set.
long peak_rss_kib(bool reset) {
  if (reset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

const FontEntry* entry_named(const FontRegistry& r, const std::string& name) {
  for (const FontEntry& e : r.entries())
    if (e.name == name) return &e;
  return nullptr;
}

int ink(const LineBitmap& line) {
  int n = 0;
  for (uint8_t p : line.pixels) n += p != 0;
  return n;
}

struct HostileCase {
  const char* what;
  std::function<void(const TempTree&)> make;  // writes the folder's files
  size_t entries;                             // registry entries with the folder's fonts
  const char* font;                           // the entry the label is drawn with
  bool inked;                                 // whether the label shows ink
};

TEST(HostileFonts, ScanAndLabelFinishInBoundedTimeAndMemory) {
  const HostileCase cases[] = {
      {"a FIFO named like a font",
       [](const TempTree& t) {
         t.add("plain.ttf", embedded_font("Anton"));
         ASSERT_EQ(mkfifo((t.root() / "evil.ttf").c_str(), 0600), 0);
       },
       10, "Anton", true},
      {"CFF subroutines fanning out 200^5", [](const TempTree& t) { t.add("fan.otf", cff_fan_out_font("Fan", 200, 5)); },
       10, "Fan", false},
      {"a composite of 256 copies of a 65,535-point glyph",
       [](const TempTree& t) { t.add("big.ttf", composite_font("Composite", 256, 65535)); },
       10, "Composite", false},
      {"an installed font named like an embedded one",
       [](const TempTree& t) { t.add("dup.ttf", composite_font("Share Tech Mono (Orvel)", 256, 65535)); },
       9, "Share Tech Mono (Orvel)", true},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TempTree tree;
    c.make(tree);
    const long before = peak_rss_kib(true);
    LineBitmap line;
    bool drawn = false;
    size_t entries = 0;
    const auto start = std::chrono::steady_clock::now();
    under_watchdog(c.what, [&] {
      const FontRegistry r = FontRegistry::build({tree.root().string()});
      entries = r.count();
      if (const FontEntry* e = entry_named(r, c.font)) drawn = render_atlas_line(*e, "ID 42 Ada", 48, line);
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long grown = peak_rss_kib(false) - before;
    std::printf("%-55s %8.3f s, peak memory +%ld KiB\n", c.what, seconds, grown);
    EXPECT_EQ(entries, c.entries);
    ASSERT_TRUE(drawn) << "the label is drawn";
    EXPECT_GT(line.width, 40) << "letters over budget still advance";
    EXPECT_EQ(ink(line) > 0, c.inked);
    EXPECT_LT(grown, memory_limit_kib);
  }
}

TEST(HostileText, LinesAreCutAt1024CodePointsBeforeTheyAreDrawn) {
  // A million letters used to make a pixel line of gigabytes; both renderers now draw the first 1,024.
  const std::string million(1000000, 'W'), cut(max_line_code_points, 'W');
  const FontRegistry r = FontRegistry::build({});
  for (size_t font : {size_t(0), size_t(6)}) {
    SCOPED_TRACE(r.entry(font).name);
    const long before = peak_rss_kib(true);
    LineBitmap whole, expected;
    under_watchdog("a line of a million letters", [&] { ASSERT_TRUE(render_atlas_line(r.entry(font), million, 48, whole)); });
    EXPECT_LT(peak_rss_kib(false) - before, memory_limit_kib);
    ASSERT_TRUE(render_atlas_line(r.entry(font), cut, 48, expected));
    EXPECT_EQ(whole.width, expected.width);
    EXPECT_TRUE(whole.pixels == expected.pixels);
  }
}

TEST(HostileFonts, WorkBoundsLeaveOrdinaryGlyphsAlone) {
  // Small versions of the hostile outlines draw; the large ones are over the bounds.
  struct Case { Bytes font; bool within; } cases[] = {
      {cff_fan_out_font("Fan", 2, 2), true},
      {cff_fan_out_font("Fan", 200, 5), false},
      {cff_fan_out_font("Fan", 41, 3), false},  // 68,921 squares: just past the operation bound
      {composite_font("Composite", 2, 4), true},
      {composite_font("Composite", 1, 65535), true},
      {composite_font("Composite", 2, 32768), false},
  };
  for (const Case& c : cases) {
    const auto f = std::make_unique<TrueTypeFont>();
    ASSERT_TRUE(open_truetype(c.font, 0, *f));
    const int letter = find_glyph(*f, 'A');
    const bool cff = f->tables.cff.present();
    if (cff)
      EXPECT_EQ(charstring_operations(*f, letter, max_charstring_operations) <= max_charstring_operations, c.within);
    else
      EXPECT_EQ(check_glyph_outline(c.font, f->tables, uint32_t(letter)), c.within);
    const GlyphBitmap g = rasterise_glyph(*f, letter, 0.05f, 0.f);
    int inked = 0;
    for (uint8_t p : g.pixels) inked += p != 0;
    EXPECT_EQ(inked > 0, c.within) << (cff ? "CFF" : "TrueType");
  }
}

}  // namespace
}  // namespace text
