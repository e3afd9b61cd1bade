#include "plugin_library.h"

#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

namespace plugin_library {

namespace {
std::string system_message(DWORD code) {
  char text[512] = {};
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                      nullptr))
    std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(code));
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}
}  // namespace

void* open(const std::string& path, std::string& error) {
  // A bare file name would make LoadLibrary search the system folders; a plug-in is always a file.
  std::string file = path.find_first_of("\\/") == std::string::npos ? ".\\" + path : path;
  std::wstring wide = platform::to_wide(file);
  // The plug-in's own folder is searched for the DLLs it imports, as hosts load plug-ins.
  HMODULE library = wide.empty() ? nullptr : LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) error = system_message(GetLastError());
  return reinterpret_cast<void*>(library);
}

void* symbol(void* library, const char* name, std::string* error) {
  void* found = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
  if (!found && error) *error = system_message(GetLastError());
  return found;
}

void close(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace plugin_library
