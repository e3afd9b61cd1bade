/*
 * Converts the process's wide command line to UTF-8, and UTF-8 file names to wide ones for
 * opening.
 */
#include "utf8_system.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/platform.h"

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If parsing fails, argv is returned as received, and there is no block to free.
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(platform::to_utf8(wide[i]));
  LocalFree(wide);
  return args;
}

std::FILE* open_utf8(const std::string& path, const char* mode) {
  const std::wstring wide_path = platform::to_wide(path), wide_mode = platform::to_wide(mode);
  return wide_path.empty() ? nullptr : _wfopen(wide_path.c_str(), wide_mode.c_str());
}
