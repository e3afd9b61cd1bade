// Where the per-user OrvelFX folders are on Linux: the documents folder named in user-dirs.dirs (or
// ~/Documents), then the home folder. Each case points HOME and XDG_CONFIG_HOME at a fixture folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "image_fixtures.h"
#include "platform/platform.h"

namespace {

using Folders = std::vector<std::string>;

TEST(UserFolders, DocumentsFolderThenHome) {
  const std::string root = testing::TempDir() + "user_folders_test";
  const std::string home = root + "/home", config = root + "/config";
  std::filesystem::create_directories(config);
  struct Case {
    const char* what;
    const char* userDirs;  // nullptr: no user-dirs.dirs
    Folders folders;
  } cases[] = {
      {"no user-dirs.dirs", nullptr, {home + "/Documents/OrvelFX/", home + "/OrvelFX/"}},
      {"$HOME form", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", {home + "/Dokumente/OrvelFX/", home + "/OrvelFX/"}},
      {"${HOME} form", "XDG_DOCUMENTS_DIR=\"${HOME}/Docs/\"\n", {home + "/Docs/OrvelFX/", home + "/OrvelFX/"}},
      {"absolute path", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/data/docs\"\n",
       {"/data/docs/OrvelFX/", home + "/OrvelFX/"}},
      {"documents folder is home", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", {home + "/OrvelFX/", home + "/OrvelFX/"}},
      {"escaped quote and comments", "# XDG_DOCUMENTS_DIR=\"/commented\"\n  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n",
       {home + "/My \"Docs\"/OrvelFX/", home + "/OrvelFX/"}},
      {"last assignment wins", "XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"\n",
       {"/second/OrvelFX/", home + "/OrvelFX/"}},
      {"relative value ignored", "XDG_DOCUMENTS_DIR=\"Documents\"\n", {home + "/Documents/OrvelFX/", home + "/OrvelFX/"}},
      {"$HOMEWORK is not $HOME", "XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", {home + "/Documents/OrvelFX/", home + "/OrvelFX/"}},
      {"unterminated value ignored", "XDG_DOCUMENTS_DIR=\"/open\n", {home + "/Documents/OrvelFX/", home + "/OrvelFX/"}},
  };
  setenv("HOME", (home + "/").c_str(), 1);  // a trailing separator is not doubled
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  for (const Case& c : cases) {
    std::filesystem::remove(config + "/user-dirs.dirs");
    if (c.userDirs) fixtures::write_file(config + "/user-dirs.dirs", fixtures::Bytes(c.userDirs, c.userDirs + strlen(c.userDirs)));
    EXPECT_EQ(platform::find_candidate_user_folders(), c.folders) << c.what;
  }

  // Without XDG_CONFIG_HOME the file is read from ~/.config.
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::create_directories(home + "/.config");
  const std::string dirs = "XDG_DOCUMENTS_DIR=\"$HOME/D\"\n";
  fixtures::write_file(home + "/.config/user-dirs.dirs", fixtures::Bytes(dirs.begin(), dirs.end()));
  EXPECT_EQ(platform::find_candidate_user_folders(), (Folders{home + "/D/OrvelFX/", home + "/OrvelFX/"}));

  // The process keeps the first list it built: a later HOME changes nothing.
  EXPECT_EQ(platform::candidate_user_folders(), (Folders{home + "/D/OrvelFX/", home + "/OrvelFX/"}));
  setenv("HOME", "/elsewhere", 1);
  EXPECT_EQ(platform::candidate_user_folders(), (Folders{home + "/D/OrvelFX/", home + "/OrvelFX/"}));
}

}  // namespace
