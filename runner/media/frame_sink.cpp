/*
 * Decides before rendering whether an output may be written, then carries finished frames to PNG
 * files or into ffmpeg's standard input. The checks return a message, empty when there is no
 * objection. The PNG sink writes frames as they come, or keeps the newest for finish(); the video
 * sink launches its encoder on the first frame, and its finish() collects the exit code. A failure
 * leaves its reason in error_, which finish() also reports when nothing is left to do.
 */
#include "frame_sink.h"

#include "host_system.h"

std::string output_problem(const std::string& output, const std::string& input) {
  const std::string folder = parent_folder(output);
  if (!path_exists(folder)) return "cannot write " + output + ": folder " + folder + " does not exist";
  if (!is_folder(folder)) return "cannot write " + output + ": " + folder + " is not a folder";
  if (!folder_writable(folder)) return "cannot write " + output + ": folder " + folder + " is not writable";
  if (!input.empty() && same_file(input, output))
    return "the output " + output + " is the input: give another output file";
  return {};
}

std::string overwrite_problem(const std::string& output, const MediaInput& input) {
  if (input.kind != MediaInput::Kind::file && input.kind != MediaInput::Kind::sequence) return {};
  const bool output_pattern = !sequence_name(output, 0).empty();
  const auto overwrites = [&](const std::string& file) {
    if (!output_pattern) return same_file(file, output);
    // sequence_number() looks at the last path component alone, so same_file() must confirm that
    // the pattern's name for n is this very file, folder included.
    const long n = sequence_number(output, file);
    return n >= 0 && same_file(sequence_name(output, n), file);
  };
  const auto problem = [&](const std::string& file) {
    return "--output " + output + " would write over the input file " + file + ": give another output name";
  };
  if (input.kind == MediaInput::Kind::file) return output_pattern && overwrites(input.name) ? problem(input.name) : "";
  for (long n = sequence_first_number(input.name, path_exists); n >= 0; ++n) {
    const std::string file = sequence_name(input.name, n);
    if (!path_exists(file)) break;
    if (overwrites(file)) return problem(file);
  }
  return {};
}

long first_output_number(long start_number, const MediaInput& input) {
  if (start_number >= 0) return start_number;
  const long first = input.kind == MediaInput::Kind::sequence ? sequence_first_number(input.name, path_exists) : -1;
  return first >= 0 ? first : 1;
}

bool PngSink::write(Image& frame) {
  if (last_only_) {
    // Swapping keeps the frame without copying pixels; the caller gets the older buffer back, with
    // stale contents.
    std::swap(last_, frame);
    return true;
  }
  unpremultiply(frame);
  const std::string file = frame_file_name(output_, int(first_number_ + written_++), int(frames_));
  if (write_png(file, frame)) return true;
  error_ = "cannot write " + file;
  return false;
}

bool PngSink::finish() {
  if (!last_only_ || last_.rgba.empty()) return error_.empty();
  unpremultiply(last_);
  if (!write_png(output_, last_)) error_ = "cannot write " + output_;
  // Emptying the kept frame makes a second finish() skip the write and just repeat the result.
  last_ = Image{};
  return error_.empty();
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
    // Set before the launch, so a failed start is not tried again on a later frame.
    started_ = true;
    if (!encoder_.start(encoder_arguments(ffmpeg_, settings_), ChildProcess::Pipe::to_child)) {
      error_ = encoder_.error();
      return false;
    }
  }
  // Premultiplied colour is the picture over black; the encoder drops the alpha.
  if (encoder_.write_all(frame.rgba.data(), frame.rgba.size())) {
    ++written_;
    return true;
  }
  // finish() comes first because it fetches ffmpeg's own reason; the general message below serves
  // only when that left error_ empty.
  finish();
  if (error_.empty()) error_ = "ffmpeg stopped reading frames for " + settings_.output;
  remove_unfinished();
  return false;
}

bool VideoSink::finish() {
  if (!started_ || !encoder_.running()) return error_.empty();
  if (encoder_.wait() != 0) {
    std::string why = encoder_.last_message();
    error_ = "ffmpeg could not write " + settings_.output + ": " +
             (why.empty() ? "it failed" : plain_names(why, settings_.output));
    remove_unfinished();
    return false;
  }
  return true;
}

void VideoSink::remove_unfinished() {
  // ffmpeg creates the file before its encoder can refuse the first frame.
  if (written_ == 0 || file_size(settings_.output) == 0) remove_file(settings_.output);
}
