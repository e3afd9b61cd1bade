/*
 * Lets instances on one GL context share the texture of a logo file. LogoState::Update resolves a
 * path and its stamp, and swaps the held entry through release_logo and acquire_logo only when one
 * of them differs. The mutex guards the list and the reference counts, while file reading,
 * decoding and texture calls run outside it. The other fields of an entry are set before it joins
 * the list and stay as they are, so a holder reads them without the lock.
 */
#include "logo_cache.h"

#include <list>
#include <mutex>

#include "logo_file.h"
#include "logo_image.h"
#include "platform/platform.h"
#include "sdk/host_log.h"
#include "sdk/scoped_bindings.h"

namespace brand {

namespace {

constexpr GLenum kLogoUnit = GL_TEXTURE13;

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::list<LogoEntry>& Cache() {  // a list: entries never move while instances point at them
  static std::list<LogoEntry> entries;
  return entries;
}

// A mipmapped RGBA8 texture of premultiplied texels (rows top to bottom), made on the logo's unit;
// unit 1 is left active, as the main pass expects.
GLuint MakeTexture(int width, int height, const uint8_t* rgba) {
  glActiveTexture(kLogoUnit);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  {
    ffglex::ScopedTextureUpload upload(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE1);
  return texture;
}

LogoEntry BuildEntry(const std::string& path, int64_t stamp) {
  LogoEntry entry;
  entry.path = path;
  entry.stamp = stamp;
  std::optional<LogoImage> image;
  // A stamp of 0 means the file's status could not be read, so opening it is skipped.
  if (stamp != 0)
    if (auto bytes = read_logo_file(path)) image = decode_logo(bytes->data(), bytes->size());
  if (image) {
    entry.texture = MakeTexture(image->width, image->height, image->rgba.data());
    entry.height = image->height;
    entry.aspect = image->aspect;
    entry.loaded = true;
  } else {
    // The placeholder gives a failed file a real texture name, so later lookups with the same path
    // and stamp find it instead of reading the file again.
    const uint8_t transparent[4] = {0, 0, 0, 0};
    entry.texture = MakeTexture(1, 1, transparent);
  }
  return entry;
}

}  // namespace

LogoEntry* acquire_logo(const std::string& path, int64_t stamp) {
  void* context = platform::current_gl_context();
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    // The context is compared by address, which a later context may reuse; glIsTexture then
    // rejects an entry whose texture name does not exist in the current one.
    for (LogoEntry& e : Cache())
      if (e.context == context && e.path == path && e.stamp == stamp && e.texture && glIsTexture(e.texture)) {
        ++e.refs;
        return &e;
      }
  }
  // Two threads that both miss each add an entry of their own; each entry keeps its own count.
  LogoEntry fresh = BuildEntry(path, stamp);
  fresh.context = context;
  fresh.refs = 1;
  std::lock_guard<std::mutex> lock(CacheMutex());
  Cache().push_back(std::move(fresh));
  return &Cache().back();
}

void release_logo(LogoEntry* entry) {
  if (!entry) return;
  // Splicing moves the list node here under the lock without copying it, so the texture is deleted
  // after the lock is released.
  std::list<LogoEntry> dropped;
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    if (--entry->refs > 0) return;
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it)
      if (&*it == entry) {
        dropped.splice(dropped.begin(), cache, it);
        break;
      }
  }
  for (LogoEntry& e : dropped) glDeleteTextures(1, &e.texture);
}

size_t cached_logo_count() {
  std::lock_guard<std::mutex> lock(CacheMutex());
  return Cache().size();
}

LogoState::LogoState(FolderList folders) : folders_(folders) {}

LogoState::~LogoState() { release_logo(held_); }

void LogoState::Update(const std::string& parameterText, double now) {
  const std::string text = clean_logo_text(parameterText);
  // Changed text passes at once, without waiting for the recheck time.
  if (text == lastText_ && held_ && now < nextCheck_) return;
  lastText_ = text;
  nextCheck_ = now + kRecheckSeconds;
  // With no text the folders are searched again at each check, so a logo added later, or one
  // earlier in the search order, is picked up.
  std::string candidate = text.empty() ? find_logo_file(folders_()) : text;
  const int64_t stamp = file_stamp(candidate);
  if (held_ && candidate == path_ && stamp == stamp_) return;
  path_ = std::move(candidate);
  stamp_ = stamp;
  // If this was the last reference the entry is gone, and held_ dangles until the next line
  // replaces it.
  release_logo(held_);
  held_ = acquire_logo(path_, stamp_);
  // Needs held_, path_ and stamp_ already updated, since it reads all three.
  ReportFailure();
  loaded_ = held_->loaded;
  aspect_ = held_->aspect;
  height_ = held_->height;
}

void LogoState::ReportFailure() {
  if (held_->loaded || path_.empty()) {
    reported_.clear();  // a file that breaks again later is told again
    return;
  }
  if (path_ == reported_) return;
  reported_ = path_;
  ffglqs::LogToHost(
      stamp_ == 0 ? ffglqs::LineWithName("Glintmask: logo file \"", path_, "\" does not exist or cannot be reached")
                  : ffglqs::LineWithName("Glintmask: logo file \"", path_,
                                         "\" cannot be read as a picture (PNG, JPEG, BMP, GIF or TGA; under 64 MiB, "
                                         "64 megapixels and 16384 pixels a side)"));
}

void LogoState::Release() {
  release_logo(held_);
  held_ = nullptr;
  loaded_ = false;
  path_.clear();
  stamp_ = -1;
  nextCheck_ = 0.0;
}

}  // namespace brand
