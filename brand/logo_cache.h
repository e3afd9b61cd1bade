// Logo textures shared by every instance on a GL context: a process-wide list of entries keyed by
// context, file path and file stamp, with reference counts, and the per-instance state that keeps an
// instance's entry current (the file is looked at again when the Logo text changes, and otherwise at
// most every 2 seconds, so a picture replaced on disk shows up while the effect runs).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/gl.h"

namespace brand {

struct LogoEntry {
  void* context = nullptr;  // GL context the texture belongs to
  std::string path;
  int64_t stamp = 0;
  GLuint texture = 0;  // premultiplied RGBA8, mipmapped
  int height = 1;      // texels
  float aspect = 1.f;  // width / height of the source picture
  bool loaded = false; // false: the 1x1 transparent placeholder
  int refs = 0;
};

// The entry for (current context, path, stamp) with its count raised; built (file read, decoded and
// uploaded outside the lock) when there is none. A stamp of 0, or a file that cannot be read or
// decoded, gives a placeholder entry, cached like a picture. Call with a GL context current.
LogoEntry* acquire_logo(const std::string& path, int64_t stamp);

// Drops one reference; the last deletes the texture (call with the entry's context current).
void release_logo(LogoEntry* entry);

// Live entries, all contexts.
size_t cached_logo_count();

// One instance's logo: which file, which shared entry, and copies of what the shader needs.
class LogoState {
 public:
  using FolderList = const std::vector<std::string>& (*)();
  static constexpr double kRecheckSeconds = 2.0;

  explicit LogoState(FolderList folders);
  ~LogoState();  // releases a held entry; the owner calls Release with the context current first
  LogoState(const LogoState&) = delete;
  LogoState& operator=(const LogoState&) = delete;

  // Once per frame on the render thread with the GL context current: `parameterText` is the Logo
  // parameter's text (cleaned here; empty: search the user folders), `now` steady-clock seconds.
  void Update(const std::string& parameterText, double now);
  // Lets go of the entry and forgets the resolved file, so the next Update resolves and loads again.
  void Release();

  GLuint texture() const { return held_ ? held_->texture : 0; }
  bool loaded() const { return loaded_; }
  float aspect() const { return aspect_; }
  int height() const { return height_; }
  const std::string& path() const { return path_; }

 private:
  FolderList folders_;
  LogoEntry* held_ = nullptr;
  bool loaded_ = false;
  float aspect_ = 1.f;
  int height_ = 1;
  std::string lastText_;
  std::string path_;
  int64_t stamp_ = -1;  // never resolved
  double nextCheck_ = 0.0;
  std::string reported_;  // the file last told to the host's log as unreadable

  // Tells the host's log, once per file, that the resolved file gave no picture.
  void ReportFailure();
};

}  // namespace brand
