// glintmask-run driven as a VJ host would be used: the real binary loading a hand-written FFGL
// effect (fake_plugin.cpp), checking its listing, rendered pixels, parameter setting and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "log_throttle.h"
#include "runner_fixture.h"
#include "stb_image_write.h"

namespace {

// Straight-alpha input, top row first; one half-transparent pixel exercises premultiplication.
const uint8_t kInput[2][4][4] = {
    {{200, 100, 50, 255}, {40, 80, 120, 255}, {255, 255, 255, 255}, {120, 60, 200, 128}},
    {{0, 0, 0, 255}, {100, 150, 200, 255}, {60, 60, 60, 255}, {250, 10, 10, 255}},
};

class RunnerTest : public RunnerBase {
 protected:
  static void SetUpTestSuite() {
    RunnerBase::SetUpTestSuite();
    stbi_write_png((dir_ + "input.png").c_str(), 4, 2, 4, kInput, 16);
    std::ofstream(dir_ + "garbage.png") << "this is not a picture";
    // A PNG cut off after 60 bytes.
    std::ofstream(dir_ + "truncated.png", std::ios::binary) << read_file(dir_ + "input.png").substr(0, 60);
  }
};

TEST_F(RunnerTest, ListsWhatTheHostSeesOfEveryParameter) {
  RunResult r = run({"$FAKE", "--list-params"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> expected = {
      "plug-in \"Fake Tint\" id \"FKTN\", FFGL API 2.1, version 1.0, 5 parameters",
      "index  name  display  type  default  range or entries  group",
      "0  Tint  \"Tint Colour\"  option  default=0.75 (\"White\")  "
      "entries=[0:\"Red\"=0, 1:\"Green\"=0.25, 2:\"Blue\"=0.5, 3:\"White\"=0.75]  group=\"Look\"",
      "1  Gain  \"Gain\"  standard  default=1  range=0..2  group=\"Look\"",
      "2  Invert  \"Invert\"  boolean  default=off  range=0..1  group=\"\"",
      "3  Caption  \"Caption\"  text  default=\"hello\"  group=\"\"",
      "4  Mask  \"Mask\"  file  default=\"\"  extensions=png,jpg  group=\"\"",
  };
  std::vector<std::string> listed;
  for (const std::string& l : lines(r.out))
    if (l.rfind("fake:", 0) != 0) listed.push_back(l);
  EXPECT_EQ(listed, expected);
  // The plug-in was initialised, instantiated on the viewport, deinstantiated and deinitialised;
  // its log callback message reached the host.
  EXPECT_NE(r.out.find("fake: instantiate 640x360"), std::string::npos);
  EXPECT_NE(r.out.find("fake: deinitialise"), std::string::npos);
  EXPECT_NE(r.err.find("plug-in log: fake: initialised"), std::string::npos);
}

TEST_F(RunnerTest, SetsParametersByNameEntryIndexAndBoolean) {
  struct Case {
    const char* set;
    const char* sent;
  };
  const Case cases[] = {
      {"Tint=Green", "fake: set Tint = 0.25"},       // entry text: the entry's value is sent
      {"Tint Colour=blue", "fake: set Tint = 0.5"},  // display name, entry text in any case
      {"Tint_Colour=3", "fake: set Tint = 0.75"},    // entry index
      {"Gain=1.5", "fake: set Gain = 1.5"},
      {"Gain=2", "fake: set Gain = 2"},  // range ends are inside
      {"Invert=on", "fake: set Invert = 1"},
      {"Invert=FALSE", "fake: set Invert = 0"},
      {"Invert=1", "fake: set Invert = 1"},
      {"Caption=two words=ok", "fake: set Caption = \"two words=ok\""},
      {"Mask=/tmp/a b.png", "fake: set Mask = \"/tmp/a b.png\""},
  };
  std::vector<std::string> args = {"$FAKE", "--list-params"};
  for (const Case& c : cases) args.insert(args.end(), {"--set", c.set});
  RunResult r = run(args);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> sent;
  for (const std::string& l : lines(r.out))
    if (l.rfind("fake: set", 0) == 0) sent.push_back(l);
  ASSERT_EQ(sent.size(), std::size(cases)) << r.out;
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], cases[i].sent) << cases[i].set;
}

// Each output pixel is the input pixel tinted, gained and maybe inverted, in straight alpha.
TEST_F(RunnerTest, RendersTheInputThroughThePlugin) {
  struct Case {
    std::vector<std::string> extra;
    float tint[3], gain;
    bool invert;
  };
  const Case cases[] = {
      {{}, {1, 1, 1}, 1, false},
      {{"--set", "Tint=Red", "--set", "Gain=0.5"}, {1, 0, 0}, 0.5f, false},
      {{"--set", "Tint=White", "--set", "Invert=on"}, {1, 1, 1}, 1, true},
      // A larger hardware texture: the plug-in must sample only the image (maxUV < 1).
      {{"--pad", "7x5", "--set", "Tint=Blue"}, {0, 0, 1}, 1, false},
      {{"--pad", "4x3", "--set", "Gain=2"}, {1, 1, 1}, 2, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"$FAKE", "--input", dir_ + "input.png", "--output", dir_ + "out.png"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::remove((dir_ + "out.png").c_str());
    RunResult r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    Picture out = read_png(dir_ + "out.png");
    ASSERT_EQ(out.w, 4);
    ASSERT_EQ(out.h, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint8_t* in = kInput[y][x];
        const uint8_t* px = out.at(x, y);
        for (int ch = 0; ch < 3; ++ch) {
          float v = std::min(255.f, in[ch] * c.tint[ch] * c.gain);
          if (c.invert) v = 255 - v;
          // One step of 8-bit premultiplication at alpha 128 is two steps straight.
          EXPECT_NEAR(px[ch], v, in[3] == 255 ? 1 : 3) << "pixel " << x << "," << y << " channel " << ch << " with "
                                                       << (c.extra.empty() ? "defaults" : c.extra.back());
        }
        EXPECT_EQ(px[3], in[3]);
      }
  }
}

// --size is the viewport; a picture of another shape keeps its shape (pad, crop) unless stretched.
TEST_F(RunnerTest, OutputSizeIsTheViewportAndThePictureKeepsItsShape) {
  auto pixel = [](const Picture& p, int x, int y) { return std::vector<uint8_t>(p.at(x, y), p.at(x, y) + 4); };
  auto input = [](int x, int y) { return std::vector<uint8_t>(kInput[y][x], kInput[y][x] + 4); };
  const std::vector<uint8_t> transparent = {0, 0, 0, 0};
  // 4x2 into 8x6: stretched, the corners are the input's corners.
  RunResult r = run({"$FAKE", "--input", dir_ + "input.png", "--output", dir_ + "big.png", "--size", "8x6", "--fit",
                     "stretch"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("fake: instantiate 8x6"), std::string::npos);
  Picture out = read_png(dir_ + "big.png");
  ASSERT_EQ(out.w, 8);
  ASSERT_EQ(out.h, 6);
  EXPECT_EQ(pixel(out, 0, 0), input(0, 0));
  EXPECT_EQ(pixel(out, 7, 5), input(3, 1));
  // Padded (the default): 8x4 in the middle, a transparent row above and below.
  r = run({"$FAKE", "--input", dir_ + "input.png", "--output", dir_ + "big.png", "--size", "8x6"});
  ASSERT_EQ(r.code, 0) << r.err;
  out = read_png(dir_ + "big.png");
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(pixel(out, x, 0), transparent) << x;
    EXPECT_EQ(pixel(out, x, 5), transparent) << x;
  }
  EXPECT_EQ(pixel(out, 0, 1), input(0, 0));
  EXPECT_EQ(pixel(out, 7, 4), input(3, 1));
  // Cropped: 12x6 scaled, the middle 8 columns shown; no transparent row.
  r = run({"$FAKE", "--input", dir_ + "input.png", "--output", dir_ + "big.png", "--size", "8x6", "--fit", "crop"});
  ASSERT_EQ(r.code, 0) << r.err;
  out = read_png(dir_ + "big.png");
  for (int x = 0; x < 8; ++x) {
    EXPECT_NE(out.at(x, 0)[3], 0) << x;
    EXPECT_NE(out.at(x, 5)[3], 0) << x;
  }
  EXPECT_EQ(run({"$FAKE", "--input", dir_ + "input.png", "--output", dir_ + "big.png", "--fit", "squash"}).code, 2);
}

TEST_F(RunnerTest, FramesCarryHostTimeAndBeatAndNumberedFiles) {
  RunResult r = run({"$FAKE", "--pattern", "gray", "--size", "8x8", "--frames", "3", "--fps", "2", "--bpm", "120",
                     "--output", dir_ + "anim.png"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> frames;
  for (const std::string& l : lines(r.out))
    if (l.rfind("fake: frame", 0) == 0) frames.push_back(l);
  // Two beats a second, four beats to the bar.
  EXPECT_EQ(frames, (std::vector<std::string>{"fake: frame time=0.0000 bpm=120 phase=0.0000",
                                              "fake: frame time=0.5000 bpm=120 phase=0.2500",
                                              "fake: frame time=1.0000 bpm=120 phase=0.5000"}));
  for (const char* f : {"anim_0001.png", "anim_0002.png", "anim_0003.png"}) EXPECT_TRUE(exists(dir_ + f)) << f;
  EXPECT_FALSE(exists(dir_ + "anim.png"));

  r = run({"$FAKE", "--pattern", "bars", "--size", "8x8", "--frames", "2", "--output", dir_ + "f%03d.png"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(exists(dir_ + "f001.png"));
  EXPECT_TRUE(exists(dir_ + "f002.png"));
  EXPECT_EQ(read_png(dir_ + "f001.png").at(0, 0)[0], 255);  // the first bar is white
}

// The moving pattern's square steps 1/60 of the width each frame.
TEST_F(RunnerTest, MovingPatternMovesEveryFrame) {
  RunResult r = run({"$FAKE", "--pattern", "moving", "--size", "120x20", "--frames", "3", "--output", dir_ + "m%d.png"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<int> left;
  for (const char* f : {"m1.png", "m2.png", "m3.png"}) {
    Picture p = read_png(dir_ + f);
    int x = 0;
    while (x < p.w && p.at(x, 10)[0] != 255) ++x;  // the square is orange, the background near black
    left.push_back(x);
  }
  EXPECT_EQ(left, (std::vector<int>{0, 2, 4}));
}

TEST_F(RunnerTest, FailsWithOneClearLine) {
  struct Case {
    const char* what;
    const char* env;      // "NAME=value" for the run
    std::string message;  // part of the error line
    int code;
    std::vector<std::string> args;
    const char* plugin_output = nullptr;  // part of what the plug-in printed itself
  };
  const std::string img = dir_ + "input.png", out = dir_ + "fail.png";
  const std::vector<std::string> list = {"$FAKE", "--list-params"};
  auto with = [&](std::vector<std::string> a, std::vector<std::string> more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const std::vector<std::string> render = {"$FAKE", "--input", img, "--output", out};
  // A named pipe nobody writes to, and a PNG whose header claims 16000x16000 pixels (1 GB decoded).
  const std::string fifo = dir_ + "pipe.png", huge = dir_ + "huge.png";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    const uint8_t header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              0,    0,   0x3E, 0x80, 0, 0, 0x3E, 0x80, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    std::ofstream(huge, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
  }
  const Case cases[] = {
      {"named pipe as a picture", "", "cannot read image " + fifo + ": not a file", 1,
       {"$FAKE", "--input", fifo, "--output", out}},
      {"picture over the memory budget", "", "16000x16000 pixels is more than this program takes", 1,
       {"$FAKE", "--input", huge, "--output", out}},
      {"missing plug-in", "", "cannot open shared object file", 1, {dir_ + "nothere.so", "--list-params"}},
      {"no plugMain", "", "(no plugMain): ", 1, {NOT_A_PLUGIN_PATH, "--list-params"}},
      {"API 1", "FAKE_PLUGIN_MODE=old-api", "uses FFGL API 1.0; version 2 or later is needed", 1, list},
      {"not an effect", "FAKE_PLUGIN_MODE=source", "is not an effect (type 1)", 1, list},
      {"instantiation", "FAKE_PLUGIN_MODE=bad-shader", "instantiation of plug-in \"Fake Tint\" failed", 1, list,
       "Fragment Shader error: "},
      {"no 4.1 core context", "MESA_GL_VERSION_OVERRIDE=3.3",
       "no GL context: EGL: cannot create an OpenGL 4.1 core context", 1, list},
      // Parameter names and values are part of the command line.
      {"unknown parameter", "", "unknown parameter \"Nope\"", 2, with(list, {"--set", "Nope=1"})},
      {"out of range", "", "Gain value 2.5 is out of its range 0 to 2", 2, with(list, {"--set", "Gain=2.5"})},
      {"not a number", "", "\"much\" is not a number", 2, with(list, {"--set", "Gain=much"})},
      {"bad boolean", "", "expected on, off, true, false, 1 or 0", 2, with(list, {"--set", "Invert=maybe"})},
      {"bad entry", "", "has no entry \"Purple\"", 2, with(list, {"--set", "Tint=Purple"})},
      {"entry index past the end", "", "has no entry \"4\"", 2, with(list, {"--set", "Tint=4"})},
      {"no value", "", "--set expects Name=Value", 2, with(list, {"--set", "Gain"})},
      {"unreadable image", "", "cannot read image", 1, {"$FAKE", "--input", dir_ + "missing.png", "--output", out}},
      {"undecodable image",
       "",
       "cannot decode image " + dir_ + "garbage.png: not a picture",
       1,
       {"$FAKE", "--input", dir_ + "garbage.png", "--output", out}},
      {"truncated image",
       "",
       "the PNG file is truncated (60 bytes, no end chunk)",
       1,
       {"$FAKE", "--input", dir_ + "truncated.png", "--output", out}},
      {"missing output folder",
       "",
       "cannot write " + dir_ + "nodir/x.png: folder " + dir_ + "nodir does not exist",
       1,
       {"$FAKE", "--input", img, "--output", dir_ + "nodir/x.png"}},
      {"output is the input", "", "is the input", 1, {"$FAKE", "--input", img, "--output", img}},
      {"failing frame", "FAKE_PLUGIN_MODE=fail-frame", "frame 1 failed: the plug-in returned FF_FAIL", 1, render},
      {"pad smaller than the image", "", "is smaller than the input", 2, with(render, {"--pad", "3x2"})},
      {"unsafe output pattern",
       "",
       "exactly one %d",
       2,
       {"$FAKE", "--input", img, "--output", dir_ + "%s.png", "--frames", "2"}},
      {"left-over GL state", "FAKE_PLUGIN_MODE=leak-state", "GL state after frame 1 differs from the default: program ",
       1, with(render, {"--check-state"})},
      {"pending GL error", "FAKE_PLUGIN_MODE=gl-error", "GL error pending after frame 1: GL_INVALID_ENUM", 1,
       with(render, {"--check-state"})},
      {"the driver's report of a wrong call", "FAKE_PLUGIN_MODE=gl-error",
       "the GL driver reports 1 problem after frame 1: error: GL_INVALID_ENUM", 1, with(render, {"--gl-debug"})},
  };
  for (const Case& c : cases) {
    std::remove(out.c_str());
    RunResult r = run(c.args, c.env);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.err;
    EXPECT_FALSE(exists(out)) << c.what << ": a failed render leaves no output";
    std::vector<std::string> own = own_lines(r.err);
    ASSERT_EQ(own.size(), 1u) << c.what << "\n" << r.err;
    EXPECT_EQ(own[0].rfind("glintmask-run: error: ", 0), 0u) << c.what;
    EXPECT_NE(own[0].find(c.message), std::string::npos) << c.what << "\n" << own[0];
    if (c.plugin_output) {
      EXPECT_NE(r.out.find(c.plugin_output), std::string::npos) << c.what << "\n" << r.out;
    }
  }
}

TEST_F(RunnerTest, LeftOverGLStateAndErrorsAreWarningsWithoutCheckState) {
  RunResult r =
      run({"$FAKE", "--input", dir_ + "input.png", "--output", dir_ + "leak.png"}, "FAKE_PLUGIN_MODE=leak-state");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("glintmask-run: warning: GL state after frame 1 differs from the default: program "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("blending is enabled"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("is bound to GL_TEXTURE_2D on unit 3"), std::string::npos) << r.err;
  EXPECT_TRUE(exists(dir_ + "leak.png"));

  // Each frame's error is drained and named once, so frame 2 reports its own.
  r = run({"$FAKE", "--pattern", "gray", "--size", "8x8", "--frames", "2", "--output", dir_ + "err_%d.png"},
          "FAKE_PLUGIN_MODE=gl-error");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(own_lines(r.err),
            (std::vector<std::string>{"glintmask-run: warning: GL error pending after frame 1: GL_INVALID_ENUM (the "
                                      "plug-in must leave no error behind)",
                                      "glintmask-run: warning: GL error pending after frame 2: GL_INVALID_ENUM (the "
                                      "plug-in must leave no error behind)"}));
}

// An output that cannot be written fails before the plug-in is even loaded, so nothing is rendered.
TEST_F(RunnerTest, OutputFolderIsCheckedBeforeRendering) {
  RunResult r = run({"$FAKE", "--input", dir_ + "input.png", "--output", dir_ + "nodir/out.png"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.find("fake: frame"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("fake: env"), std::string::npos) << r.out;
}

// Offline renders see every frame's faces and follow the frame clock; --live leaves both to the
// plug-in, even when the caller's environment asks for them.
TEST_F(RunnerTest, OfflineRendersSetSynchronousDetectionAndTheFrameClock) {
  struct Case {
    std::vector<std::string> extra;
    const char* env;
    const char* line;
  };
  const Case cases[] = {
      {{}, "", "fake: env FX_FACE_SYNC=1 FX_DEMO_CLOCK=1"},
      {{"--live"}, "", "fake: env FX_FACE_SYNC=- FX_DEMO_CLOCK=-"},
      {{"--live"}, "FX_FACE_SYNC=1", "fake: env FX_FACE_SYNC=- FX_DEMO_CLOCK=-"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"$FAKE", "--list-params"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = run(args, c.env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.env << "\n" << r.out;
  }
}

// A logo the user named and the plug-in cannot show is told once through the host's log, which the
// headless host prints; the frames are still drawn. An unwritable performance log is told the same way.
TEST_F(RunnerTest, TheFaceEffectTellsTheHostsLogWhatItCannotDo) {
  std::ofstream(dir_ + "not_a_logo.png") << "plain text, not a picture";
  const std::string blocked = dir_ + "blocked_home";
  std::ofstream(blocked) << "a file where the user folder should be";
  struct Case {
    std::string logo, env, message;
  };
  const Case cases[] = {
      {dir_ + "no_logo.png", "", "Glintmask: logo file \"" + dir_ + "no_logo.png\" does not exist or cannot be reached"},
      {dir_ + "not_a_logo.png", "", "Glintmask: logo file \"" + dir_ + "not_a_logo.png\" cannot be read as a picture"},
      {"", "FX_PERF=1 XDG_CONFIG_HOME=/nonexistent HOME=" + blocked,
       "Glintmask: cannot write the performance log \"" + blocked + "/Documents/OrvelFX/perf.log\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {GLINTMASK_PLUGIN_PATH, "--pattern", "gray", "--size", "32x18", "--duration", "6",
                                     "--fps", "2", "--output", dir_ + "told_%02d.png"};
    if (!c.logo.empty()) args.insert(args.end(), {"--set", "Logo=" + c.logo});
    if (!c.env.empty()) args.push_back("--live");  // frames paced at 2 per second: the log is due after 5 s
    RunResult r = run(args, c.env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(exists(dir_ + "told_12.png"));
    size_t told = 0;
    for (const std::string& l : lines(r.err)) told += l.rfind("plug-in log: " + c.message, 0) == 0;
    EXPECT_EQ(told, 1u) << r.err;
  }
}

// A photograph into one .png file gives its settled look: the faces have faded in and only the last
// frame is written, as the file named. --frames 1 still gives the first frame, where they have not.
TEST_F(RunnerTest, APhotographAloneGivesItsSettledLook) {
  const auto red_pixels = [](const Picture& p) {
    long n = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) n += p.at(x, y)[0] > 200 && p.at(x, y)[1] < 80 && p.at(x, y)[2] < 80;
    return n;
  };
  const std::vector<std::string> look = {GLINTMASK_PLUGIN_PATH, "--input", FACE_PHOTO_PATH, "--size", "320x180",
                                         "--set", "Style=Surveillance", "--set", "Grain=0"};
  std::vector<std::string> settled = look, first = look;
  settled.insert(settled.end(), {"--output", dir_ + "settled.png"});
  first.insert(first.end(), {"--output", dir_ + "first.png", "--frames", "1"});
  for (const auto& args : {settled, first}) {
    RunResult r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
  }
  EXPECT_FALSE(exists(dir_ + "settled_0001.png")) << "only the last frame is written";
  EXPECT_FALSE(exists(dir_ + "settled_0030.png"));
  const long boxed = red_pixels(read_png(dir_ + "settled.png")), fading = red_pixels(read_png(dir_ + "first.png"));
  EXPECT_GT(boxed, 300) << "the face box and its tag are drawn";
  EXPECT_GT(boxed, 4 * fading) << "the first frame's box has barely begun to fade in";
}

// A file name is logged as a host can show it: one line, printable, shortened in the middle, within
// the line bound, however long it is and whatever bytes it holds.
TEST_F(RunnerTest, HostileLogoNamesReachTheHostsLogBoundedAndPrintable) {
  const std::string name = dir_ + std::string(1500, 'n') + "\n\x1B[2J\xFF\xC0\xAF" + std::string(2500, 'm') + "/tail.png";
  RunResult r = run({GLINTMASK_PLUGIN_PATH, "--pattern", "gray", "--size", "32x18", "--frames", "2", "--set",
                     "Logo=" + name, "--output", dir_ + "hostile_%d.png"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string prefix = "plug-in log: ";
  std::vector<std::string> told;
  for (const std::string& l : lines(r.err))
    if (l.rfind(prefix, 0) == 0) told.push_back(l.substr(prefix.size()));
  ASSERT_EQ(told.size(), 1u) << r.err;
  const std::string& line = told[0];
  EXPECT_LE(line.size(), 300u);
  EXPECT_EQ(line.rfind("Glintmask: logo file \"" + dir_.substr(0, 20), 0), 0u) << line;
  EXPECT_NE(line.find("mmm/tail.png\" does not exist or cannot be reached"), std::string::npos) << line;
  EXPECT_NE(line.find("\xE2\x80\xA6"), std::string::npos) << "the middle gives way to an ellipsis: " << line;
  for (unsigned char c : line) {
    EXPECT_GE(c, 0x20) << "a control character reached the log: " << line;
    EXPECT_TRUE(c != 0xFF && c != 0xC0 && c != 0x7F) << "an invalid byte reached the log: " << line;
  }
}

// The face effect's grain and fades follow its clock: two renders of the same frames repeat bit for bit.
TEST_F(RunnerTest, TheFaceEffectRendersRepeatExactly) {
  std::vector<std::string> files[2];
  for (int run_index = 0; run_index < 2; ++run_index) {
    const std::string out = dir_ + "repeat" + std::to_string(run_index) + "_%d.png";
    RunResult r =
        run({GLINTMASK_PLUGIN_PATH, "--pattern", "bars", "--size", "96x64", "--frames", "3", "--set",
             "Style=Surveillance", "--output", out});  // a look that tints and grains the frame without faces
    ASSERT_EQ(r.code, 0) << r.err;
    for (int f = 1; f <= 3; ++f)
      files[run_index].push_back(
          read_file(dir_ + "repeat" + std::to_string(run_index) + "_" + std::to_string(f) + ".png"));
  }
  for (int f = 0; f < 3; ++f) {
    ASSERT_FALSE(files[0][f].empty());
    EXPECT_TRUE(files[0][f] == files[1][f]) << "frame " << f + 1;
  }
  EXPECT_NE(files[0][0], files[0][2]) << "the effect moves over time";
}

// What a plug-in says through the host's log is shown, each distinct message at most once a second.
TEST(LogThrottleTest, EachMessageAtMostOnceASecond) {
  LogThrottle t;
  EXPECT_TRUE(t.admit("a", 10.0));
  EXPECT_FALSE(t.admit("a", 10.5));
  EXPECT_TRUE(t.admit("b", 10.5));
  EXPECT_FALSE(t.admit("a", 10.99));
  EXPECT_TRUE(t.admit("a", 11.0));
  EXPECT_FALSE(t.admit("a", 11.2));
  // Ever-new messages are all shown, and the memory of old ones stays bounded.
  for (int i = 0; i < 10000; ++i) {
    std::string message = "n";  // (not "n" + to_string: GCC 12 warns of a restrict overlap it imagines)
    message += std::to_string(i);
    ASSERT_TRUE(t.admit(message, 20.0 + i * 0.01)) << i;
  }
  EXPECT_FALSE(t.admit("n9999", 120.0));
}

TEST_F(RunnerTest, ShowsThePluginsLogWithoutFlooding) {
  const auto started = std::chrono::steady_clock::now();
  RunResult r = run({"$FAKE", "--pattern", "gray", "--size", "8x8", "--frames", "40", "--output", dir_ + "log_%d.png"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(r.code, 0) << r.err;
  size_t shown = 0;
  for (const std::string& l : lines(r.err)) shown += l == "plug-in log: fake: frame drawn";
  EXPECT_GE(shown, 1u);
  EXPECT_LE(shown, size_t(seconds) + 1) << "40 frames in " << seconds << " s";
}

TEST_F(RunnerTest, VersionIsTheRelease) {
  RunResult r = run({"--version"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string version = read_file(GLINTMASK_SOURCE_DIR "/VERSION");
  version.erase(version.find_last_not_of("\n") + 1);
  EXPECT_EQ(lines(r.out).at(0), "glintmask-run " + version);
  // The plug-in reports the same major.minor to hosts.
  r = run({GLINTMASK_PLUGIN_PATH, "--list-params"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string major_minor = version.substr(0, version.rfind('.'));
  EXPECT_NE(r.out.find("version " + major_minor + ", "), std::string::npos) << lines(r.out).at(0);
}

}  // namespace
