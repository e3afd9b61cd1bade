// Windows implementation of the platform services (the Linux one is platform_linux.cpp; this file
// is compiled only by a Windows build). Font folders: the system's Fonts folder under %WINDIR%,
// then the fonts installed for the current user under %LOCALAPPDATA%.
#include "platform.h"

namespace platform {

std::vector<std::string> system_font_folders() {
  auto windir = env("WINDIR");
  return {(windir ? *windir : std::string("C:\\Windows")) + "\\Fonts"};
}

std::vector<std::string> user_font_folders() {
  if (auto local = env("LOCALAPPDATA")) return {*local + "\\Microsoft\\Windows\\Fonts"};
  return {};
}

}  // namespace platform
