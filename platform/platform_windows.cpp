// Windows implementation of the platform services (the Linux one is platform_linux.cpp; this file
// is compiled only by a Windows build). Paths are UTF-8 inside the plug-in; every file access here
// converts them to UTF-16 and uses the wide-character functions. Font folders: the system's Fonts
// folder under %WINDIR%, then the fonts installed for the current user under %LOCALAPPDATA%.
#include "platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <cstdlib>

namespace platform {

namespace {

// UTF-8 to UTF-16: strict UTF-8 first (an invalid sequence is an error), and when that fails the
// process's ANSI code page. Empty for an empty text or when neither conversion works.
std::wstring to_wide(const std::string& text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
  const int bytes = static_cast<int>(text.size());
  for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int length = MultiByteToWideChar(codePage, flags, text.data(), bytes, nullptr, 0);
    if (length <= 0) continue;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, flags, text.data(), bytes, wide.data(), length) == length) return wide;
  }
  return {};
}

// UTF-16 (zero-terminated) to UTF-8.
std::string to_utf8(const wchar_t* wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr) != length) return {};
  text.resize(static_cast<size_t>(length) - 1);  // drop the terminator
  return text;
}

// An environment variable as UTF-8 (the wide environment, so non-ANSI user names survive).
std::optional<std::string> env_utf8(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (!value) return std::nullopt;
  return to_utf8(value);
}

// The user's documents folder from the shell, asked once per process whether it succeeds or not.
// shell32 is loaded on demand so that the plug-in does not link the shell into every host.
const std::string& shell_documents_folder() {
  static const std::string folder = [] {
    using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    constexpr int kPersonalFolder = 5;  // CSIDL_PERSONAL: the user's documents
    HMODULE shell = LoadLibraryA("shell32.dll");
    if (!shell) return std::string();
    auto get = reinterpret_cast<GetFolderPathW>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
    wchar_t path[MAX_PATH] = {};
    if (!get || FAILED(get(nullptr, kPersonalFolder, nullptr, 0, path))) return std::string();
    path[MAX_PATH - 1] = L'\0';
    return to_utf8(path);
  }();
  return folder;
}

}  // namespace

std::vector<std::string> find_candidate_user_folders() {
  std::vector<std::string> folders;
  if (const std::string& docs = shell_documents_folder(); !docs.empty()) folders.push_back(docs + "\\OrvelFX\\");
  for (const wchar_t* name : {L"OneDrive", L"USERPROFILE", L"PUBLIC"})
    if (auto base = env_utf8(name)) folders.push_back(*base + "\\Documents\\OrvelFX\\");
  return folders;
}

std::optional<FileStatus> file_status(const std::string& path) {
  std::wstring wide = to_wide(path);
  struct _stat64 st;
  if (wide.empty() || _wstat64(wide.c_str(), &st) != 0) return std::nullopt;
  return FileStatus{static_cast<int64_t>(st.st_mtime), static_cast<int64_t>(st.st_size)};
}

std::FILE* open_for_reading(const std::string& path) {
  // Only regular files: a pipe or device name given as a path could block or never end.
  std::wstring wide = to_wide(path);
  struct _stat64 st;
  if (wide.empty() || _wstat64(wide.c_str(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return nullptr;
  return _wfopen(wide.c_str(), L"rb");
}

std::vector<std::string> system_font_folders() {
  auto windir = env("WINDIR");
  return {(windir ? *windir : std::string("C:\\Windows")) + "\\Fonts"};
}

std::vector<std::string> user_font_folders() {
  if (auto local = env("LOCALAPPDATA")) return {*local + "\\Microsoft\\Windows\\Fonts"};
  return {};
}

}  // namespace platform
