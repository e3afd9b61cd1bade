// Operating-system services behind one small interface: environment, clocks, local time,
// debugger output, the current GL context's identity, user and font folders, thread priority.
// Linux implementation in platform_linux.cpp; a Windows build supplies platform_windows.cpp.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Value of an environment variable, or nothing when it is not set.
std::optional<std::string> env(const char* name);

// Monotonic clock in nanoseconds (arbitrary origin), for intervals and frame clocks.
int64_t monotonic_ns();

// Local calendar time of now; false (and all fields 0) when it cannot be converted.
bool local_time_now(std::tm& out);

// Writes text to the debugger's output channel (standard error on Linux).
void debug_output(const char* text);

// Identity of the GL context current on this thread (EGL or GLX on Linux, WGL on Windows);
// nullptr when none is current.
void* current_gl_context();

// Lowers the calling thread's scheduling priority one step below normal.
void lower_thread_priority();

// The user's home folder ("" when unknown).
std::string home_folder();

// The per-user "OrvelFX" folders, in search order, each ending with the path separator: the user's
// documents folder first. Built on first request and kept for the process (an empty result is built
// again at the next request). Folders are neither created nor tested for existence; duplicates stay.
const std::vector<std::string>& candidate_user_folders();
// The same list worked out afresh from the environment, bypassing the process's copy.
std::vector<std::string> find_candidate_user_folders();

// Paths are UTF-8 throughout; the Windows form converts them to UTF-16 and uses the wide-character
// file functions.
struct FileStatus {
  int64_t modified_s;  // modification time, seconds since the epoch
  int64_t size;        // bytes
};
// Status of a file; nothing when it cannot be read (missing file, empty path, no permission).
std::optional<FileStatus> file_status(const std::string& path);
// Opens a regular file for binary reading; nullptr on failure and for anything else (folders, pipes,
// devices). The caller closes it.
std::FILE* open_for_reading(const std::string& path);

#ifdef _WIN32
// UTF-8 to UTF-16: strict UTF-8 first, else the process's ANSI code page; empty for an empty text or
// when neither converts. And back from zero-terminated UTF-16 to UTF-8 ("" when it cannot).
std::wstring to_wide(const std::string& text);
std::string to_utf8(const wchar_t* wide);
#endif

// The entries of a folder in the system's enumeration order, without "." and "..", paths and names in
// UTF-8; empty when the folder cannot be read (an entry that fails later ends the list).
struct FolderEntry {
  std::string path;  // the folder joined with the name
  std::string name;
  bool is_folder;
};
std::vector<FolderEntry> folder_entries(const std::string& folder);

// Folders holding installed fonts: system-wide ones first, then the user's.
std::vector<std::string> system_font_folders();
std::vector<std::string> user_font_folders();

}  // namespace platform
