// What the headless host asks of the system, in the same terms everywhere: command-line arguments
// and file names in UTF-8, folder and file checks, the environment, stop signals. Linux works in
// UTF-8 already (host_system_linux.cpp); the Windows C runtime hands out argv in the ANSI code page
// and opens ANSI names, so there the wide command line and functions are used (host_system_windows.cpp).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

std::vector<std::string> utf8_arguments(int argc, char** argv);
std::FILE* open_utf8(const std::string& path, const char* mode);

// True when `path` names an existing file or folder.
bool path_exists(const std::string& path);
// True when `path` names an existing folder.
bool is_folder(const std::string& path);
// True when files can be made in the folder `path`.
bool folder_writable(const std::string& path);
// True when both paths name the same file: the same existing file (links included) or the same
// path once made absolute and normalised.
bool same_file(const std::string& a, const std::string& b);
// Size in bytes of a regular file; -1 when there is none (a folder, a pipe, nothing).
long long file_size(const std::string& path);
// Removes a regular file (nothing else); false when there was none or it stays.
bool remove_file(const std::string& path);
// True when `path` names a named pipe (FIFO), socket or device: opening it may block or never end.
bool is_special_file(const std::string& path);
// The folder part of a path ("." for a bare file name).
std::string parent_folder(const std::string& path);

// Sets an environment variable of this process (and so of a plug-in it loads); nullptr removes it.
void set_environment(const char* name, const char* value);

// Calls `handler` with the signal number on the first Ctrl-C or termination request; the next one
// ends the program. A broken pipe is reported as a failed write instead of a signal.
void catch_stop_signals(void (*handler)(int));
// Keeps Ctrl-C and termination requests away from the calling thread (a helper thread), so that
// they interrupt what the main thread waits for.
void keep_stop_signals_off_this_thread();
