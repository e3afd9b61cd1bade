/*
 * Turns names, rates, time ranges and ffprobe's report into ffmpeg command lines, without starting
 * a program itself. The kind found by classify_input() settles the demuxer options and whether a
 * name gets the "file:" prefix. parse_probe() condenses the report into a MediaInfo, from which
 * expected_frames() and resolved_colour() derive the frame count and the colour tags.
 * decoder_arguments() uses that colour on the way to RGBA and encoder_arguments() on the way back,
 * so the two agree only when given the same one. Unset choices are empty strings or negative
 * numbers, and certain options in extra hold back the matching defaults.
 */
#include "media.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string lower_extension(const std::string& name) {
  size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "a.b/clip" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot + 1);
  // The cast matters for bytes above 127: tolower() is undefined for negative values other than
  // EOF.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool has_frame_number(const std::string& name) {
  // Continuing two characters on skips "%%" as a pair, so "100%%d" holds no frame number.
  for (size_t i = name.find('%'); i != std::string::npos; i = name.find('%', i + 2)) {
    size_t j = i + 1;
    while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
    if (j < name.size() && name[j] == 'd') return true;
  }
  return false;
}

// ffmpeg reads a name as a protocol URL ("a:b.mp4", "concat:...") or an option ("-x.mp4") unless
// it is told it is a plain file.
std::string file_url(const std::string& name) { return "file:" + name; }

std::string input_url(const MediaInput& in) {
  // Cameras and URLs keep their names as they are; with the prefix ffmpeg would take a URL for a
  // local file name.
  return in.kind == MediaInput::Kind::file || in.kind == MediaInput::Kind::sequence ? file_url(in.name) : in.name;
}

// Demuxer options that go before "-i".
void add_input_options(std::vector<std::string>& args, const MediaInput& in, Rational sequence_rate) {
  if (in.kind == MediaInput::Kind::sequence)
    args.insert(args.end(), {"-f", "image2", "-framerate", sequence_rate.text()});
  if (in.kind == MediaInput::Kind::camera) args.insert(args.end(), {"-f", "v4l2"});
}

std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", s);
  return buf;
}

// Seconds of input the segment covers, -1 when it runs to the end.
double segment_seconds(const Segment& segment, Rational rate) {
  double d = segment.duration;
  if (segment.frames >= 0 && rate.valid()) {
    double by_frames = double(segment.frames) / rate.value();
    // The shorter limit wins: 90 frames at 30 per second with a duration of 5 s gives 3 s. A
    // negative duration sets no limit.
    d = d < 0 ? by_frames : std::min(d, by_frames);
  }
  return d;
}

void add_segment(std::vector<std::string>& args, const Segment& segment, Rational rate) {
  // ffmpeg applies -ss and -t to the next input named, so callers must add these directly before
  // that input's "-i".
  if (segment.start > 0) args.insert(args.end(), {"-ss", seconds_text(segment.start)});
  double d = segment_seconds(segment, rate);
  if (d >= 0) args.insert(args.end(), {"-t", seconds_text(d)});
}

// Compares whole arguments, so "-c:v" is found but a longer form such as "-c:v:0" is not.
bool names_any(const std::vector<std::string>& extra, std::initializer_list<const char*> options) {
  for (const std::string& a : extra)
    for (const char* o : options)
      if (a == o) return true;
  return false;
}

// The scale filter's name of a colour space (ffprobe's and the encoder's name).
std::string scale_matrix(const std::string& colour_space) {
  if (colour_space == "bt2020nc" || colour_space == "bt2020c") return "bt2020";
  if (colour_space == "bt470bg") return "bt470";
  return colour_space;  // bt709, smpte170m, smpte240m, fcc
}

std::vector<std::string> quiet_ffmpeg(const std::string& program) {
  // -nostdin keeps ffmpeg from taking standard input for keyboard commands, which matters when
  // frames arrive there. The error level keeps standard error down to the lines from which a
  // failure message is picked.
  return {program, "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error"};
}

}  // namespace

bool parse_rate(std::string_view text, Rational& out) {
  std::string s(text);
  size_t slash = s.find('/');
  char* end = nullptr;
  if (slash != std::string::npos) {
    long n = std::strtol(s.c_str(), &end, 10);
    // The numerator must end exactly at the slash, so "30x/1" is refused.
    if (end != s.c_str() + slash) return false;
    long d = std::strtol(s.c_str() + slash + 1, &end, 10);
    // ffprobe writes "0/0" for an unknown rate; it is refused here and out stays as it was.
    if (*end || end == s.c_str() + slash + 1 || n <= 0 || d <= 0) return false;
    out = {n, d};
    return true;
  }
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !std::isfinite(v) || v <= 0 || v > 1e6) return false;
  // Decimal rates are kept to thousandths: 29.97 becomes 29970/1000 and 25 becomes 25/1. A rate
  // such as 0.0004 rounds to 0 and is refused.
  long thousandths = std::lround(v * 1000);
  if (thousandths <= 0) return false;
  out = thousandths % 1000 == 0 ? Rational{thousandths / 1000, 1} : Rational{thousandths, 1000};
  return true;
}

bool parse_seconds(std::string_view text, double& out) {
  std::string s(text);
  if (s.empty()) return false;
  double total = 0;
  size_t begin = 0;
  for (int part = 0;; ++part) {
    size_t colon = s.find(':', begin);
    std::string piece = s.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin);
    char* end = nullptr;
    double v = std::strtod(piece.c_str(), &end);
    // The sign is tested as a character because "-0" is not below zero and strtod() also accepts a
    // plus.
    if (piece.empty() || *end || !std::isfinite(v) || v < 0 || piece[0] == '-' || piece[0] == '+') return false;
    // Each further field makes the earlier ones worth 60 times more: "1:02:03.5" runs through 1
    // and 62 to 3723.5.
    total = total * 60 + v;
    if (colon == std::string::npos) break;
    // A colon after the third field would begin a fourth, and there is no unit above hours.
    if (part == 2) return false;
    begin = colon + 1;
  }
  out = total;
  return true;
}

MediaInfo parse_probe(std::string_view text, int wanted_stream) {
  MediaInfo info;
  std::string section, type, codec, pixel_format;
  int width = 0, height = 0, rotation = 0;
  bool cover = false;  // an attached picture (cover art), not video
  Colour colour;
  Rational r_rate, avg_rate;
  long frames = -1;
  double stream_duration = -1;
  long chosen_area = -1;
  bool chosen_cover = true;
  // Runs at each closing stream tag and copies the collected values into info only if this stream
  // beats the one chosen so far.
  auto finish_stream = [&] {
    if (type == "audio") {
      info.has_audio = true;
      info.audio_codecs.push_back(codec);
    }
    if (type != "video") return;
    // Counts every video stream, cover art and those without a size included, so that the number
    // matches N in ffmpeg's "0:v:N", which decoder_arguments() uses.
    const int ordinal = info.video_streams++;
    if (width <= 0 || height <= 0) return;
    // As ffmpeg picks a video stream: the largest picture, video before cover art, the first of equals;
    // or the one asked for.
    const long area = long(width) * height;
    // chosen_cover starts as true and chosen_area as -1, so the first stream with a size is taken,
    // even cover art. A 3000x3000 cover is then replaced by a 1280x720 video, and no later cover
    // can win it back. The strict comparison keeps the first of equal sizes.
    const bool better = wanted_stream >= 0 ? ordinal == wanted_stream
                                           : (chosen_cover && !cover) || (chosen_cover == cover && area > chosen_area);
    if (!better) return;
    chosen_area = area;
    chosen_cover = cover;
    info.has_video = true;
    info.video_stream = ordinal;
    // ffmpeg turns the picture upright while decoding, so for 90, -90 or 270 degrees the frames
    // arrive with width and height exchanged; 180 leaves the size alone.
    bool turned = std::abs(rotation) % 180 == 90;
    info.width = turned ? height : width;
    info.height = turned ? width : height;
    // The container's average rate for constant-rate video; the stream's base rate otherwise.
    info.rate = avg_rate.valid() ? avg_rate : r_rate;
    info.frames = frames;
    info.video_duration = stream_duration;
    // "unknown" and the like are no tag.
    const auto tag = [](const std::string& v) { return v == "unknown" || v == "unspecified" || v == "reserved" ? "" : v; };
    info.colour = {tag(colour.matrix), tag(colour.range), tag(colour.primaries), tag(colour.transfer)};
    info.pixel_format = pixel_format;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line(text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos));
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[STREAM]") {
      // Every per-stream value is reset here, or a stream that lacks a key would inherit it from
      // the stream before.
      section = "stream";
      type.clear();
      codec.clear();
      cover = false;
      colour = {};
      pixel_format.clear();
      width = height = rotation = 0;
      r_rate = avg_rate = {};
      frames = -1;
      stream_duration = -1;
    } else if (line == "[/STREAM]") {
      finish_stream();
      section.clear();
    } else if (line == "[FORMAT]") {
      section = "format";
    } else if (line == "[/FORMAT]") {
      section.clear();
    } else {
      size_t eq = line.find('=');
      // Other bracketed lines, such as those around side data, hold no '=' and leave the section
      // unchanged, so a rotation inside them still belongs to its stream.
      if (eq == std::string::npos) continue;
      std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      // Streams and the container both report a duration, and the section decides which one is
      // set. "N/A" does not parse, so the value stays negative.
      if (key == "duration" && !section.empty()) {
        char* end = nullptr;
        double d = std::strtod(value.c_str(), &end);
        if (end != value.c_str() && !*end && std::isfinite(d) && d >= 0)
          (section == "format" ? info.duration : stream_duration) = d;
      } else if (section == "stream") {
        if (key == "codec_type") type = value;
        if (key == "codec_name") codec = value;
        if (key == "DISPOSITION:attached_pic") cover = value == "1";
        if (key == "color_space") colour.matrix = value;
        if (key == "color_range") colour.range = value;
        if (key == "color_primaries") colour.primaries = value;
        if (key == "color_transfer") colour.transfer = value;
        if (key == "pix_fmt") pixel_format = value;
        if (key == "width") width = std::atoi(value.c_str());
        if (key == "height") height = std::atoi(value.c_str());
        if (key == "rotation") rotation = std::atoi(value.c_str());
        if (key == "r_frame_rate") parse_rate(value, r_rate);
        if (key == "avg_frame_rate") parse_rate(value, avg_rate);
        if (key == "nb_frames")
          frames = std::isdigit(static_cast<unsigned char>(value[0])) ? std::atol(value.c_str()) : -1;
      }
    }
  }
  return info;
}

long expected_frames(const MediaInfo& info, Rational rate, bool own_rate, const Segment& segment) {
  long n = -1;
  // The video stream's own duration is preferred because the container's can be longer, for
  // example when the audio outlasts the picture.
  const double duration = info.video_duration > 0 ? info.video_duration : info.duration;
  // The container's count holds only for the whole input at its own rate; a start, a duration or a
  // forced rate calls for the calculation below.
  if (own_rate && segment.start <= 0 && segment.duration < 0 && info.frames > 0) {
    n = info.frames;
  } else if (duration > 0) {
    double seconds = duration - segment.start;
    if (segment.duration >= 0) seconds = std::min(seconds, segment.duration);
    // A 4 s clip started at 1 s gives 3 * 30 = 90 frames at 30 per second. The small subtraction
    // stops a product slightly above 90 from becoming 91, and a start past the end gives 0.
    n = long(std::ceil(std::max(0.0, seconds) * rate.value() - 1e-6));
  }
  // The frame limit caps a known count and stands in for an unknown one, such as a camera's.
  if (segment.frames >= 0) n = n < 0 ? segment.frames : std::min(n, segment.frames);
  return n;
}

bool ended_early(long served, long announced) {
  // Allows a shortfall of one percent, but at least one frame: 1000 announced frames need fewer
  // than 990 served, 50 need fewer than 49. An unknown count never reports an early end.
  return announced > 0 && served < announced - std::max(1L, announced / 100);
}

namespace {

// A sequence pattern taken apart: the text before and after its frame number, and the number's width
// (zero-padded when width > 0).
struct SequencePattern {
  std::string before, after;
  int width = 0;
  bool valid = false;
};

SequencePattern split_pattern(const std::string& pattern) {
  SequencePattern p;
  // Literal text goes to the part this points at, which changes from before to after once the
  // number is found.
  std::string* part = &p.before;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      *part += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    const bool zeros = j < pattern.size() && pattern[j] == '0';
    while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) ++j;
    // A second number or any conversion other than d makes the whole pattern invalid, and the
    // empty result drops what was gathered.
    if (j >= pattern.size() || pattern[j] != 'd' || p.valid) return {};
    // "%04d" gives width 4 and "%d" gives 0, which means no padding.
    p.width = zeros ? std::atoi(pattern.substr(i + 1, j - i - 1).c_str()) : 0;
    p.valid = true;
    part = &p.after;
    i = j;
  }
  return p;
}

std::string last_component(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string sequence_name(const std::string& pattern, long number) {
  const SequencePattern p = split_pattern(pattern);
  if (!p.valid) return {};
  std::string digits = std::to_string(number);
  // With "%04d", 7 becomes "0007" while 12345 keeps its five digits; the width is a minimum.
  if (number >= 0 && int(digits.size()) < p.width) digits.insert(0, size_t(p.width) - digits.size(), '0');
  return p.before + digits + p.after;
}

long sequence_number(const std::string& pattern, const std::string& name) {
  // Folders are left out of the comparison, so a caller that cares about them must check the file
  // itself.
  const SequencePattern p = split_pattern(last_component(pattern));
  const std::string leaf = last_component(name);
  // The length test comes first: it demands at least one character for the number and keeps the
  // subtraction in the suffix comparison from wrapping below zero.
  if (!p.valid || leaf.size() <= p.before.size() + p.after.size() || leaf.compare(0, p.before.size(), p.before) != 0 ||
      leaf.compare(leaf.size() - p.after.size(), p.after.size(), p.after) != 0)
    return -1;
  const std::string digits = leaf.substr(p.before.size(), leaf.size() - p.before.size() - p.after.size());
  // Nine digits stay below the limit of a 32-bit long, so the conversion at the end cannot
  // overflow.
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  // Only the names the pattern writes: at least its width, and no leading zero beyond it.
  if (int(digits.size()) < p.width) return -1;
  // With "%04d", "0007" is 7 and "12345" is accepted, but "00007" is not. With "%d", "0" is
  // accepted and "07" is not.
  if (digits.size() > 1 && digits[0] == '0' && int(digits.size()) > std::max(p.width, 1)) return -1;
  return std::atol(digits.c_str());
}

MediaInput classify_input(const std::string& name) {
  MediaInput in;
  in.name = name;
  // The order matters: a URL may contain an escape such as "%20" followed by a d, which would pass
  // for a frame number if patterns were tested first.
  if (name.rfind("/dev/video", 0) == 0)
    in.kind = MediaInput::Kind::camera;
  else if (name.find("://") != std::string::npos)
    in.kind = MediaInput::Kind::url;
  else if (has_frame_number(name))
    in.kind = MediaInput::Kind::sequence;
  return in;
}

std::string ffmpeg_missing(const std::string& program) {
  return "cannot find " + program + " on PATH: video input and output need ffmpeg (Debian package \"ffmpeg\")";
}

// Everything but PNG goes through ffmpeg, including a name without an extension.
bool is_video_output(const std::string& output) { return lower_extension(output) != "png"; }

bool is_still_picture(const std::string& input) {
  // Numbered names come first, because a pattern ending in ".png" is a sequence and not one
  // picture.
  if (has_frame_number(input)) return false;
  const std::string ext = lower_extension(input);
  return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp" || ext == "tga";
}

std::vector<std::string> probe_arguments(const std::string& ffprobe, const MediaInput& in, Rational sequence_rate) {
  std::vector<std::string> args = {ffprobe, "-hide_banner", "-loglevel", "error"};
  // The decoder gets these same input options, so the probe opens the input the way it will later
  // be decoded.
  add_input_options(args, in, sequence_rate);
  args.insert(args.end(), {"-show_entries",
                           "stream=codec_type,codec_name,width,height,r_frame_rate,avg_frame_rate,nb_frames,duration,pix_fmt,"
                           "color_space,color_range,color_primaries,color_transfer:"
                           "stream_disposition=attached_pic:stream_side_data=rotation:format=duration",
                           "-of", "default", input_url(in)});
  return args;
}

std::vector<std::string> decoder_arguments(const std::string& ffmpeg, const MediaInput& in, Rational sequence_rate,
                                           Rational rate, const Segment& segment, int video_stream,
                                           const Colour& colour) {
  std::vector<std::string> args = quiet_ffmpeg(ffmpeg);
  add_input_options(args, in, sequence_rate);
  // Placed before "-i", the start seeks in the input instead of decoding and discarding everything
  // up to it.
  add_segment(args, segment, rate);
  // Frames at `rate` by their timestamps, each showing the input's frame of its time (duplicated or
  // dropped), for variable-rate input too: the fps filter ends with the input's last frame, where
  // -fps_mode cfr -r adds frames past it when the rate changes (82 frames of a 4 s clip at 20 fps).
  std::string filters = "fps=" + rate.text();
  // The range must be filled whenever the matrix is, as resolved_colour() ensures; otherwise the
  // filter would end in an option without a value.
  if (!colour.matrix.empty())
    filters += ",scale=in_color_matrix=" + scale_matrix(colour.matrix) + ":in_range=" + colour.range;
  // The stream number counts video streams only, and -1 falls back to the first. Passthrough
  // leaves the timing to the fps filter, so frames are not duplicated or dropped a second time.
  args.insert(args.end(), {"-i", input_url(in), "-map", "0:v:" + std::to_string(std::max(video_stream, 0)), "-vf",
                           filters, "-fps_mode", "passthrough"});
  // The time limit before the input is a rounded number of seconds; this one caps the output at
  // the exact frame count.
  if (segment.frames >= 0) args.insert(args.end(), {"-frames:v", std::to_string(segment.frames)});
  args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"});
  return args;
}

std::string chosen_codec(const EncodeSettings& s) {
  if (!s.codec.empty()) return s.codec;
  // An empty result here means that no codec option of ours is added, so the one in extra stands
  // alone.
  if (names_any(s.extra, {"-c:v", "-codec:v", "-vcodec", "-c", "-codec"})) return {};
  const std::string ext = lower_extension(s.output);
  return ext == "mp4" || ext == "mov" || ext == "m4v" || ext == "mkv" ? "libx264" : std::string();
}

std::string chosen_pixel_format(const EncodeSettings& s) {
  if (names_any(s.extra, {"-pix_fmt"})) return {};
  const std::string codec = chosen_codec(s);
  // The frames arrive as RGB, for which ffmpeg would otherwise tend towards 4:4:4, a format many
  // players cannot show.
  return codec == "libx264" || codec == "libx265" ? "yuv420p" : std::string();
}

std::string encoding_problem(const EncodeSettings& s) {
  // 4:2:0 stores one colour sample for each 2x2 block of pixels, so an odd width or height does
  // not divide.
  if (chosen_pixel_format(s) != "yuv420p" || (s.width % 2 == 0 && s.height % 2 == 0)) return {};
  const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
  // Clearing the lowest bit rounds down, 853x480 to 852x480; a side of 1 would become 0 and is
  // raised to 2.
  const std::string even =
      std::to_string(s.width & ~1 ? s.width & ~1 : 2) + "x" + std::to_string(s.height & ~1 ? s.height & ~1 : 2);
  return "a " + size + " picture cannot be encoded by " + chosen_codec(s) +
         " in 4:2:0 (yuv420p), which needs even sizes: give --size " + even +
         ", or another pixel format after -- (-- -pix_fmt yuv444p)";
}

Colour resolved_colour(const MediaInfo* input, int height, const std::string& matrix, const std::string& range) {
  static const char* const known[] = {"bt709", "smpte170m", "bt470bg", "bt2020nc", "bt2020c", "smpte240m", "fcc"};
  // The input's own height decides, not the rendered one, so scaling a video does not change the
  // guess about its colours.
  const int lines = input && input->height > 0 ? input->height : height;
  const bool hd = lines >= 720;
  Colour c;
  // The input's tags are taken together only when its matrix is one of the known names. An absent
  // or other matrix leads to the guesses below, where primaries and transfer tags are still kept
  // if present.
  if (input && std::find(std::begin(known), std::end(known), input->colour.matrix) != std::end(known)) {
    c = input->colour;
  } else if (input && input->pixel_format.rfind("yuvj", 0) == 0) {
    c = {"smpte170m", "pc", "smpte170m", "smpte170m"};  // JPEG's own: BT.601, full range
  } else {
    c.matrix = hd ? "bt709" : "smpte170m";
    c.primaries = input && !input->colour.primaries.empty() ? input->colour.primaries : hd ? "bt709" : "smpte170m";
    c.transfer = input && !input->colour.transfer.empty() ? input->colour.transfer : hd ? "bt709" : "smpte170m";
  }
  // Runs after all three branches, since an input with a known matrix can still lack a range.
  if (c.range != "tv" && c.range != "pc")
    c.range = input && input->pixel_format.rfind("yuvj", 0) == 0 ? "pc" : "tv";
  // A forced matrix also replaces primaries and transfer, so the tags do not contradict each
  // other: "bt2020nc" sets "bt2020" primaries with a "bt709" transfer.
  if (!matrix.empty()) {
    c.matrix = matrix;
    c.primaries = matrix == "bt2020nc" ? "bt2020" : matrix == "bt709" ? "bt709" : "smpte170m";
    c.transfer = matrix == "bt709" || matrix == "bt2020nc" ? "bt709" : "smpte170m";
  }
  if (!range.empty()) c.range = range;
  return c;
}

std::string audio_encoder(const EncodeSettings& s) {
  // An empty result makes encoder_arguments() write "copy"; the option from extra follows later on
  // the command line and takes over.
  if (names_any(s.extra, {"-c:a", "-codec:a", "-acodec", "-c", "-codec", "-an"})) return {};
  const std::string ext = lower_extension(s.output);
  const auto fits = [&](const std::string& codec) {
    if (ext == "mp4" || ext == "m4v" || ext == "m4a")
      return codec == "aac" || codec == "mp3" || codec == "alac" || codec == "ac3" || codec == "eac3" ||
             codec == "opus" || codec == "flac";
    if (ext == "mov")
      return codec == "aac" || codec == "mp3" || codec == "alac" || codec == "ac3" || codec == "eac3" ||
             codec.rfind("pcm_", 0) == 0;
    if (ext == "webm") return codec == "opus" || codec == "vorbis";
    return true;  // Matroska and the rest take what they are given; ffmpeg says when not
  };
  // One codec that does not fit re-encodes all the audio, because "-c:a" applies to every audio
  // stream: AAC with Vorbis into MP4 makes both AAC. An empty list counts as fitting.
  if (std::all_of(s.audio_codecs.begin(), s.audio_codecs.end(), fits)) return {};
  return ext == "webm" ? "libopus" : "aac";
}

// Ask only with a name that audio_encoder() returned: an empty one, meaning a copy, would also
// read as AAC.
std::string audio_encoder_name(const std::string& encoder) { return encoder == "libopus" ? "Opus" : "AAC"; }

std::vector<std::string> encoder_arguments(const std::string& ffmpeg, const EncodeSettings& s) {
  // The order is fixed by ffmpeg: options for an input stand before its "-i", and output options
  // after all inputs. Without "-y" ffmpeg would refuse an existing output, as it cannot ask with
  // its standard input closed to questions.
  std::vector<std::string> args = quiet_ffmpeg(ffmpeg);
  // The frames are premultiplied: their colour is the picture over black, and "rgb0" tells ffmpeg
  // to ignore the alpha byte, so codecs that could keep alpha do not store premultiplied colour with it.
  args.insert(args.end(),
              {"-y", "-f", "rawvideo", "-pix_fmt", "rgb0", "-video_size",
               std::to_string(s.width) + "x" + std::to_string(s.height), "-framerate", s.rate.text(), "-i", "pipe:0"});
  // A numbered image sequence has no place for sound.
  const bool audio = s.audio && !has_frame_number(s.output);
  if (audio) {
    // Applies to the audio input alone: the rendered frames already begin at the segment's start,
    // and the sound must be cut to match.
    add_segment(args, s.segment, s.rate);
    args.insert(args.end(), {"-i", input_url(*s.audio)});
  }
  args.insert(args.end(), {"-map", "0:v:0"});
  if (audio) {
    const std::string encoder = audio_encoder(s);
    // The question mark lets an input without sound pass instead of failing, and "-shortest" ends
    // the file with the shorter stream.
    args.insert(args.end(), {"-map", "1:a?", "-c:a", encoder.empty() ? "copy" : encoder, "-shortest"});
  }
  // Copied from a --start point, the audio brings the packets since the input's previous key frame,
  // stamped before 0. A whole MP4 hides them behind an edit list; a fragmented one cannot, so they
  // are dropped (all but the one that overlaps 0).
  if (audio && s.segment.start > 0) args.insert(args.end(), {"-bsf:a", "noise=drop='lt((pts+duration)*tb,0)'"});
  const std::string codec = chosen_codec(s);
  if (!codec.empty()) args.insert(args.end(), {"-c:v", codec});
  // 0 is a valid quality, so only a negative value means that none was given.
  if (s.crf >= 0)
    args.insert(args.end(), {"-crf", std::to_string(s.crf)});
  else if (codec == "libx264" || codec == "libx265")
    args.insert(args.end(), {"-crf", "18"});  // visually lossless: a pre-render is not the place to save bits
  const std::string format = chosen_pixel_format(s);
  if (!format.empty()) args.insert(args.end(), {"-pix_fmt", format});
  // A video gets the input's colour back: converted with its matrix and range, and tagged with them,
  // so that players show what came in. Image sequences keep their formats' own conventions.
  static const char* const pictures[] = {"jpg", "jpeg", "png", "bmp", "tif", "tiff", "webp", "gif", "tga"};
  const bool picture = std::find(std::begin(pictures), std::end(pictures), lower_extension(s.output)) != std::end(pictures);
  // A filter or colour space in extra turns this whole block off, since a second "-vf" would
  // replace the first and leave the tags without their conversion.
  if (!has_frame_number(s.output) && !picture && !s.colour.matrix.empty() &&
      !names_any(s.extra, {"-vf", "-filter:v", "-colorspace"})) {
    args.insert(args.end(), {"-vf", "scale=out_color_matrix=" + scale_matrix(s.colour.matrix) + ":out_range=" +
                                        s.colour.range,
                             "-colorspace", s.colour.matrix, "-color_range", s.colour.range});
    if (!s.colour.primaries.empty()) args.insert(args.end(), {"-color_primaries", s.colour.primaries});
    if (!s.colour.transfer.empty()) args.insert(args.end(), {"-color_trc", s.colour.transfer});
  }
  const std::string ext = lower_extension(s.output);
  // A fragmented file can be played up to its last complete fragment if ffmpeg is cut short. The
  // fragment duration is in microseconds, so 1000000 is one second.
  if ((ext == "mp4" || ext == "mov" || ext == "m4v") && !names_any(s.extra, {"-movflags", "-f"}))
    // delay_moov: the header waits for the first fragment, so that it can shift the video's start
    // to 0 as a whole file's does; flush_packets: every fragment reaches the file at once.
    args.insert(args.end(), {"-movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof", "-frag_duration",
                             "1000000", "-flush_packets", "1"});
  // ffmpeg numbers image files from 1 by default, so only another first number needs saying.
  if (has_frame_number(s.output) && s.first_number != 1 && !names_any(s.extra, {"-start_number"}))
    args.insert(args.end(), {"-start_number", std::to_string(s.first_number)});
  // Added last so that the user's options win over earlier ones of the same name; the output must
  // still follow them.
  args.insert(args.end(), s.extra.begin(), s.extra.end());
  args.push_back(file_url(s.output));
  return args;
}

std::string plain_names(std::string message, const std::string& name) {
  if (message.rfind('[', 0) == 0) {
    // Drops a component tag with its memory address: "[mp4 @ 0x55d0] Invalid argument" becomes
    // "Invalid argument". Brackets without an address before their end are kept.
    const size_t at = message.find(" @ 0x"), end = message.find("] ");
    if (at != std::string::npos && end != std::string::npos && at < end) message.erase(0, end + 2);
  }
  const std::string url = file_url(name);
  // The search goes on behind the inserted name, so a name that itself contains the prefix is not
  // shortened again.
  for (size_t at = message.find(url); at != std::string::npos; at = message.find(url, at + name.size()))
    message.replace(at, url.size(), name);
  return message;
}
