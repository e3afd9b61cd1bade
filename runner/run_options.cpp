/*
 * Turns the command line into a RunOptions, or into a one-line error and false.
 * parse_run_options() walks the arguments once from left to right and stops at the first bad one,
 * and only then checks the options against each other. Numbers go through the two parsers below,
 * which write their results only on success. A repeated option overwrites the earlier value,
 * except --set, which collects.
 */
#include "run_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts exactly two decimal numbers joined by x or X. For "640x360" the first strtol stops at
// the x and the second must reach the end of the text, so "640x", "x360" and "640x360p" all fail.
bool parse_size(const char* text, int& w, int& h) {
  char* end = nullptr;
  long a = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  long b = std::strtol(rest, &end, 10);
  if (end == rest || *end) return false;
  // Checked while still long, so the conversions to int below cannot overflow. Digits too long for
  // a long come back from strtol as its limit value and fail here too.
  if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
  w = int(a);
  h = int(b);
  return true;
}

bool parse_positive(const char* text, double& out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // strtod also reads "inf" and "nan", and turns "1e999" into infinity; isfinite refuses them all.
  if (end == text || *end || !std::isfinite(v) || v <= 0) return false;
  out = v;
  return true;
}

}  // namespace

// The text contains literal % signs, so it must be printed as plain data and never used as a
// printf format.
const char* run_usage() {
  return "usage: glintmask-run PLUGIN.so [--list-params] [--input IMAGE | --pattern NAME] [--output OUT.png]\n"
         "                     [--size WxH] [--frames N] [--fps F] [--bpm B] [--set Name=Value]... [--pad WxH]\n"
         "                     [--check-state] [--live]\n"
         "\n"
         "Loads an FFGL 2.x effect plug-in through plugMain, as a VJ host does, on a headless GL context.\n"
         "\n"
         "  --list-params    list every parameter: index, name, display name, type, default, range,\n"
         "                   option entries, group\n"
         "  --input IMAGE    input picture (PNG or JPEG)\n"
         "  --pattern NAME   generated input instead: bars (default), gradient, checker, gray, white\n"
         "  --output OUT     write each rendered frame as PNG. One frame: OUT itself. Several frames:\n"
         "                   OUT with _0001, _0002, ... before its extension (out.png -> out_0001.png),\n"
         "                   or, when OUT contains %, OUT as a printf pattern with one %d (frame_%03d.png)\n"
         "  --size WxH       output viewport (default: the input's size; 640x360 for a pattern)\n"
         "  --frames N       frames to render (default 1)\n"
         "  --fps F          host clock: frame i (from 0) is at i / F seconds (default 30)\n"
         "  --bpm B          tempo sent with the beat info; the bar phase follows the clock (default 120)\n"
         "  --set Name=Value set a parameter by its name or display name (underscores and spaces\n"
         "                   alike): options by entry text or entry index, booleans on/off/true/false/1/0,\n"
         "                   numbers within the parameter's range, text and file values as given\n"
         "  --pad WxH        allocate the input texture at this larger size (image in the lower-left\n"
         "                   corner) so the plug-in must honour Width/HardwareWidth\n"
         "  --check-state    treat any GL state the plug-in leaves different from the default as an error\n"
         "                   (without it such differences are warnings)\n"
         "  --live           render as a live host would: detection runs asynchronously and the plug-in\n"
         "                   keeps its own clock. By default every frame's faces are found before it is\n"
         "                   drawn and the clock follows the frame times, so renders repeat exactly\n"
         "\n"
         "Exit status: 0 on success, 1 when the plug-in, an image or a frame fails, 2 for a bad command line.\n";
}

// Fields that no option names keep the values the caller's RunOptions came with. After a false
// return, o may hold the options read before the bad one.
bool parse_run_options(int argc, char** argv, RunOptions& o, std::string& error) {
  // Moves i on to the value, so that the loop's own ++i then steps past it. The next argument is
  // taken whatever it looks like: "--output --live" names a file "--live".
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
      o.help = true;
    } else if (!std::strcmp(a, "--list-params")) {
      o.list_params = true;
    } else if (!std::strcmp(a, "--check-state")) {
      o.check_state = true;
    } else if (!std::strcmp(a, "--live")) {
      o.live = true;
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
      // The third character tells the two options apart: 'p' in --pad, 's' in --size.
      bool pad = a[2] == 'p';
      if (!parse_size(v, pad ? o.pad_width : o.width, pad ? o.pad_height : o.height)) {
        error = std::string(a) + " expects WxH with sizes from 1 to 16384, got \"" + v + "\"";
        return false;
      }
    } else if (!std::strcmp(a, "--frames")) {
      if (!(v = value(i, a))) return false;
      double n;
      // n is set only when parse_positive() succeeds, and the || keeps it from being read
      // otherwise. "1e3" passes as 1000, 2.5 fails the floor test, and the upper limit of 1000000
      // keeps the int conversion in range.
      if (!parse_positive(v, n) || n != std::floor(n) || n > 1000000) {
        error = std::string("--frames expects a whole number from 1, got \"") + v + "\"";
        return false;
      }
      o.frames = int(n);
    } else if (!std::strcmp(a, "--fps") || !std::strcmp(a, "--bpm")) {
      if (!(v = value(i, a))) return false;
      if (!parse_positive(v, a[2] == 'f' ? o.fps : o.bpm)) {
        error = std::string(a) + " expects a positive number, got \"" + v + "\"";
        return false;
      }
    } else if (!std::strcmp(a, "--set")) {
      if (!(v = value(i, a))) return false;
      // Stored unsplit and in order; the Name=Value form is not checked at this stage.
      o.sets.push_back(v);
    } else if (a[0] == '-' && a[1]) {
      // A lone "-" does not get here, because the condition asks for a second character; it is
      // treated as a plug-in path.
      error = std::string("unknown option ") + a;
      return false;
    } else if (o.plugin.empty()) {
      o.plugin = a;
    } else {
      error = std::string("unexpected argument \"") + a + "\"";
      return false;
    }
  }
  // Before the checks below, so that --help works without a plug-in. It does not end the loop,
  // however, so a bad option beside it is still an error.
  if (o.help) return true;
  if (o.plugin.empty()) return (error = "no plug-in given"), false;
  if (!o.input.empty() && !o.pattern.empty()) return (error = "give either --input or --pattern, not both"), false;
  // --list-params is enough on its own; without it there must be an output to render to.
  if (!o.list_params && o.output.empty()) return (error = "nothing to do: give --list-params or --output"), false;
  return true;
}
