// A regular file opened for reading. Anything else (a device, a FIFO, a socket, a directory, also
// behind a symbolic link) is refused without blocking, and the test is made on the opened file
// itself, so the file cannot be swapped for something else between the test and the reads.
// Linux implementation in regular_file_linux.cpp; a Windows build supplies regular_file_windows.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile() { close(); }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // False when the path does not name a readable regular file.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return handle_ != invalid_handle; }
  // Size in bytes as found when opened.
  uint64_t size() const { return size_; }
  // Reads exactly n bytes at offset; false when they are not all there.
  bool read_at(uint64_t offset, void* dst, size_t n) const;

 private:
  static constexpr intptr_t invalid_handle = -1;
  intptr_t handle_ = invalid_handle;
  uint64_t size_ = 0;
};

}  // namespace platform
