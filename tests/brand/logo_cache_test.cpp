// The logo on a real GL context: which file is used, what the texture holds, the 2-second re-check
// under a test clock, and sharing between instances through the process-wide cache.
#include <gtest/gtest.h>

#include <filesystem>

#include "gl_test.h"
#include "image_fixtures.h"
#include "logo_cache.h"
#include "logo_file.h"

namespace {

namespace fs = std::filesystem;
using brand::LogoState;
using fixtures::Bytes;
using Folders = std::vector<std::string>;

// The states are given the function TestFolders rather than the list, so a test must set this
// before the Update that searches. The value carries over from one test to the next.
Folders gFolders;  // what the states under test search
const Folders& TestFolders() { return gFolders; }

// Old contents are deleted first, so files left by an earlier run cannot be found by a search. The
// trailing slash lets callers append a file name directly.
std::string FreshDir(const std::string& name) {
  const std::string dir = testing::TempDir() + "logo_cache_test/" + name + "/";
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WritePng(const std::string& path, int w, int h, Bytes rgba) {
  fixtures::write_file(path, fixtures::png_rgba(w, h, rgba));
}

struct TextureLevel {
  int width = 0, height = 0;
  Bytes rgba;
};
// Reads one mip level back as tightly packed RGBA bytes. It works on whichever texture unit is
// active and restores that unit's binding, so the checks that follow see the bindings as Update
// left them.
TextureLevel ReadTexture(GLuint texture, int level = 0) {
  TextureLevel t;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &t.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &t.height);
  t.rgba.resize(size_t(t.width) * t.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!t.rgba.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
  glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  return t;
}

// Needs a case-sensitive file system, because one case keeps Logo.png and logo.png side by side.
// The names are a fixed list: LOGO.PNG is not on it, so the first folder of that case counts as
// having none.
TEST(LogoSearch, FolderOrderThenNameOrder) {
  const std::string a = FreshDir("search-a"), b = FreshDir("search-b");
  struct Case {
    const char* what;
    Folders inA, inB;
    std::string found;
  } cases[] = {
      {"the first folder wins over the name order", {"Logo.png"}, {"logo.png"}, a + "Logo.png"},
      {"logo.png before Logo.png", {"Logo.png", "logo.png"}, {}, a + "logo.png"},
      {"LOGO.png before logo.jpg", {"logo.jpg", "LOGO.png"}, {}, a + "LOGO.png"},
      {"Logo.jpg is the last name", {"Logo.jpg", "logo.jpeg"}, {}, a + "logo.jpeg"},
      {"the second folder when the first has none", {"logo.gif", "LOGO.PNG"}, {"Logo.jpg"}, b + "Logo.jpg"},
      {"nothing", {"mark.png"}, {}, ""},
  };
  for (const Case& c : cases) {
    // Both folders are emptied so that each case sees only its own files.
    for (const std::string& dir : {a, b})
      for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    // One meaningless byte is enough, since the search goes by name and does not decode.
    for (const std::string& n : c.inA) fixtures::write_file(a + n, {1});
    for (const std::string& n : c.inB) fixtures::write_file(b + n, {1});
    EXPECT_EQ(brand::find_logo_file({a, b}), c.found) << c.what;
  }
  EXPECT_EQ(brand::find_logo_file({}), "") << "no folders";
}

TEST(LogoSearch, StampFollowsTimeAndSize) {
  const std::string dir = FreshDir("stamp");
  EXPECT_EQ(brand::file_stamp(dir + "none.png"), 0);
  EXPECT_EQ(brand::file_stamp(""), 0);
  fixtures::write_file(dir + "f.png", {1, 2, 3});
  const std::chrono::sys_seconds modified(std::chrono::seconds(1'700'000'000));
  // A fixed modification time makes the stamp predictable.
  fs::last_write_time(dir + "f.png", fs::file_time_type::clock::from_sys(modified));
  // The stamp is the time in whole seconds times 1000003, plus the size (3 here), plus 1. The
  // final 1 keeps an empty file dated at the epoch apart from the 0 that means no file.
  EXPECT_EQ(brand::file_stamp(dir + "f.png"), int64_t(1'700'000'000) * 1000003 + 3 + 1);
}

using LogoCacheTest = testsupport::GLTest;

// Colours are multiplied by alpha over 255 on the way in: the last pixel, 200, 100, 50 at alpha
// 51, becomes 40, 20, 10. Rows are not flipped, so the top row of the file is the first row of the
// texture.
TEST_F(LogoCacheTest, LoadsAPremultipliedMipmappedTexture) {
  const std::string dir = FreshDir("load");
  WritePng(dir + "mark.png", 4, 2, {255, 0, 0, 255, 255, 0, 0, 128, 0, 255, 0, 0, 0, 0, 255, 255,  // top row
                                    9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255, 200, 100, 50, 51});
  LogoState state(TestFolders);
  state.Update(dir + "mark.png", 0.0);
  ASSERT_TRUE(state.loaded());
  EXPECT_EQ(state.path(), dir + "mark.png");
  EXPECT_FLOAT_EQ(state.aspect(), 2.f);
  EXPECT_EQ(state.height(), 2);
  TextureLevel base = ReadTexture(state.texture());
  ASSERT_EQ(base.width, 4);
  ASSERT_EQ(base.height, 2);
  EXPECT_EQ(base.rgba, (Bytes{255, 0, 0, 255, 128, 0, 0, 128, 0, 0, 0, 0, 0, 0, 255, 255,  // texture row 0 = top
                              9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255, 40, 20, 10, 51}));
  // Level 2 of a 4-wide texture is 4 / 4 = 1 wide, and exists only if the mipmaps were built.
  TextureLevel mip = ReadTexture(state.texture(), 2);
  EXPECT_EQ(mip.width, 1) << "mipmaps down to 1 x 1";
  GLint unit = 0, onUnit13 = -1, minFilter = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(unit, GL_TEXTURE1) << "unit 1 is left active";
  glActiveTexture(GL_TEXTURE13);
  // Queried before the bind below, which would otherwise hide a logo left bound on this unit.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &onUnit13);
  glBindTexture(GL_TEXTURE_2D, state.texture());
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(onUnit13, 0) << "the logo is unbound after the upload";
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
  // Every state in these tests is released while the GL context is still there, so its texture can
  // be deleted and its cache entry dropped.
  state.Release();
}

TEST_F(LogoCacheTest, PlaceholderForAnythingThatIsNotAPicture) {
  const std::string dir = FreshDir("placeholder");
  fixtures::write_file(dir + "text.png", {'n', 'o', 'p', 'e'});
  fixtures::write_file(dir + "empty.png", {});
  // The empty text in the list below falls back to these folders, so they point at one that does
  // not exist.
  gFolders = {dir + "nothing-here/"};
  // The list covers a missing file, wrong content, an empty file, a folder and an empty text. All
  // must give the same 1 x 1 transparent texture with aspect 1, so a caller always has a texture
  // to bind.
  for (const std::string& text : {dir + "missing.png", dir + "text.png", dir + "empty.png", dir, std::string()}) {
    LogoState state(TestFolders);
    state.Update(text, 0.0);
    EXPECT_FALSE(state.loaded()) << text;
    EXPECT_EQ(state.height(), 1) << text;
    EXPECT_FLOAT_EQ(state.aspect(), 1.f) << text;
    TextureLevel t = ReadTexture(state.texture());
    EXPECT_EQ(t.width, 1) << text;
    EXPECT_EQ(t.rgba, (Bytes{0, 0, 0, 0})) << text;
    state.Release();
  }
}

TEST_F(LogoCacheTest, EmptyTextSearchesTheUserFolders) {
  const std::string first = FreshDir("user-1"), second = FreshDir("user-2");
  WritePng(second + "logo.png", 2, 1, {0, 0, 255, 255, 0, 0, 255, 255});
  gFolders = {first, second};
  LogoState state(TestFolders);
  state.Update("  \"\"\n", 0.0);  // cleans to nothing
  EXPECT_EQ(state.path(), second + "logo.png");
  EXPECT_TRUE(state.loaded());
  // A picture dropped into the first folder is found at the next check.
  WritePng(first + "Logo.png", 1, 1, {255, 0, 0, 255});
  // The raw text differs from the first call's but also cleans to nothing, so it does not count as
  // new and the 2 s wait still holds.
  state.Update("", 1.9);
  EXPECT_EQ(state.path(), second + "logo.png");
  // Exactly 2 s after the first look is already enough for a new one. The first folder now wins,
  // although the picture in the second is still there.
  state.Update("", 2.0);
  EXPECT_EQ(state.path(), first + "Logo.png");
  EXPECT_EQ(ReadTexture(state.texture()).rgba, (Bytes{255, 0, 0, 255}));
  state.Release();
}

TEST_F(LogoCacheTest, ReplacedFileShowsUpAtTheTwoSecondCheck) {
  const std::string dir = FreshDir("replace");
  const std::string path = dir + "logo.png";
  WritePng(path, 1, 1, {255, 0, 0, 255});
  LogoState state(TestFolders);
  state.Update(path, 10.0);
  const GLuint first = state.texture();
  EXPECT_EQ(ReadTexture(first).rgba, (Bytes{255, 0, 0, 255}));

  // Both writes may fall within the same second, when the time part of the stamp would not change,
  // so the size has to.
  WritePng(path, 2, 1, {0, 0, 255, 255, 0, 0, 255, 255});  // a different size: a different stamp
  state.Update(path, 11.0);
  EXPECT_EQ(state.texture(), first) << "not looked at before 2 s";
  EXPECT_EQ(ReadTexture(state.texture()).rgba, (Bytes{255, 0, 0, 255}));
  state.Update(path, 12.0);
  EXPECT_FLOAT_EQ(state.aspect(), 2.f);
  EXPECT_EQ(ReadTexture(state.texture()).rgba, (Bytes{0, 0, 255, 255, 0, 0, 255, 255}));

  const GLuint second = state.texture();
  // Counted to show that repeated checks add no cache entries.
  const size_t entries = brand::cached_logo_count();
  // Each time is at least 2 s after the one before, starting from 12.0, so every pass does look at
  // the file again.
  for (double t : {14.0, 16.5, 30.0}) {
    state.Update(path, t);
    EXPECT_EQ(state.texture(), second) << "an untouched file keeps its texture";
    EXPECT_EQ(brand::cached_logo_count(), entries);
  }

  // A new text is resolved at once, whatever the clock says.
  WritePng(dir + "other.png", 1, 1, {0, 255, 0, 255});
  // Only 0.1 s after the last check, yet it must load. The quotes and the space are cleaned off
  // first.
  state.Update(" '" + dir + "other.png'", 30.1);
  EXPECT_EQ(ReadTexture(state.texture()).rgba, (Bytes{0, 255, 0, 255}));
  // A deleted file falls back to the placeholder at the next check.
  fs::remove(dir + "other.png");
  // The text is unchanged since 30.1, so the loss is noticed only now that 2 s have passed.
  state.Update(" '" + dir + "other.png'", 32.1);
  EXPECT_FALSE(state.loaded());

  // After a release the next frame resolves again, even inside the 2 s.
  state.Update(path, 40.0);
  EXPECT_TRUE(state.loaded());
  state.Release();
  EXPECT_FALSE(state.loaded());
  EXPECT_EQ(state.texture(), 0u);
  // Half a second after the last look: a release must also forget when the file was checked, or
  // nothing would be loaded here.
  state.Update(path, 40.5);
  EXPECT_TRUE(state.loaded());
  state.Release();
}

TEST_F(LogoCacheTest, InstancesShareOneTextureAndReleaseIndependently) {
  const std::string dir = FreshDir("share");
  WritePng(dir + "logo.png", 2, 2, fixtures::solid_rgba(2, 2, 10, 20, 30, 255));
  fixtures::write_file(dir + "broken.png", {0x89, 'P', 'N', 'G'});
  // The cache is shared by the whole process, so counts are compared with this baseline rather
  // than with zero.
  const size_t before = brand::cached_logo_count();
  // The broken file takes the same path: its placeholder is also cached under the file's name,
  // shared, and deleted with the last release.
  for (const char* name : {"logo.png", "broken.png"}) {
    LogoState a(TestFolders), b(TestFolders);
    a.Update(dir + name, 0.0);
    // Written differently from a's text, so sharing only works if the cache goes by the cleaned
    // path.
    b.Update("file://" + dir + name, 0.0);
    EXPECT_EQ(a.texture(), b.texture()) << name << ": one texture for both";
    EXPECT_EQ(brand::cached_logo_count(), before + 1) << name;
    const Bytes shown = ReadTexture(b.texture()).rgba;
    a.Release();
    EXPECT_TRUE(glIsTexture(b.texture())) << name;
    EXPECT_EQ(ReadTexture(b.texture()).rgba, shown) << name << ": the other keeps its logo";
    // Saved because a released state reports texture 0.
    const GLuint texture = b.texture();
    b.Release();
    EXPECT_FALSE(glIsTexture(texture)) << name << ": the last release deletes it";
    EXPECT_EQ(brand::cached_logo_count(), before) << name;
  }
}

}  // namespace
