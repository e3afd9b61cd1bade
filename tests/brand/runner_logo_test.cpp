// The built plug-in in the headless host: `--set Logo=path` puts the picture on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "image_fixtures.h"
#include "stb_image.h"

namespace {

// Wraps a string in single quotes so the shell passes it on as one argument, spaces included. A
// quote inside closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

TEST(RunnerLogo, SetLogoShowsThePicture) {
  const std::string dir = testing::TempDir() + "runner_logo_test/";
  std::filesystem::create_directories(dir);
  const std::string logo = dir + "logo with space.png", out = dir + "out.png";
  fixtures::write_file(logo, fixtures::png_rgba(64, 32, fixtures::solid_rgba(64, 32, 255, 0, 0, 255)));
  struct Case {
    const char* what;
    std::string sets;
    bool shown;
  } cases[] = {
      {"Logo and Top Left", "--set Logo=" + Quote(logo) + " --set 'Logo Place=Top Left'", true},
      {"Logo with the default placement (With Text): no screen logo", "--set Logo=" + Quote(logo), false},
  };
  for (const Case& c : cases) {
    // A picture left by the previous case would otherwise be read as this one's result.
    std::filesystem::remove(out);
    const std::string command = Quote(RUNNER_PATH) + " " + Quote(PLUGIN_PATH) +
                                " --pattern gray --size 320x180 --check-state --output " + Quote(out) + " " + c.sets;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(out.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << c.what;
    ASSERT_EQ(w, 320);
    // Top Left: a 0.32 x 0.16 box 0.045 in from the top left corner; the PNG's first row is the top.
    const unsigned char* inBox = px + (size_t(0.045 * 180 + 14) * w + size_t(0.045 * 180 + 28)) * 4;
    // At 180 rows the box starts near row 8 and is about 29 rows high, so it ends near row 37. The
    // first sample, row 22, lies inside it and this one, row 48, lies beneath it in the same
    // column 36.
    const unsigned char* below = px + (size_t(0.045 * 180 + 40) * w + size_t(0.045 * 180 + 28)) * 4;
    const bool red = inBox[0] > 240 && inBox[1] < 15 && inBox[2] < 15;
    EXPECT_EQ(red, c.shown) << c.what << ": " << int(inBox[0]) << "," << int(inBox[1]) << "," << int(inBox[2]);
    // Grey has nearly equal channels, while red spilling out of the box would set the first far
    // above the second.
    EXPECT_LT(std::abs(int(below[0]) - int(below[1])), 20) << c.what << ": grey outside the box";
    stbi_image_free(px);
  }
}

}  // namespace
