// Windows implementation of the platform services (the Linux one is platform_linux.cpp; this file
// is compiled only by a Windows build). Paths and environment values are UTF-8 inside the plug-in;
// every file access here converts them to UTF-16 and uses the wide-character functions. Font
// folders: the system's Fonts folder under %WINDIR%, then the user's fonts under %LOCALAPPDATA%.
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
#include <cstring>
#include <cwchar>

namespace platform {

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

std::string to_utf8(const wchar_t* wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr) != length) return {};
  text.resize(static_cast<size_t>(length) - 1);  // drop the terminator
  return text;
}

namespace {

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

std::optional<std::string> env(const char* name) { return env_utf8(to_wide(name).c_str()); }

int64_t monotonic_ns() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart;
  // Whole seconds and the remainder apart, so that the product cannot overflow.
  return ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}

bool local_time_now(std::tm& out) {
  std::time_t now = std::time(nullptr);
  if (localtime_s(&out, &now) == 0) return true;
  std::memset(&out, 0, sizeof out);
  return false;
}

void debug_output(const char* text) { OutputDebugStringA(text); }

void* current_gl_context() { return reinterpret_cast<void*>(wglGetCurrentContext()); }

void lower_thread_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

std::string home_folder() {
  if (auto profile = env_utf8(L"USERPROFILE"); profile && !profile->empty()) return *profile;
  auto drive = env_utf8(L"HOMEDRIVE"), path = env_utf8(L"HOMEPATH");
  return drive && path ? *drive + *path : std::string();
}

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

std::vector<FolderEntry> folder_entries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::wstring pattern = to_wide(folder);
  if (pattern.empty()) return entries;
  pattern += L"\\*";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) continue;
    std::string name = to_utf8(found.cFileName);
    if (name.empty()) continue;
    entries.push_back({folder + "\\" + name, name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return entries;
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
