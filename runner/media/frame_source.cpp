/*
 * Supplies the frames of a render, either from one picture repeated or redrawn, or as raw RGBA
 * read from an ffmpeg child. For video, open() must succeed first: it probes the input, fixes
 * size, rate, expected count and colour from the report, and starts the decoder with them. next()
 * then cuts the decoder's output into frames of width x height x 4 bytes and sorts a short read
 * into interruption, failure or normal end. served_ counts the frames delivered and is compared
 * with total_ at the end.
 */
#include "frame_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>

StillSource::StillSource(Image picture, Rational rate, long frames, std::string moving_pattern)
    : picture_(std::move(picture)), moving_pattern_(std::move(moving_pattern)) {
  // Read from the member, since the parameter has already been moved from.
  width_ = picture_.width;
  height_ = picture_.height;
  rate_ = rate;
  total_ = frames;
  exact_total_ = true;
}

FrameSource::Next StillSource::next(Image& frame) {
  if (served_ >= total_) return Next::end;
  // Uses served_ before it is incremented, so the first frame shows the pattern at frame 0.
  if (!moving_pattern_.empty()) make_pattern(moving_pattern_, width_, height_, picture_, int(served_));
  ++served_;
  frame = picture_;
  return Next::frame;
}

namespace {

std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}

}  // namespace

bool VideoSource::open(const MediaInput& input, Rational rate, const Segment& segment, int video_stream,
                       const Colour& colour_override, std::string& error) {
  name_ = input.name;
  segment_ = segment;
  if (input.kind == MediaInput::Kind::file) {
    struct stat st;
    if (stat(input.name.c_str(), &st) != 0)
      return (error = "cannot read " + input.name + ": " + std::strerror(errno)), false;
    if (!S_ISREG(st.st_mode)) return (error = "cannot read " + input.name + ": not a file"), false;
  }
  const std::string ffprobe = find_program("ffprobe"), ffmpeg = find_program("ffmpeg");
  if (ffprobe.empty()) return (error = ffmpeg_missing("ffprobe")), false;
  if (ffmpeg.empty()) return (error = ffmpeg_missing("ffmpeg")), false;

  const Rational sequence_rate = rate.valid() ? rate : Rational{30, 1};
  ChildProcess probe;
  if (!probe.start(probe_arguments(ffprobe, input, sequence_rate), ChildProcess::Pipe::from_child))
    return (error = probe.error()), false;
  // Read to the end before waiting: a child blocked on a full pipe would never exit.
  const std::string report = probe.read_all();
  if (probe.wait() != 0) {
    std::string why = probe.last_message();
    return (error = "cannot read video " + input.name + ": " +
                    (why.empty() ? "ffprobe failed" : plain_names(why, input.name))),
           false;
  }
  const MediaInfo info = parse_probe(report, video_stream);
  // With 2 streams, 2 is refused as "takes 0 to 1". An input without video streams falls through
  // to the plainer message below.
  if (video_stream >= info.video_streams && info.video_streams > 0)
    return (error = input.name + " has " + std::to_string(info.video_streams) + " video stream" +
                    (info.video_streams == 1 ? "" : "s") + ": --video-stream takes 0 to " +
                    std::to_string(info.video_streams - 1)),
           false;
  if (!info.has_video) return (error = input.name + " has no video stream"), false;
  if (info.video_streams > 1)
    label_ = "video stream " + std::to_string(info.video_stream) + " of " + std::to_string(info.video_streams) + ", " +
             std::to_string(info.width) + "x" + std::to_string(info.height);

  width_ = info.width;
  height_ = info.height;
  rate_ = rate.valid() ? rate : info.rate.valid() ? info.rate : Rational{30, 1};
  // The third argument says whether the input keeps its own rate; a forced rate makes the
  // container's frame count useless.
  total_ = expected_frames(info, rate_, !rate.valid(), segment);
  has_audio_ = info.has_audio;
  audio_codecs_ = info.audio_codecs;
  colour_ = resolved_colour(&info, info.height, colour_override.matrix, colour_override.range);
  if (!decoder_.start(decoder_arguments(ffmpeg, input, sequence_rate, rate_, segment, info.video_stream, colour_),
                      ChildProcess::Pipe::from_child))
    return (error = decoder_.error()), false;
  return true;
}

FrameSource::Next VideoSource::next(Image& frame) {
  const size_t size = size_t(width_) * height_ * 4;
  frame.width = width_;
  frame.height = height_;
  frame.rgba.resize(size);
  bool interrupted = false;
  size_t got = decoder_.read_exact(frame.rgba.data(), size, interrupted);
  if (got == size) {
    ++served_;
    return Next::frame;
  }
  // Tested before wait(), which would block on a decoder that is still running.
  if (interrupted) return Next::interrupted;
  if (decoder_.wait() != 0) {
    std::string why = decoder_.last_message();
    error_ = "cannot decode " + name_ + ": " + (why.empty() ? "ffmpeg failed" : plain_names(why, name_));
    return Next::failed;
  }
  // A clean exit without a single frame still counts as a failure, for example when the start lies
  // past the input's end.
  if (served_ == 0) {
    error_ =
        name_ + " has no video frames" + (segment_.start > 0 ? " from " + seconds_text(segment_.start) + " s on" : "");
    return Next::failed;
  }
  // A damaged or truncated input decodes "successfully" with errors on the way and fewer frames than
  // announced.
  decoder_messages_ = plain_names(decoder_.last_message(), name_);
  // The :: is needed because the member function of the same name hides the free one.
  ended_early_ = ::ended_early(served_, total_);
  return Next::end;
}

void VideoSource::stop() { decoder_.terminate(); }
