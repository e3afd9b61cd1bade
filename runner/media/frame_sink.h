// Where rendered frames go: PNG files written by us, or anything ffmpeg writes (video files, other
// image sequences) through an ffmpeg child process reading raw RGBA.
#pragma once
#include <string>

#include "child_process.h"
#include "images.h"
#include "media.h"

// Why `output` cannot be written (its folder is missing or not writable, or it is the input);
// empty when it can. Checked before anything is rendered.
std::string output_problem(const std::string& output, const std::string& input);

// Why the frames cannot go to `output` because it would write over a file of `input`: an output
// pattern that names one of an input sequence's files (or the input file), or one output file that is
// one of them. Empty when it cannot. Checked before anything is rendered.
std::string overwrite_problem(const std::string& output, const MediaInput& input);

// The number of the first frame file written: --start-number when given, else an input sequence's
// own first number, else 1.
long first_output_number(long start_number, const MediaInput& input);

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // One frame, premultiplied RGBA, top row first (the sink may change it). False with error().
  virtual bool write(Image& frame) = 0;
  // Completes the output after the last frame, or after an interruption. False with error().
  virtual bool finish() { return true; }
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// Straight-alpha PNG files named by frame_file_name(); with `last_only`, only the last frame rendered,
// as OUT itself (a still picture's settled look).
class PngSink : public FrameSink {
 public:
  PngSink(std::string output, long frames, bool last_only = false, long first_number = 1)
      : output_(std::move(output)), frames_(frames), last_only_(last_only), first_number_(first_number) {}
  bool write(Image& frame) override;
  bool finish() override;

 private:
  std::string output_;
  long frames_;
  bool last_only_;
  long first_number_;
  long written_ = 0;
  Image last_;  // with last_only: the latest frame, written by finish()
};

// Frames composited over black (a video has no alpha) and encoded by ffmpeg. The encoder starts
// with the first frame, so nothing is written when no frame is rendered.
class VideoSink : public FrameSink {
 public:
  explicit VideoSink(EncodeSettings settings) : settings_(std::move(settings)) {}
  // ffmpeg is on PATH and the frames can be encoded as asked; false with error().
  bool check();
  bool write(Image& frame) override;
  bool finish() override;

 private:
  // After a failure: an output that holds no frame is not left behind (nor a 0-byte file).
  void remove_unfinished();

  EncodeSettings settings_;
  long written_ = 0;  // frames the encoder accepted
  std::string ffmpeg_;
  ChildProcess encoder_;
  bool started_ = false;
};
