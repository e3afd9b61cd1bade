// The tracking scores on hand-made histories whose CLEAR MOT and identity figures are known.
#include <gtest/gtest.h>

#include "mot_metrics.h"

namespace {

using tracking::Box;
using tracking::FrameTruth;
using tracking::MotAccumulator;
using tracking::Tagged;

const Box kA{0, 0, 10, 10}, kB{50, 0, 60, 10}, kNowhere{200, 200, 210, 210};

TEST(MotMetrics, AssignFindsTheCheapestPairing) {
  // greedy would give row 0 column 0 (1) and leave row 1 with 9; the best total is 2 + 3
  const std::vector<int> pick = tracking::Assign({{1, 2}, {3, 9}, {8, 8}}, 100);
  EXPECT_EQ(pick, (std::vector<int>{1, 0, -1}));
  EXPECT_EQ(tracking::Assign({{100, 100}}, 100), std::vector<int>{-1}) << "forbidden pairs stay apart";
}

TEST(MotMetrics, Histories) {
  struct Case {
    const char* what;
    std::vector<std::pair<FrameTruth, std::vector<Tagged>>> frames;
    int misses, falsePositives, switches, fragmentations;
    double mota, idf1;
  };
  const FrameTruth both{{{1, kA}, {2, kB}}, {}}, one{{{1, kA}}, {}};
  const Case cases[] = {
      {"followed throughout", {{both, {{7, kA}, {8, kB}}}, {both, {{7, kA}, {8, kB}}}}, 0, 0, 0, 0, 1.0, 1.0},
      // 3 frames under track 1, then 2 under track 2: IDF1 2 x 3 / (5 + 5)
      {"an identity switch",
       {{one, {{1, kA}}}, {one, {{1, kA}}}, {one, {{1, kA}}}, {one, {{2, kA}}}, {one, {{2, kA}}}},
       0, 0, 1, 0, 0.8, 0.6},
      {"lost for a frame", {{one, {{1, kA}}}, {one, {}}, {one, {{1, kA}}}}, 1, 0, 0, 1, 2.0 / 3, 0.8},
      {"a box on nothing", {{one, {{1, kA}, {2, kNowhere}}}}, 0, 1, 0, 0, 0.0, 2.0 / 3},
      {"a box on an ignored face", {{{{{1, kA}}, {kNowhere}}, {{1, kA}, {2, kNowhere}}}}, 0, 0, 0, 0, 1.0, 1.0},
      {"half an overlap is not enough", {{one, {{1, {5.1f, 0, 15.1f, 10}}}}}, 1, 1, 0, 0, -1.0, 0.0},
  };
  for (const Case& c : cases) {
    MotAccumulator acc;
    for (const auto& [truth, drawn] : c.frames) acc.Add(truth, drawn);
    const tracking::MotScores s = acc.Scores();
    EXPECT_EQ(s.misses, c.misses) << c.what;
    EXPECT_EQ(s.falsePositives, c.falsePositives) << c.what;
    EXPECT_EQ(s.idSwitches, c.switches) << c.what;
    EXPECT_EQ(s.fragmentations, c.fragmentations) << c.what;
    EXPECT_NEAR(s.Mota(), c.mota, 1e-9) << c.what;
    EXPECT_NEAR(s.Idf1(), c.idf1, 1e-9) << c.what;
  }
}

// A correspondence is kept while it still overlaps by half, even when another box overlaps more.
TEST(MotMetrics, KeepsTheCorrespondenceOfTheFrameBefore) {
  MotAccumulator acc;
  acc.Add({{{1, kA}}, {}}, {{5, {1, 0, 11, 10}}});
  const auto pairs = acc.Add({{{1, kA}}, {}}, {{6, kA}, {5, {2, 0, 12, 10}}});
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].second, 5);
  EXPECT_EQ(acc.Scores().idSwitches, 0);
  EXPECT_EQ(acc.Scores().mostlyTracked, 1);
}

}  // namespace
