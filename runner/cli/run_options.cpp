/*
 * Turns argv into a RunOptions in one pass from left to right, then checks that the options make
 * sense together. The small parsers at the top accept a text only when all of it is used up, and
 * they write their result only on success. A failure stops the pass at the first bad argument with
 * a message in error, and the options read before it stay in the struct. Nothing here touches a
 * file, the plug-in or GL, so names and paths are passed on unchecked. The usage and version texts
 * are string literals that live as long as the program.
 */
#include "run_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "glintmask_version.h"

namespace {

// Reads two decimal numbers joined by x or X. For "1920x1080" the first strtol stops at the x, and
// the second starts one character later and must reach the end of the text. Both outputs stay
// untouched on failure, so a refused size leaves the earlier one in place.
bool parse_size(const char* text, int& w, int& h) {
  char* end = nullptr;
  long a = std::strtol(text, &end, 10);
  // strtol leaves end at the start when it found no digits, which refuses "x1080".
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  long b = std::strtol(rest, &end, 10);
  if (end == rest || *end) return false;
  // errno is not needed here: on overflow strtol returns the largest or smallest long, and both
  // fall outside this range. The limit also makes the casts to int below exact.
  if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
  w = int(a);
  h = int(b);
  return true;
}

// A whole number from lo to hi, written in full.
bool parse_whole(const char* text, long lo, long hi, long& out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would make a good number fail.
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  // The four ways to fail are no digits, text after the number ("12a"), overflow, and a value
  // outside lo to hi, both of which are themselves allowed.
  if (end == text || *end || errno || n < lo || n > hi) return false;
  out = n;
  return true;
}

// strtod also reads "inf" and "nan" and turns "1e999" into infinity; the isfinite test refuses all
// three. Exponents pass, so "1e3" is 1000.
bool parse_positive(const char* text, double& out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end || !std::isfinite(v) || v <= 0) return false;
  out = v;
  return true;
}

}  // namespace

// The defaults quoted in this text, such as 30 fps, 120 bpm and 640x360, are plain words here. The
// values for fps and bpm are set in RunOptions, so a change there has to be repeated in this text
// by hand.
const char* run_usage() {
  return "usage: glintmask-run PLUGIN.so [--list-params] [--input IN | --pattern NAME] [--output OUT]\n"
         "                     [--size WxH] [--fit pad|crop|stretch] [--frames N] [--start T] [--duration T] [--fps F] [--bpm B]\n"
         "                     [--start-number N] [--video-stream N] [--colorspace M] [--color-range R]\n"
         "                     [--set Name=Value]... [--codec C] [--crf N] [--pad WxH] [--check-state]\n"
         "                     [--gl-debug] [--live] [--quiet] [--allow-partial] [-- ENCODER ARGUMENTS...]\n"
         "       glintmask-run --help | --version\n"
         "\n"
         "Loads an FFGL 2.x effect plug-in through plugMain, as a VJ host does, on a headless GL context.\n"
         "\n"
         "  --list-params    list every parameter: index, name, display name, type, default, range,\n"
         "                   option entries, group\n"
         "  --input IN       a picture (PNG, JPEG, BMP, TGA), or through ffmpeg any video file, an image\n"
         "                   sequence (frame_%05d.png, numbered from 0 or 1), a camera (/dev/video0) or\n"
         "                   a URL; video plays at its own frame rate and size. Variable-rate video\n"
         "                   (phones) plays at its average rate, each frame the input's frame of its\n"
         "                   time, repeated or dropped, so that the sound stays in sync\n"
         "  --pattern NAME   generated input instead: bars (default), gradient, checker, gray, white,\n"
         "                   moving (a square gliding to and fro, one step per frame)\n"
         "  --output OUT     where rendered frames go. A .png name: PNG files written directly. One\n"
         "                   frame: OUT itself. Several: OUT with _0001, _0002, ... before the extension,\n"
         "                   or, when OUT contains %, OUT as a printf pattern with one %d (frame_%05d.png).\n"
         "                   A picture --input into one .png name (no %) gives its settled look: a\n"
         "                   second of frames at --fps (or --frames, --duration) so that every face has\n"
         "                   faded in, and only the last frame is written, as OUT\n"
         "                   Numbered files start at the input sequence's first number (else 1) and\n"
         "                   never write over an input file: such an --output is refused\n"
         "  --start-number N number the output files from N\n"
         "  --video-stream N render the input's Nth video stream (from 0, as ffmpeg's -map 0:v:N);\n"
         "                   by default the largest, as ffmpeg picks it. The progress line names it\n"         "  --colorspace M   bt601, bt709 or bt2020: the matrix a video input is read with and a video\n"
         "                   output is written and tagged with. By default the input's own tags, and\n"
         "                   where it has none the players' convention (BT.709 from 720 lines up,\n"
         "                   BT.601 below); a picture or pattern input: the convention for --size\n"
         "  --color-range R  limited or full, likewise (default: the input's tag, else limited)\n"
         "                   Any other name is written by ffmpeg: a video (H.264 in MP4, MOV and MKV\n"
         "                   unless --codec says otherwise) with the input's audio copied unchanged (or,\n"
         "                   where the container cannot hold it, encoded as AAC, or Opus for WebM), or\n"
         "                   another image sequence (frame_%05d.jpg)\n"
         "  --size WxH       output viewport (default: the input's size; 640x360 for a pattern)\n"
         "  --fit MODE       how a picture of another shape meets --size: pad (default: whole and\n"
         "                   centred, the rest transparent black, black in video), crop (fills the\n"
         "                   size, centred, the overhang cut off) or stretch (to the size, out of shape)\n"
         "  --frames N       frames to render (default: all of a video, 1 of a pattern, a second's of a\n"
         "                   picture into one .png file, else 1)\n"
         "  --start T        start this far into a video; the clock starts there too (seconds or\n"
         "                   [hh:]mm:ss)\n"
         "  --duration T     render this long (a picture or pattern: this long at --fps)\n"
         "  --fps F          frame rate: of a picture, pattern or image sequence (default 30); a video\n"
         "                   is resampled to it. Frame i is at START + i / F seconds on the host clock\n"
         "  --bpm B          tempo sent with the beat info; the bar phase follows the clock (default 120)\n"
         "  --set Name=Value set a parameter by its name or display name (underscores and spaces\n"
         "                   alike): options by entry text or entry index, booleans on/off/true/false/1/0,\n"
         "                   numbers within the parameter's range, text and file values as given\n"
         "  --codec C        ffmpeg's video encoder (libx264, libx265, libvpx-vp9, prores_ks, ffv1, ...)\n"
         "  --crf N          constant-quality level for the encoder (H.264 and H.265 default: 18)\n"
         "  -- ARGS...       everything after -- goes to ffmpeg as output options (-preset slow ...)\n"
         "  --pad WxH        allocate the input texture at this larger size (image in the lower-left\n"
         "                   corner) so the plug-in must honour Width/HardwareWidth\n"
         "  --check-state    treat any GL state the plug-in leaves different from the default, and any\n"
         "                   GL error it leaves pending, as an error (without it they are warnings)\n"
         "  --gl-debug       run on a debug context: any error, undefined, deprecated or non-portable\n"
         "                   behaviour or performance warning the GL driver reports during the\n"
         "                   plug-in's calls is an error\n"
         "  --live           render as a live host would: detection runs asynchronously, the plug-in\n"
         "                   keeps its own clock and frames are paced at their rate. By default every\n"
         "                   frame's faces are found before it is drawn and the clock follows the frame\n"
         "                   times, so renders repeat exactly\n"
         "  --quiet          no progress line (which also says where the time goes: decoding,\n"
         "                   upload, the plug-in's frame, read-back, encoding)\n"
         "  --allow-partial  a video input that ends early (decoding errors, or fewer frames than it\n"
         "                   announced) is a warning and exit status 0; without it, exit status 1\n"
         "  --version        the version of this program and of the Glintmask release it belongs to\n"
         "\n"
         "Progress goes to standard error: one line redrawn on a terminal, a line every few seconds\n"
         "otherwise. Ctrl-C stops cleanly: the frames rendered so far are a playable file.\n"
         "\n"
         "Exit status: 0 on success, 1 when the plug-in, an input, an output or a frame fails, 2 for a bad\n"
         "command line (options, parameter names and values), 130 when interrupted.\n";
}

const char* run_version() {
  // The version is joined to its neighbours as adjacent string literals, so GLINTMASK_VERSION has
  // to be a quoted string; a number would not compile.
  return "glintmask-run " GLINTMASK_VERSION "\n"
         "Glintmask " GLINTMASK_VERSION ", Apache License 2.0\n";
}

// Walks argv with one chain of comparisons. Options match by their full name, and a value is a
// separate argument, so "--fps=30" is an unknown option. When an option is repeated the last value
// wins, except for --set, which collects them. The checks on combinations wait until the pass is
// over, because the options may come in any order.
bool parse_run_options(int argc, char** argv, RunOptions& o, std::string& error) {
  // Fetches the argument after an option. It takes i by reference and moves it on, so the loop
  // does not read the value again as an option. The next argument is taken whatever it looks like,
  // so a value may begin with a dash. Null means that argv has ended and error is already set.
  auto value = [&](int& i, const char* opt) -> const char* {
    if (i + 1 >= argc) {
      error = std::string(opt) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = nullptr;
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      // The pass goes on after --help or --version, so a malformed argument later in the line
      // still fails.
      o.help = true;
    } else if (!std::strcmp(a, "--version")) {
      o.version = true;
    } else if (!std::strcmp(a, "--allow-partial")) {
      o.allow_partial = true;
    } else if (!std::strcmp(a, "--fit")) {
      if (!(v = value(i, a))) return false;
      if (!parse_fit(v, o.fit)) {
        error = std::string("--fit expects pad, crop or stretch, got \"") + v + "\"";
        return false;
      }
    } else if (!std::strcmp(a, "--list-params")) {
      o.list_params = true;
    } else if (!std::strcmp(a, "--check-state")) {
      o.check_state = true;
    } else if (!std::strcmp(a, "--gl-debug")) {
      o.gl_debug = true;
    } else if (!std::strcmp(a, "--live")) {
      o.live = true;
    } else if (!std::strcmp(a, "--quiet") || !std::strcmp(a, "-q")) {
      o.quiet = true;
    } else if (!std::strcmp(a, "--")) {
      // Copies the rest of argv word for word and ends the pass, so options of ffmpeg are not
      // compared with the names here. When "--" comes last the range is empty and so is the list.
      o.encoder_args.assign(argv + i + 1, argv + argc);
      break;
    } else if (!std::strcmp(a, "--input")) {
      if (!(v = value(i, a))) return false;
      o.input = v;
    } else if (!std::strcmp(a, "--pattern")) {
      if (!(v = value(i, a))) return false;
      o.pattern = v;
    } else if (!std::strcmp(a, "--output")) {
      if (!(v = value(i, a))) return false;
      o.output = v;
    } else if (!std::strcmp(a, "--size") || !std::strcmp(a, "--pad")) {
      if (!(v = value(i, a))) return false;
      // a[2] is the first letter after the two dashes: 'p' for --pad, 's' for --size. Both share
      // the parser and differ just in the pair of fields they fill.
      bool pad = a[2] == 'p';
      if (!parse_size(v, pad ? o.pad_width : o.width, pad ? o.pad_height : o.height)) {
        error = std::string(a) + " expects WxH with sizes from 1 to 16384, got \"" + v + "\"";
        return false;
      }
    } else if (!std::strcmp(a, "--frames")) {
      if (!(v = value(i, a))) return false;
      double n;
      // The count is read as a double, so "1e3" gives 1000 frames, while "2.5" fails because it
      // differs from its floor. n has no starting value, but the tests after the first run only
      // once parse_positive has set it. The upper limit keeps the cast to long exact.
      if (!parse_positive(v, n) || n != std::floor(n) || n > 1000000) {
        error = std::string("--frames expects a whole number from 1, got \"") + v + "\"";
        return false;
      }
      o.frames = long(n);
    } else if (!std::strcmp(a, "--fps")) {
      if (!(v = value(i, a))) return false;
      if (!parse_rate(v, o.fps)) {
        error = std::string("--fps expects a positive number or a ratio such as 30000/1001, got \"") + v + "\"";
        return false;
      }
      // Tells an explicit "--fps 30" from the default, which has the same value in o.fps.
      o.fps_given = true;
    } else if (!std::strcmp(a, "--bpm")) {
      if (!(v = value(i, a))) return false;
      if (!parse_positive(v, o.bpm)) {
        error = std::string(a) + " expects a positive number, got \"" + v + "\"";
        return false;
      }
    } else if (!std::strcmp(a, "--start") || !std::strcmp(a, "--duration")) {
      if (!(v = value(i, a))) return false;
      // Picks the field by the first letter of the option's name, so that both times share one
      // parser and one message.
      double& t = a[2] == 's' ? o.start : o.duration;
      // A duration has to be above zero; the negative value already in the field means that none
      // was given.
      if (!parse_seconds(v, t) || (a[2] == 'd' && t <= 0)) {
        error = std::string(a) + " expects a time in seconds or [hh:]mm:ss, got \"" + v + "\"";
        return false;
      }
    } else if (!std::strcmp(a, "--start-number")) {
      if (!(v = value(i, a))) return false;
      // Values start at 0, so the -1 already in the field keeps its meaning of "not given".
      if (!parse_whole(v, 0, 999999999, o.start_number)) {
        error = std::string("--start-number expects a whole number from 0, got \"") + v + "\"";
        return false;
      }
    } else if (!std::strcmp(a, "--video-stream")) {
      if (!(v = value(i, a))) return false;
      // Read into a long because parse_whole writes one, while the field is an int; the limit of
      // 999 makes the cast below exact.
      long n = 0;
      if (!parse_whole(v, 0, 999, n)) {
        error = std::string("--video-stream expects a stream number from 0, got \"") + v + "\"";
        return false;
      }
      o.video_stream = int(n);
    } else if (!std::strcmp(a, "--colorspace")) {
      if (!(v = value(i, a))) return false;
      const std::string name = v;
      // Translates the option's names to ffmpeg's: bt601 becomes smpte170m and bt2020 becomes
      // bt2020nc. The comparison is case-sensitive. An unknown name gives an empty string, which
      // in RunOptions means "go by the tags", so it has to be refused here rather than passed on.
      o.colour_matrix = name == "bt601" ? "smpte170m" : name == "bt709" ? "bt709" : name == "bt2020" ? "bt2020nc" : "";
      if (o.colour_matrix.empty()) {
        error = "--colorspace expects bt601, bt709 or bt2020, got \"" + name + "\"";
        return false;
      }
    } else if (!std::strcmp(a, "--color-range")) {
      if (!(v = value(i, a))) return false;
      const std::string name = v;
      // Works like the matrix above: limited becomes tv, full becomes pc, and empty marks an
      // unknown name.
      o.colour_range = name == "limited" ? "tv" : name == "full" ? "pc" : "";
      if (o.colour_range.empty()) {
        error = "--color-range expects limited or full, got \"" + name + "\"";
        return false;
      }
    } else if (!std::strcmp(a, "--codec")) {
      if (!(v = value(i, a))) return false;
      o.codec = v;
    } else if (!std::strcmp(a, "--crf")) {
      if (!(v = value(i, a))) return false;
      long n = 0;
      // The range is the same for any --codec, so a level is not checked here against the encoder
      // that will receive it. With 0 as the lowest value, -1 in the field still means that no
      // level was given.
      if (!parse_whole(v, 0, 63, n)) {
        error = std::string("--crf expects a whole number from 0 to 63, got \"") + v + "\"";
        return false;
      }
      o.crf = int(n);
    } else if (!std::strcmp(a, "--set")) {
      if (!(v = value(i, a))) return false;
      // Kept as raw text in command-line order, repeats included; whether it has a '=' or names a
      // real parameter is not checked here.
      o.sets.push_back(v);
    } else if (a[0] == '-' && a[1]) {
      // A lone "-" does not come here, because its second character is the terminator; it counts
      // as a plain argument below.
      error = std::string("unknown option ") + a;
      return false;
    } else if (o.plugin.empty()) {
      // The first plain argument is the plug-in, wherever it stands among the options, and a
      // second one is an error. An empty argument leaves the field empty and so ends in "no
      // plug-in given".
      o.plugin = a;
    } else {
      error = std::string("unexpected argument \"") + a + "\"";
      return false;
    }
  }
  // Help and version skip the checks below, so "--help" works without a plug-in or an output.
  if (o.help || o.version) return true;
  // The comma operator stores the message and then yields false as the return value; the next
  // three checks do the same.
  if (o.plugin.empty()) return (error = "no plug-in given"), false;
  if (!o.input.empty() && !o.pattern.empty()) return (error = "give either --input or --pattern, not both"), false;
  if (!o.list_params && o.output.empty()) return (error = "nothing to do: give --list-params or --output"), false;
  // An empty output gets this far only together with --list-params, since the check above has
  // refused the other cases.
  if (!o.encoder_args.empty() && o.output.empty()) return (error = "encoder arguments after -- need --output"), false;
  return true;
}
