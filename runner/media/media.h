// Video files, image sequences and cameras as ffmpeg sees them: what ffprobe says about an input,
// and the argument vectors of the ffmpeg processes that decode frames to raw RGBA for us and encode
// our raw RGBA frames. Pure functions: nothing here starts a process.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct Rational {
  long num = 0, den = 1;
  double value() const { return den ? double(num) / double(den) : 0; }
  bool valid() const { return num > 0 && den > 0; }
  std::string text() const { return std::to_string(num) + "/" + std::to_string(den); }
};

// "30000/1001", "25" or a decimal such as "29.97" (kept to a thousandth); false for anything not
// positive and finite.
bool parse_rate(std::string_view text, Rational& out);

// Seconds as "12.5", "1:30" or "01:02:03.5"; false for a negative or malformed time.
bool parse_seconds(std::string_view text, double& out);

// How a video's YUV pictures map to RGB, in ffmpeg's names: the matrix (colour space), the range of
// the values, and the primaries and transfer a player is told. Empty where the input does not say.
struct Colour {
  std::string matrix, range, primaries, transfer;
  bool operator==(const Colour&) const = default;
};

struct MediaInfo {
  bool has_video = false, has_audio = false;
  int width = 0, height = 0;  // as decoded, after the rotation ffmpeg applies
  Rational rate;              // the video stream's frame rate
  long frames = -1;           // frames the container declares; -1 when it does not say
  double duration = -1;       // seconds; -1 when unknown
  double video_duration = -1;  // the video stream's own, when the container gives it; -1 when not
  std::vector<std::string> audio_codecs;  // ffmpeg's names of the audio streams' codecs, in order
  int video_streams = 0;                  // how many video streams the input has
  int video_stream = -1;                  // which of them the numbers above describe (ffmpeg's 0:v:N)
  Colour colour;                          // as the stream is tagged
  std::string pixel_format;               // of the stream ("yuvj420p" implies full range)
};

// The colour a video is converted with, both ways: what the input is tagged with, and where it says
// nothing the convention players follow (BT.709 from 720 lines up, BT.601 below; limited range unless
// a JPEG pixel format says full); `matrix` and `range` (ffmpeg's names, or empty) override both.
// For a picture or pattern input (no MediaInfo) the convention for the output's `height`.
Colour resolved_colour(const MediaInfo* input, int height, const std::string& matrix, const std::string& range);

// Reads ffprobe's default output of probe_arguments(): the video stream ffmpeg would pick (the
// largest picture, video before cover art, the first of equals), or the `wanted_stream`-th (from 0),
// and every audio stream.
MediaInfo parse_probe(std::string_view text, int wanted_stream = -1);

// Image sequences, named by a pattern with one %d or %0Nd (and %% for a percent sign), as ffmpeg's
// image2 reader and writer name them.
// The name of frame `number` (empty for a pattern without a frame number).
std::string sequence_name(const std::string& pattern, long number);
// The frame number for which `pattern` gives `name`, matched on the last path component alone; -1
// when it gives no such name.
long sequence_number(const std::string& pattern, const std::string& name);
// The first number of an input sequence as ffmpeg finds it: the first of 0 to 4 whose file exists.
// -1 when none does.
template <typename Exists>
long sequence_first_number(const std::string& pattern, Exists exists) {
  for (long n = 0; n <= 4; ++n)
    if (exists(sequence_name(pattern, n))) return n;
  return -1;
}

// What an --input name is to ffmpeg.
struct MediaInput {
  enum class Kind { file, sequence, camera, url };
  std::string name;
  Kind kind = Kind::file;
};
// A name with a printf number (frame_%05d.png) is an image sequence, /dev/video* a camera, a name
// with "://" a URL; anything else is a file.
MediaInput classify_input(const std::string& name);

// The message for a missing ffmpeg or ffprobe.
std::string ffmpeg_missing(const std::string& program);

// True when the output is written by ffmpeg rather than as PNG files of our own.
bool is_video_output(const std::string& output);
// True for an input picture read by our own decoder (PNG, JPEG, BMP, TGA).
bool is_still_picture(const std::string& input);

// ffprobe's arguments for an input (sequence_rate: the frame rate given to an image sequence).
std::vector<std::string> probe_arguments(const std::string& ffprobe, const MediaInput& in, Rational sequence_rate);

// The stretch of the input that is rendered.
struct Segment {
  double start = 0;      // seconds from the input's start
  double duration = -1;  // seconds; -1 = to the end
  long frames = -1;      // at most this many frames; -1 = all
};

// Frames a segment of the input should yield at `rate`, from what the probe found: the stream's own
// frame count when the whole input is decoded at its own rate (`own_rate`), else the stream's (or
// the container's) duration times the rate; -1 when unknown.
long expected_frames(const MediaInfo& info, Rational rate, bool own_rate, const Segment& segment);

// Whether `served` frames of `announced` (-1 or 0: unknown) mean that the input ended early: more than
// a frame and more than 1 % short. Up to that is rounding of durations and rates, not damage.
bool ended_early(long served, long announced);

// ffmpeg decoding the `video_stream`-th video stream (0:v:N) at a constant `rate` to raw RGBA on its
// standard output.
std::vector<std::string> decoder_arguments(const std::string& ffmpeg, const MediaInput& in, Rational sequence_rate,
                                           Rational rate, const Segment& segment, int video_stream = 0,
                                           const Colour& colour = {});

struct EncodeSettings {
  std::string output;
  int width = 0, height = 0;
  Rational rate;
  std::string codec;                  // --codec; empty = by the container
  int crf = -1;                       // --crf; -1 = the default for the codec
  std::vector<std::string> extra;     // encoder arguments given after "--"
  const MediaInput* audio = nullptr;  // input whose audio is copied (same segment); null = none
  Segment segment;
  long first_number = 1;              // of the first file, when the output is an image sequence
  std::vector<std::string> audio_codecs;  // the input's (MediaInfo::audio_codecs)
  Colour colour;                          // resolved_colour(): converted to and tagged (video outputs)
};

// The encoder the input's audio needs to go into the output's container: empty when every audio
// codec fits there and is copied unchanged (or when the encoder arguments choose an audio codec);
// "aac" for MP4 and MOV, "libopus" for WebM otherwise.
std::string audio_encoder(const EncodeSettings& s);
// ffmpeg's short name of an audio encoder for messages ("AAC", "Opus").
std::string audio_encoder_name(const std::string& encoder);

// The video codec ffmpeg is told to use: --codec, else H.264 (libx264) for MP4, MOV, M4V and MKV,
// else none (the container's default). Empty as well when the extra arguments name a codec.
std::string chosen_codec(const EncodeSettings& s);
// The pixel format forced on the encoder: 4:2:0 for H.264 and H.265, which players expect (from
// RGBA, ffmpeg would pick 4:4:4); empty when the extra arguments choose one or for other codecs.
std::string chosen_pixel_format(const EncodeSettings& s);
// Why the frames cannot be encoded as asked (odd sizes in 4:2:0); empty when they can.
std::string encoding_problem(const EncodeSettings& s);

// ffmpeg reading raw premultiplied RGBA frames from its standard input and writing the output
// without alpha (the picture over black). Copied audio ends with the video (-shortest), so a render
// stopped early has no sound running on past its pictures. MP4 and MOV are written fragmented (a
// fragment a second): the frames written so far stay playable even when every process is killed.
std::vector<std::string> encoder_arguments(const std::string& ffmpeg, const EncodeSettings& s);

// ffmpeg's message with the file URLs we gave it ("file:clip.mp4") shown as the names the user gave,
// and without the "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55e4767a8940] " that names its internal context.
std::string plain_names(std::string message, const std::string& name);
