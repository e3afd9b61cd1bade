// Windows form of RegularFile (compiled only by a Windows build): the path is UTF-8, the file is
// opened through its wide-character name and must be a disk file that is not a directory.
#include "platform/regular_file.h"

#include <windows.h>


namespace platform {

namespace {
// Returns the UTF-16 form in two calls: the first only measures, the second fills the string.
// Empty or malformed UTF-8 gives an empty string, which open() takes as failure.
std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), w.data(), n);
  return w;
}
}  // namespace

bool RegularFile::open(const std::string& path) {
  close();
  const std::wstring name = wide(path);
  if (name.empty()) return false;
  // Without FILE_SHARE_WRITE the open fails while another handle may write, and later writers are
  // refused, so size_ stays true until close().
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  LARGE_INTEGER size;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(h, &size) || size.QuadPart < 0) {
    CloseHandle(h);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  size_ = uint64_t(size.QuadPart);
  return true;
}

void RegularFile::close() {
  if (handle_ != invalid_handle) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = invalid_handle;
  size_ = 0;
}

bool RegularFile::read_at(uint64_t offset, void* dst, size_t n) const {
  if (!is_open()) return false;
  auto* out = static_cast<unsigned char*>(dst);
  while (n > 0) {
    // The position travels with each read: offset 0x100000010 becomes Offset 0x10 and OffsetHigh
    // 1.
    OVERLAPPED at{};
    at.Offset = DWORD(offset & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(offset >> 32);
    // ReadFile counts in 32 bits, so a large request goes in pieces of at most 1 GiB.
    const DWORD want = n > 0x40000000 ? 0x40000000 : DWORD(n);
    DWORD got = 0;
    // Zero bytes means the file ended before n was reached; dst may then be partly filled.
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out, want, &got, &at) || got == 0) return false;
    out += got, offset += got, n -= got;
  }
  return true;
}

}  // namespace platform
