/*
 * Serves the same host requests through wide Windows calls: each UTF-8 path is converted with
 * platform::to_wide on the way in, and text handed back goes through platform::to_utf8. File
 * identity comes from an opened handle, while size, removal and file kind rely on std::filesystem
 * with error codes, so a failed lookup becomes a return value instead of an exception.
 */
#include "host_system.h"

#include <windows.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <cstdlib>

#include "platform/platform.h"

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Without a parsed wide command line the C runtime's argv is passed on unchanged, so in this
  // case the text is not converted to UTF-8.
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(platform::to_utf8(wide[i]));
  // CommandLineToArgvW returns one block for the array and its strings; the caller frees it once,
  // after the last string has been converted.
  LocalFree(wide);
  return args;
}

std::FILE* open_utf8(const std::string& path, const char* mode) {
  const std::wstring wide_path = platform::to_wide(path), wide_mode = platform::to_wide(mode);
  // An empty wide path is answered with nullptr, the same result as a failed open, without calling
  // _wfopen.
  return wide_path.empty() ? nullptr : _wfopen(wide_path.c_str(), wide_mode.c_str());
}

bool path_exists(const std::string& path) {
  return GetFileAttributesW(platform::to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_folder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(platform::to_wide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled out
  // first or a missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool folder_writable(const std::string& path) {
  constexpr int kWrite = 2;  // the C runtime accepts only 0, 2, 4 and 6 here
  return _waccess(platform::to_wide(path).c_str(), kWrite) == 0;
}

namespace {
// Volume serial number and file index: the file's identity (stat has no inode numbers here).
bool file_identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Access 0 asks for metadata only, and full sharing lets the open succeed beside other users of
  // the file. FILE_FLAG_BACKUP_SEMANTICS is required to open a folder.
  HANDLE file = CreateFileW(platform::to_wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return ok;
}
}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (file_identity(a, ia) && file_identity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
      ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow)
    return true;
  // Paths built from wide text: a narrow std::filesystem::path would read UTF-8 as the ANSI code page.
  std::error_code ec;
  return std::filesystem::weakly_canonical(platform::to_wide(a), ec) ==
         std::filesystem::weakly_canonical(platform::to_wide(b), ec);
}

long long file_size(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(platform::to_wide(path));
  // Folders and missing paths stop here with -1; the second error check covers a file that
  // vanishes between the two calls.
  if (!std::filesystem::is_regular_file(p, ec)) return -1;
  const auto size = std::filesystem::file_size(p, ec);
  return ec ? -1 : (long long)size;
}

bool remove_file(const std::string& path) {
  std::error_code ec;
  return file_size(path) >= 0 && std::filesystem::remove(std::filesystem::path(platform::to_wide(path)), ec);
}

bool is_special_file(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(std::filesystem::path(platform::to_wide(path)), ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

std::string parent_folder(const std::string& path) {
  const std::filesystem::path p(platform::to_wide(path));
  return p.has_parent_path() ? platform::to_utf8(p.parent_path().c_str()) : std::string(".");
}

// _putenv_s removes a variable when given an empty value, which is how nullptr is served; an empty
// string therefore removes it too.
void set_environment(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }

void catch_stop_signals(void (*handler)(int)) {
  // The C runtime resets a handler to the default once it has run; there is no SIGPIPE.
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
}

// Windows runs a Ctrl-C handler on a thread of its own.
void keep_stop_signals_off_this_thread() {}
