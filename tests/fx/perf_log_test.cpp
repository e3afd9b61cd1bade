// The performance log and the pass-timing line: formats, the switch (FX_PERF, the marker file, the
// three-second re-check, a clock that went back) and writing, on a fake clock and scratch folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "gl_frame.h"
#include "gl_test.h"
#include "pass_times.h"
#include "perf_log.h"
#include "plugin_info.h"

namespace {

namespace fs = std::filesystem;
using fx::PerfEnvironment;
using fx::PerfRecord;

// Two candidate user folders in a fresh scratch folder, a clock and FX_PERF under the test's control.
struct FakeEnvironment {
  FakeEnvironment() {
    char pattern[] = "/tmp/perf_log_test_XXXXXX";
    root = mkdtemp(pattern);
    first = root / "docs" / "OrvelFX";
    second = root / "home" / "OrvelFX";
    fs::create_directories(first);
    fs::create_directories(second);
    folders = {first.string() + "/", second.string() + "/"};
  }
  ~FakeEnvironment() { fs::remove_all(root); }
  void Mark(const fs::path& folder, bool on) {
    if (on) std::ofstream(folder / "perf_on").put('\n');
    else fs::remove(folder / "perf_on");
  }
  std::vector<std::string> Lines(const fs::path& folder) const {
    std::ifstream in(folder / "perf.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  fs::path root, first, second;
  double t = 100;
  bool perfVariable = false;
  std::vector<std::string> folders;
  fx::PerfSwitch shared;
  PerfEnvironment env{[this] { return t; }, [this] { return perfVariable; }, [this] { return folders; }, &shared};
};

TEST(PerfLogFormatTest, ExactLine) {
  fx::PerfLine l;
  l.when.tm_year = 126, l.when.tm_mon = 11, l.when.tm_mday = 3, l.when.tm_hour = 9, l.when.tm_min = 5;
  l.when.tm_sec = 7;
  l.name = "Orvel Glintmask";
  l.width = 1920, l.height = 1080, l.scale = 1.f;
  l.fps = 59.94, l.gpuMean = -1, l.gpuMax = 0, l.cpuMean = 1.234, l.cpuMax = 12.5;
  EXPECT_EQ(fx::FormatPerfLine(l),
            "2026-12-03 09:05:07  Orvel Glintmask    1920x1080  scale 100%   59.9 fps  gpu  -1.00 ms (max   0.00)"
            "  cpu  1.23 ms (max 12.50)\n");
  l.name = "A name longer than sixteen";
  l.width = 640, l.height = 360, l.scale = 0.75f, l.gpuMean = 3.5, l.gpuMax = 10;
  std::string line = fx::FormatPerfLine(l);
  EXPECT_NE(line.find("  A name longer th    640x360   scale  75%"), std::string::npos) << line;
  EXPECT_NE(line.find("gpu   3.50 ms (max  10.00)"), std::string::npos) << line;
}

TEST(PassTimesFormatTest, ExactLine) {
  const double sums[fx::kPassCount] = {3, 30, 0, 0.3, 0, 60, 1.5, 0.03};
  EXPECT_EQ(fx::FormatPassTimes(sums, 30),
            "passes ms: stab 0.100 fields 1.000 hist 0.000 pre 0.010 state 0.000 main 2.000 blit 0.050 debris 0.001\n");
}

// GPU work for the timers to measure: clears of a small framebuffer of the test's own.
class PerfLogTest : public testsupport::GLTest {
 protected:
  void SetUp() override {
    target_ = std::make_unique<gltest::OutputTarget>(16, 16);
    target_->Bind();
  }
  void TearDown() override {
    target_.reset();
    GLTest::TearDown();
  }
  std::unique_ptr<gltest::OutputTarget> target_;
};

// Whether the log is on and where it goes, over the fake clock.
TEST_F(PerfLogTest, SwitchFollowsVariableAndMarkers) {
  FakeEnvironment fake;
  const std::string first = fake.folders[0], second = fake.folders[1];
  struct Step {
    const char* what;
    double t;
    bool perfVariable, markFirst, markSecond;
    bool active;
    std::string folder;
  } steps[] = {
      {"off by default", 100, false, false, false, false, ""},
      {"FX_PERF alone: the first folder", 103, true, false, false, true, first},
      {"a marker in the second folder wins over FX_PERF", 106, true, false, true, true, second},
      {"the first marker wins", 109, true, true, true, true, first},
      {"markers alone", 112, false, true, true, true, first},
      {"marker removed, not looked at yet", 113, false, false, true, true, first},
      {"within three seconds it is seen", 115, false, false, true, true, second},
      {"no marker left", 118, false, false, false, false, ""},
      {"a marker again, not looked at yet", 119, false, true, false, false, ""},
      {"on within three seconds", 121, false, true, false, true, first},
  };
  PerfRecord record;
  for (const Step& s : steps) {
    fake.t = s.t;
    fake.perfVariable = s.perfVariable;
    fake.Mark(fake.first, s.markFirst);
    fake.Mark(fake.second, s.markSecond);
    record.BeginFrame(fake.env);
    record.EndFrame(fake.env, 64, 36, 1.f, "Test");
    EXPECT_EQ(record.Active(), s.active) << s.what;
    EXPECT_EQ(record.Folder(), s.folder) << s.what;
  }
  record.Release();
}

// The marker only has to exist: a folder named perf_on (or an empty file nobody could read) counts.
TEST_F(PerfLogTest, AnyKindOfMarkerCounts) {
  FakeEnvironment fake;
  fs::create_directory(fake.second / "perf_on");
  PerfRecord record;
  record.BeginFrame(fake.env);
  record.EndFrame(fake.env, 64, 36, 1.f, "Test");
  EXPECT_TRUE(record.Active());
  EXPECT_EQ(record.Folder(), fake.folders[1]);
  record.Release();
}

// The process-wide answer is reused by an instance until it is due, unless the clock went back more
// than ten seconds.
TEST_F(PerfLogTest, ClockThatWentBackChecksAgain) {
  struct Case {
    double secondInstanceAt;
    bool active;
  } cases[] = {{101, true} /* the shared answer, still "on" */,
               {50, false} /* checked again: the marker is gone */,
               {88, false} /* back by 12 s, more than 10: checked again */};
  for (const Case& c : cases) {
    FakeEnvironment fake;
    fake.Mark(fake.first, true);
    PerfRecord a, b;
    a.BeginFrame(fake.env);
    ASSERT_TRUE(a.Active());
    fake.Mark(fake.first, false);
    fake.t = c.secondInstanceAt;
    b.BeginFrame(fake.env);
    EXPECT_EQ(b.Active(), c.active) << "second instance at " << c.secondInstanceAt;
    a.Release();
    b.Release();
  }
}

// A line every five seconds, parsed back; GPU samples are never waited for.
TEST_F(PerfLogTest, WritesALineEveryFiveSeconds) {
  FakeEnvironment fake;
  fake.Mark(fake.second, true);
  PerfRecord record;
  fake.t = 200;
  for (int f = 0; f <= 600; ++f) {  // ten seconds at 60 frames per second, 2 ms of CPU each
    fake.t = 200 + f / 60.0;
    record.BeginFrame(fake.env);
    glClear(GL_COLOR_BUFFER_BIT);
    fake.t += 0.002;
    record.EndFrame(fake.env, 1920, 1080, 1.f, "Orvel Glintmask");
  }
  record.Release();
  std::vector<std::string> lines = fake.Lines(fake.second);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(fake.Lines(fake.first).empty());
  for (const std::string& line : lines) {
    int year, month, day, hour, minute, second, w, h, consumed = 0;
    char name[17] = {};
    float scale, fps, gpu, gpuMax, cpu, cpuMax;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d  %16c  %dx%d scale %f%%  %f fps  gpu %f ms (max %f)  cpu %f ms "
                                        "(max %f)%n",
                          &year, &month, &day, &hour, &minute, &second, name, &w, &h, &scale, &fps, &gpu, &gpuMax, &cpu,
                          &cpuMax, &consumed),
              15)
        << line;
    EXPECT_EQ(size_t(consumed), line.size()) << line;
    EXPECT_EQ(std::string(name), "Orvel Glintmask ");
    EXPECT_NE(line.find("  1920x1080  scale 100%  "), std::string::npos) << line;
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(scale, 100.f);
    EXPECT_NEAR(fps, 60.f, 0.5f);
    EXPECT_FLOAT_EQ(cpu, 2.f);
    EXPECT_FLOAT_EQ(cpuMax, 2.f);
    EXPECT_TRUE(gpu == -1.f || (gpu >= 0.f && gpu <= gpuMax)) << line;
  }
}

// A line due before any GPU timestamp could be read reports the GPU mean as -1.00 (and its maximum 0).
TEST_F(PerfLogTest, FirstLineWithoutAGpuSampleSaysMinusOne) {
  FakeEnvironment fake;
  fake.perfVariable = true;
  PerfRecord record;
  fake.t = 100;
  record.BeginFrame(fake.env);
  fake.t = 105;  // one frame of five seconds: the line is due at its end, no timestamp has been read
  record.EndFrame(fake.env, 64, 36, 1.f, "Test");
  record.Release();
  const std::vector<std::string> lines = fake.Lines(fake.first);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("  gpu  -1.00 ms (max   0.00)  cpu 5000.00 ms (max 5000.00)"), std::string::npos) << lines[0];
}

// What the host's log received (the plug-in tells it what it cannot write).
std::vector<std::string> gHostLog;
void CollectHostLog(const char* message) { gHostLog.push_back(message); }

// The one file the plug-in writes: when it cannot be written the line is dropped, the host's log is
// told once, nothing goes to standard output or error, and the log goes on.
TEST_F(PerfLogTest, UnwritableLogIsToldOnceAndGoesOn) {
  FakeEnvironment fake;
  fake.Mark(fake.first, true);
  fs::create_directory(fake.first / "perf.log");  // a folder where the file should be
  fake.folders.insert(fake.folders.begin(), (fake.root / "missing" / "OrvelFX").string() + "/");
  gHostLog.clear();
  ffglqs::SetLogCallback(CollectHostLog);
  PerfRecord record;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  auto run = [&](double from, double to) {
    for (fake.t = from; fake.t < to; fake.t += 0.1) {
      record.BeginFrame(fake.env);
      record.EndFrame(fake.env, 64, 36, 1.f, "Test");
    }
  };
  run(300, 317);  // three lines due, none written
  EXPECT_TRUE(record.Active());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(gHostLog.size(), 1u);
  EXPECT_EQ(gHostLog[0], "Glintmask: cannot write the performance log \"" + fake.folders[1] + "perf.log\"");
  fs::remove(fake.first / "perf.log");
  run(317, 323);
  record.Release();
  ffglqs::SetLogCallback(nullptr);
  EXPECT_EQ(fake.Lines(fake.first).size(), 1u) << "logging goes on once the file can be written";
  EXPECT_EQ(gHostLog.size(), 1u);
}

// FX_PERF sends the log to the first candidate folder; when that folder does not exist yet it is made.
TEST_F(PerfLogTest, VariableMakesTheFirstFolder) {
  FakeEnvironment fake;
  fake.perfVariable = true;
  const fs::path first = fake.root / "documents" / "OrvelFX";
  fake.folders = {first.string() + "/", fake.second.string() + "/"};
  PerfRecord record;
  for (fake.t = 0; fake.t < 6; fake.t += 0.1) {
    record.BeginFrame(fake.env);
    record.EndFrame(fake.env, 64, 36, 1.f, "Test");
  }
  record.Release();
  EXPECT_TRUE(record.Active());
  EXPECT_EQ(fake.Lines(first).size(), 1u);
  EXPECT_TRUE(fake.Lines(fake.second).empty());
}

// Pass timing: one line per 30 frames, the eight passes in order; nothing when off.
TEST_F(PerfLogTest, PassTimesEveryThirtyFrames) {
  for (bool on : {true, false}) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    fx::PassTimer timer(on, out);
    auto frames = [&](int n) {
      for (int f = 0; f < n; ++f) {
        for (int p = 0; p < fx::kPassCount; ++p) {
          timer.Mark(fx::Pass(p));
          glClear(GL_COLOR_BUFFER_BIT);
        }
        timer.Finish();
      }
      std::fflush(out);
      std::string text(size_t(std::ftell(out)), '\0');
      std::rewind(out);
      text.resize(std::fread(text.data(), 1, text.size(), out));
      return text;
    };
    EXPECT_EQ(frames(29), "") << on;
    std::string text = frames(1);
    if (!on) {
      EXPECT_EQ(text, "");
    } else {
      static const std::regex line(
          "passes ms: stab \\d+\\.\\d{3} fields \\d+\\.\\d{3} hist \\d+\\.\\d{3} pre \\d+\\.\\d{3} state \\d+\\.\\d{3} "
          "main \\d+\\.\\d{3} blit \\d+\\.\\d{3} debris \\d+\\.\\d{3}\n");
      EXPECT_TRUE(std::regex_match(text, line)) << text;
    }
    std::fclose(out);
  }
}

}  // namespace
