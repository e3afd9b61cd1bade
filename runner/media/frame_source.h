// Where the frames of a render come from: a picture or test pattern repeated, or video decoded by
// an ffmpeg child process (files, image sequences, cameras and URLs alike).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "images.h"
#include "media.h"

class FrameSource {
 public:
  enum class Next { frame, end, interrupted, failed };

  virtual ~FrameSource() = default;
  // The next frame as straight-alpha RGBA, top row first. `failed` leaves a reason in error().
  virtual Next next(Image& frame) = 0;
  // Stops early (Ctrl-C, a failing frame): no more frames are produced.
  virtual void stop() {}
  // Safe from another thread while next() runs: a next() waiting for input returns soon (its
  // frames are of no use after this); stop() still follows.
  virtual void interrupt() {}

  int width() const { return width_; }
  int height() const { return height_; }
  Rational rate() const { return rate_; }
  long total() const { return total_; }  // frames expected; -1 when unknown (a camera)
  // True when total() is known in advance, not estimated from what a container says.
  bool exact_total() const { return exact_total_; }
  virtual bool has_audio() const { return false; }
  // ffmpeg's names of the audio streams' codecs.
  virtual std::vector<std::string> audio_codecs() const { return {}; }
  // What is rendered, when the input has a choice ("video stream 1 of 2, 1920x1080"); else empty.
  virtual std::string label() const { return {}; }
  const std::string& error() const { return error_; }
  // After the end: the input gave clearly fewer frames than it announced (truncated, damaged).
  bool ended_early() const { return ended_early_; }
  // After the end: the last error the decoder reported on the way, empty when there was none.
  const std::string& decoder_messages() const { return decoder_messages_; }
  long served() const { return served_; }

 protected:
  int width_ = 0, height_ = 0;
  Rational rate_{30, 1};
  long total_ = -1;
  bool exact_total_ = false;
  long served_ = 0;
  bool ended_early_ = false;
  std::string error_, decoder_messages_;
};

// One picture shown for `frames` frames; with a moving pattern's name, that pattern as it is at each frame.
class StillSource : public FrameSource {
 public:
  StillSource(Image picture, Rational rate, long frames, std::string moving_pattern = {});
  Next next(Image& frame) override;

 private:
  Image picture_;
  std::string moving_pattern_;
};

// Frames decoded by ffmpeg at a constant rate, read as raw RGBA from its standard output.
class VideoSource : public FrameSource {
 public:
  // Probes the input with ffprobe and starts the decoder. `rate`: a forced rate (also the rate of
  // an image sequence), or invalid for the input's own. False with a one-line reason in error.
  // `video_stream`: which of the input's video streams (from 0); -1: the one ffmpeg would pick.
  // `colour_override`: a matrix and range (ffmpeg's names) that replace the input's tags, or empty.
  bool open(const MediaInput& input, Rational rate, const Segment& segment, int video_stream,
            const Colour& colour_override, std::string& error);
  const Colour& colour() const { return colour_; }
  Next next(Image& frame) override;
  void stop() override;
  void interrupt() override { decoder_.interrupt(); }
  bool has_audio() const override { return has_audio_; }
  std::vector<std::string> audio_codecs() const override { return audio_codecs_; }
  std::string label() const override { return label_; }

 private:
  ChildProcess decoder_;
  std::string name_;
  Segment segment_;
  bool has_audio_ = false;
  std::vector<std::string> audio_codecs_;
  std::string label_;
  Colour colour_;
};
