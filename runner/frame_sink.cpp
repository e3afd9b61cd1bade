/*
 * Checks an output path before rendering and writes rendered frames, either as PNG files or as raw
 * pixels piped to an ffmpeg process. For video, check() has to come before write(), because it
 * finds the program that the first write() starts. finish() then waits for ffmpeg to end and turns
 * a failed exit into a message in error_.
 */
#include "frame_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

std::string output_problem(const std::string& output, const std::string& input) {
  namespace fs = std::filesystem;
  const fs::path path(output);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  struct stat st;
  if (stat(folder.c_str(), &st) != 0)
    return "cannot write " + output + ": folder " + folder.string() + " does not exist";
  if (!S_ISDIR(st.st_mode)) return "cannot write " + output + ": " + folder.string() + " is not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write " + output + ": folder " + folder.string() + " is not writable";
  if (!input.empty()) {
    std::error_code ec;
    struct stat in, out;
    // Device and inode numbers also recognise the input through a hard link, which comparing paths
    // cannot.
    const bool same_file = stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 &&
                           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
    if (same_file || fs::weakly_canonical(input, ec) == fs::weakly_canonical(output, ec))
      return "the output " + output + " is the input: give another output file";
  }
  return {};
}

bool PngSink::write(Image& frame) {
  // PNG stores straight alpha, while the frames arrive premultiplied.
  unpremultiply(frame);
  const std::string file = frame_file_name(output_, ++written_, int(frames_));
  if (write_png(file, frame)) return true;
  error_ = "cannot write " + file;
  return false;
}

bool VideoSink::check() {
  ffmpeg_ = find_program("ffmpeg");
  if (ffmpeg_.empty()) {
    error_ = ffmpeg_missing("ffmpeg");
    return false;
  }
  error_ = encoding_problem(settings_);
  return error_.empty();
}

bool VideoSink::write(Image& frame) {
  if (!started_) {
    // Set before the start is tried, so a failed start is not repeated by the next frame.
    started_ = true;
    if (!encoder_.start(encoder_arguments(ffmpeg_, settings_), ChildProcess::Pipe::to_child)) {
      error_ = encoder_.error();
      return false;
    }
  }
  // Premultiplied colour is the picture over black; the encoder drops the alpha.
  if (encoder_.write_all(frame.rgba.data(), frame.rgba.size())) return true;
  // Collects ffmpeg's own reason first; the general message below is used when there is none.
  finish();
  if (error_.empty()) error_ = "ffmpeg stopped reading frames for " + settings_.output;
  return false;
}

bool VideoSink::finish() {
  // With no encoder running there is nothing to wait for, so a repeated call returns the earlier
  // outcome.
  if (!started_ || !encoder_.running()) return error_.empty();
  if (encoder_.wait() != 0) {
    std::string why = encoder_.last_message();
    error_ = "ffmpeg could not write " + settings_.output + ": " +
             (why.empty() ? "it failed" : plain_names(why, settings_.output));
    return false;
  }
  return true;
}
