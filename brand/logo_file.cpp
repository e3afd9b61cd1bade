/*
 * Turns the parameter text into a path, searches the folders for a logo, and stamps files so that
 * callers can notice a change.
 */
#include "logo_file.h"

#include "platform/platform.h"

namespace brand {

namespace {
// The stamp before its final + 1; all ones (a stamp of 0) counts as no file.
uint64_t raw_stamp(const platform::FileStatus& st) {
  // Modified at second 2 with 10 bytes: 2000006 + 10 = 2000016, so file_stamp returns 2000017.
  return uint64_t(st.modified_s) * 1000003u + uint64_t(st.size);
}
constexpr uint64_t kNoFile = ~uint64_t(0);
}  // namespace

std::string clean_logo_text(std::string_view text) {
  auto trailing = [](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\''; };
  auto leading = [](char c) { return c == ' ' || c == '"' || c == '\''; };
  while (!text.empty() && trailing(text.back())) text.remove_suffix(1);
  while (!text.empty() && leading(text.front())) text.remove_prefix(1);
  constexpr std::string_view kFileScheme = "file://";
  if (text.substr(0, kFileScheme.size()) == kFileScheme) text.remove_prefix(kFileScheme.size());
  return std::string(text);
}

int64_t file_stamp(const std::string& path) {
  auto st = platform::file_status(path);
  return st ? static_cast<int64_t>(raw_stamp(*st) + 1) : 0;
}

std::string find_logo_file(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders)
    for (const char* name : kLogoFileNames) {
      // No separator is inserted, so each folder must already end with one.
      std::string path = folder + name;
      if (auto st = platform::file_status(path); st && raw_stamp(*st) != kNoFile) return path;
    }
  return {};
}

}  // namespace brand
