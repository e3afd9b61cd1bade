#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool RegularFile::open(const std::string& path) {
  close();
  // A first look by path keeps device nodes from being opened at all (opening some has effects);
  // the test that counts is the one on the opened descriptor.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // O_NONBLOCK: should a FIFO be swapped in after the first look, opening it does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  size_ = uint64_t(st.st_size);
  return true;
}

void RegularFile::close() {
  if (handle_ != invalid_handle) ::close(int(handle_));
  handle_ = invalid_handle;
  size_ = 0;
}

bool RegularFile::read_at(uint64_t offset, void* dst, size_t n) const {
  if (!is_open() || offset > uint64_t(INT64_MAX) || n > uint64_t(INT64_MAX) - offset) return false;
  auto* out = static_cast<unsigned char*>(dst);
  while (n > 0) {
    const ssize_t got = ::pread(int(handle_), out, n, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got, offset += uint64_t(got), n -= size_t(got);
  }
  return true;
}

}  // namespace platform
