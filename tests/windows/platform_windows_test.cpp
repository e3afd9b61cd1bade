// The Windows platform services, run under Wine: UTF-8 paths and environment values through the
// wide-character functions, clocks, local time, thread priority, user and font folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/per_thread.h"
#include "platform/platform.h"

namespace {

// _wputenv_s removes a variable when given an empty string, so a null value means unset. The
// change lasts for the rest of the process.
void set_env(const wchar_t* name, const wchar_t* value) { _wputenv_s(name, value ? value : L""); }

struct PathCase {
  const char* utf8;
  const wchar_t* wide;
};

TEST(WindowsPaths, Utf8AndUtf16RoundTrip) {
  const PathCase cases[] = {
      {"C:\\OrvelFX\\logo.png", L"C:\\OrvelFX\\logo.png"},
      {"C:\\Users\\\xC3\x85sa Zo\xC3\xAB\\Documents", L"C:\\Users\\\u00C5sa Zo\u00EB\\Documents"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\\\xD0\xBB\xD0\xBE\xD0\xB3\xD0\xBE.png", L"\u65E5\u672C\u8A9E\\\u043B\u043E\u0433\u043E.png"},
      {"logo-\xF0\x9F\x98\x80.png", L"logo-\xD83D\xDE00.png"},  // outside the BMP: a surrogate pair
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Both directions are checked against literals, so two conversions with matching mistakes
    // cannot cancel out.
    EXPECT_EQ(platform::to_wide(c.utf8), std::wstring(c.wide));
    EXPECT_EQ(platform::to_utf8(c.wide), std::string(c.utf8));
  }
  EXPECT_TRUE(platform::to_wide("").empty());
  EXPECT_TRUE(platform::to_utf8(L"").empty());
}

TEST(WindowsPaths, InvalidUtf8FallsBackToTheAnsiCodePage) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8 here";
  // "\xC5sa" is not UTF-8; every single-byte ANSI code page gives three characters ending in "sa".
  std::wstring wide = platform::to_wide("\xC5sa");
  ASSERT_EQ(wide.size(), 3u);
  // The first character depends on the code page, so only the two ASCII letters are compared.
  EXPECT_EQ(wide.substr(1), L"sa");
}

// Gives a test a folder and a file whose names lie outside ASCII, one of them with a surrogate
// pair. Both are made with the wide Windows and C runtime calls rather than the platform functions
// under test, so a conversion mistake there cannot hide itself.
class WindowsFiles : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The process id keeps runs at the same time apart; a folder left by an earlier run is
    // accepted below.
    folder_ = std::wstring(temp) + L"glintmask-\u00C5\u65E5-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    file_ = folder_ + L"\\logo-\xD83D\xDE00.png";
    FILE* f = _wfopen(file_.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    // sizeof counts the closing zero, which is left out: 36 bytes are written.
    std::fwrite(kContent, 1, sizeof kContent - 1, f);
    std::fclose(f);
  }
  void TearDown() override {
    // RemoveDirectoryW takes only an empty folder, so the file goes first.
    DeleteFileW(file_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  static constexpr char kContent[] = "not a picture, 37 bytes of content..";
  std::wstring folder_, file_;
};

TEST_F(WindowsFiles, StatusAndReadingTakeUtf8Paths) {
  const std::string path = platform::to_utf8(file_.c_str());
  auto status = platform::file_status(path);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->size, static_cast<int64_t>(sizeof kContent - 1));
  EXPECT_GT(status->modified_s, 1600000000);  // after 2020

  FILE* f = platform::open_for_reading(path);
  ASSERT_NE(f, nullptr);
  char buffer[64] = {};
  // The buffer is larger than the content, so one read takes the whole file, and extra bytes would
  // show up in the comparison.
  size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buffer, n), std::string(kContent));
}

TEST_F(WindowsFiles, FolderEntriesHaveUtf8NamesAndPaths) {
  const std::string folder = platform::to_utf8(folder_.c_str());
  ASSERT_TRUE(CreateDirectoryW((folder_ + L"\\\u00C5").c_str(), nullptr));
  std::vector<platform::FolderEntry> entries = platform::folder_entries(folder);
  // Removed before the first assertion, so that a failure cannot leave it behind and keep TearDown
  // from removing the parent.
  RemoveDirectoryW((folder_ + L"\\\u00C5").c_str());
  // Just the file and the folder: the "." and ".." entries that Windows lists must be left out.
  ASSERT_EQ(entries.size(), 2u);
  // The order of the listing is not part of the contract, so the file is moved to the front.
  if (entries[0].is_folder) std::swap(entries[0], entries[1]);
  EXPECT_EQ(entries[0].name, "logo-\xF0\x9F\x98\x80.png");
  EXPECT_EQ(entries[0].path, folder + "\\logo-\xF0\x9F\x98\x80.png");
  EXPECT_FALSE(entries[0].is_folder);
  EXPECT_EQ(entries[1].name, "\xC3\x85");
  EXPECT_TRUE(entries[1].is_folder);
  EXPECT_TRUE(platform::folder_entries(folder + "\\missing").empty());
}

TEST_F(WindowsFiles, MissingFilesAndEmptyPathsFail) {
  for (const std::string& path : {platform::to_utf8(file_.c_str()) + ".missing", std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(platform::file_status(path).has_value());
    EXPECT_EQ(platform::open_for_reading(path), nullptr);
  }
}

TEST(WindowsEnvironment, ValuesArriveAsUtf8) {
  set_env(L"GLINTMASK_TEST_VALUE", L"Zo\u00EB \u65E5\u672C");
  EXPECT_EQ(platform::env("GLINTMASK_TEST_VALUE"), std::optional<std::string>("Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC"));
  set_env(L"GLINTMASK_TEST_VALUE", nullptr);
  // An unset variable gives no value rather than an empty string.
  EXPECT_FALSE(platform::env("GLINTMASK_TEST_VALUE").has_value());
}

TEST(WindowsFolders, CandidateUserFoldersFollowTheShellAndTheEnvironment) {
  // Fixed values make the folders below independent of the account that runs the test.
  set_env(L"USERPROFILE", L"C:\\Users\\\u00C5sa");
  set_env(L"PUBLIC", L"C:\\Users\\Public");
  for (bool onedrive : {true, false}) {
    SCOPED_TRACE(onedrive ? "with OneDrive" : "without OneDrive");
    set_env(L"OneDrive", onedrive ? L"D:\\OneDrive" : nullptr);
    std::vector<std::string> expected = {"C:\\Users\\\xC3\x85sa\\Documents\\OrvelFX\\",
                                         "C:\\Users\\Public\\Documents\\OrvelFX\\"};
    // When OneDrive is set, its folder comes before those of the user and the public profile.
    if (onedrive) expected.insert(expected.begin(), "D:\\OneDrive\\Documents\\OrvelFX\\");
    std::vector<std::string> found = platform::find_candidate_user_folders();
    ASSERT_EQ(found.size(), expected.size() + 1) << "the shell's documents folder comes first";
    // The shell's folder differs between machines, so only its last nine characters are checked.
    EXPECT_EQ(found[0].substr(found[0].size() - 9), "\\OrvelFX\\");
    EXPECT_EQ(std::vector<std::string>(found.begin() + 1, found.end()), expected);
  }
}

TEST(WindowsFolders, FontFoldersFromWindirAndLocalAppData) {
  struct Case {
    const wchar_t* windir;
    const wchar_t* local;
    std::vector<std::string> system, user;
  };
  // The second case unsets both variables: the system folder falls back to C:\Windows\Fonts, while
  // the user list stays empty because there is no base path to build on.
  const Case cases[] = {
      {L"D:\\WinNT", L"C:\\Users\\A\\AppData\\Local", {"D:\\WinNT\\Fonts"}, {"C:\\Users\\A\\AppData\\Local\\Microsoft\\Windows\\Fonts"}},
      {nullptr, nullptr, {"C:\\Windows\\Fonts"}, {}},
  };
  for (const Case& c : cases) {
    set_env(L"WINDIR", c.windir);
    set_env(L"LOCALAPPDATA", c.local);
    EXPECT_EQ(platform::system_font_folders(), c.system);
    EXPECT_EQ(platform::user_font_folders(), c.user);
  }
}

TEST(WindowsClocks, MonotonicClockCountsNanoseconds) {
  const int64_t start = platform::monotonic_ns();
  Sleep(50);
  const int64_t elapsed = platform::monotonic_ns() - start;
  // The bound lies a little under the 50 ms slept to allow for timer granularity. In microseconds
  // the result would be about 50,000, far too small.
  EXPECT_GE(elapsed, 45'000'000);      // a unit mistake would be off by 1000 or more
  EXPECT_LT(elapsed, 10'000'000'000);
}

TEST(WindowsClocks, LocalTimeMatchesTheSystemsCalendar) {
  // The time under test is taken between two system readings, so the test holds even when the
  // minute changes during it.
  SYSTEMTIME before, after;
  std::tm tm{};
  GetLocalTime(&before);
  ASSERT_TRUE(platform::local_time_now(tm));
  GetLocalTime(&after);
  auto minutes = [](int year, int month, int day, int hour, int minute) {
    // Not a true count of minutes, only a number that sorts like the date: 13 and 32 exceed the
    // largest month and day, so a later field can never outweigh an earlier one.
    return (((int64_t(year) * 13 + month) * 32 + day) * 24 + hour) * 60 + minute;
  };
  // tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1.
  const int64_t got = minutes(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
  EXPECT_GE(got, minutes(before.wYear, before.wMonth, before.wDay, before.wHour, before.wMinute));
  EXPECT_LE(got, minutes(after.wYear, after.wMonth, after.wDay, after.wHour, after.wMinute));
}

TEST(WindowsThreads, LowerPriorityIsBelowNormal) {
  int priority = 0;
  // Runs on a thread of its own, so the runner keeps normal priority, as the last check confirms.
  std::thread worker([&] {
    platform::lower_thread_priority();
    priority = GetThreadPriority(GetCurrentThread());
  });
  worker.join();
  EXPECT_EQ(priority, THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

// Atomic because several threads may end at once, and global so that they outlive the objects that
// report to them.
std::atomic<int> tallies_destroyed{0};
std::atomic<long> tallied_at_destruction{0};
struct Tally {
  long value = 0;
  ~Tally() {
    tallied_at_destruction += value;
    ++tallies_destroyed;
  }
};

// Each thread has its own object, kept between calls and destroyed with the thread, whose
// destructor still sees what the thread left in it (the suite runs with Wine's heap checking,
// which overwrites freed memory). A thread that never asks for one makes none. Hosts call the
// plug-in on threads of their own, made with CreateThread rather than std::thread.
TEST(WindowsThreads, PerThreadObjectsLastUntilTheirThreadEnds) {
  std::thread a([] {
    platform::per_thread<Tally>().value = 1;
    // Adds to what the first call left: 11 at the end shows that both calls got the same object,
    // where a fresh one would give 10.
    platform::per_thread<Tally>().value += 10;
  });
  std::thread b([] { platform::per_thread<Tally>().value = 100; });
  std::thread idle([] {});
  HANDLE host = CreateThread(nullptr, 0, [](void*) -> DWORD {
    platform::per_thread<Tally>().value = 1000;
    return 0;
  }, nullptr, 0, nullptr);
  ASSERT_NE(host, nullptr);
  a.join();
  b.join();
  idle.join();
  // The handle is signalled when the thread has ended; the limit turns a hang into a failure.
  EXPECT_EQ(WaitForSingleObject(host, 10000), WAIT_OBJECT_0);
  CloseHandle(host);
  // Threads a, b and host made an object; idle did not.
  EXPECT_EQ(tallies_destroyed, 3);
  // 11 + 100 + 1000. The amounts differ in their digits, so a wrong sum tells which thread's value
  // was lost.
  EXPECT_EQ(tallied_at_destruction, 1111);
}

}  // namespace
