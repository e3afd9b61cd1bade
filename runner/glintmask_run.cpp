// glintmask-run: a headless FFGL host. Loads an effect plug-in through plugMain only, as a VJ host
// does, renders frames of a picture or a test pattern through it on an EGL surfaceless GL context
// and writes them as PNG files.
#include "sdk/gl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ffgl_plugin.h"
#include "gl_objects.h"
#include "gl_state_check.h"
#include "headless_gl.h"
#include "images.h"
#include "param_list.h"
#include "param_values.h"
#include "run_options.h"
#include "utf8_system.h"

namespace {

// Prints the message and hands back the exit code, so callers can write "return fail(...)". The
// default is 1; callers pass 2 for malformed arguments such as an unknown pattern or a --pad
// smaller than the image.
int fail(const std::string& message, int code = 1) {
  std::fflush(stdout);  // the plug-in's own output (compiler logs) comes first
  std::fprintf(stderr, "glintmask-run: error: %s\n", message.c_str());
  return code;
}

// Reports state the plug-in left behind; an error with --check-state, otherwise a warning.
bool report_state(const RunOptions& o, const char* when, std::vector<std::string> differences) {
  // Returns false only when the run must stop: differences were found and --check-state is on. In
  // the warning case the caller carries on as if the state were the default.
  if (differences.empty()) return true;
  std::string line = std::string("GL state ") + when + " differs from the default: ";
  for (size_t i = 0; i < differences.size(); ++i) line += (i ? "; " : "") + differences[i];
  if (o.check_state) {
    fail(line);
    return false;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "glintmask-run: warning: %s\n", line.c_str());
  return true;
}

// Uploads the picture premultiplied into a texture of the hardware size; the image fills the
// lower-left corner, the rest is opaque magenta so that sampling outside the content shows.
void upload_input(const Image& straight, int hw, int hh, GLTexture& tex) {
  // Works on a copy, so the caller's picture keeps its straight alpha and top-down rows. The
  // caller must have checked that hw and hh are at least the image's size, or the sub-image upload
  // below would be rejected by GL.
  Image image = straight;
  premultiply(image);
  flip_rows(image);  // GL rows go bottom-up
  std::vector<uint8_t> padding(size_t(hw) * hh * 4);
  // Sets red, blue and alpha to 255 and leaves green at the 0 the vector was filled with, which
  // gives the magenta.
  for (size_t i = 0; i < padding.size(); i += 4) padding[i] = padding[i + 2] = padding[i + 3] = 255;
  glGenTextures(1, &tex.name);
  glBindTexture(GL_TEXTURE_2D, tex.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The whole hardware-size texture is allocated with the padding first, then the picture is
  // written over its corner at offset 0,0. With a 640x360 picture in a 1024x512 texture, columns
  // 640 to 1023 and rows 360 to 511 stay magenta.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hw, hh, 0, GL_RGBA, GL_UNSIGNED_BYTE, padding.data());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Leaves the new framebuffer bound, also when it is incomplete; run() binds 0 again before it
// looks at the result. The texture has no defined content until the frame loop clears it.
bool make_output(int w, int h, GLTexture& color, GLFramebuffer& fbo) {
  glGenTextures(1, &color.name);
  glBindTexture(GL_TEXTURE_2D, color.name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo.name);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo.name);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.name, 0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Returns the frame in the form write_png expects, top row first and with straight alpha. It
// changes the framebuffer binding and the pack state, so the checks on what the plug-in left must
// come before it.
Image read_output(GLuint fbo, int w, int h) {
  Image out;
  out.width = w;
  out.height = h;
  out.rgba.resize(size_t(w) * h * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  // With a pack buffer bound, glReadPixels would take the pointer as an offset into that buffer.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);  // whatever the plug-in left, read into client memory
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  flip_rows(out);
  unpremultiply(out);
  return out;
}

// Runs the whole session in the order a host does: load, instantiate, set parameters, process
// frames, deinstantiate, unload. The returned value is the exit code of the program. The first
// error ends the run, and the destructors of the locals clean up.
int run(const RunOptions& o) {
  // The input picture first: a bad file fails before anything is loaded.
  Image input;
  std::string error;
  if (!o.input.empty()) {
    if (!load_image(o.input, input, error)) return fail(error);
  } else {
    std::string name = o.pattern.empty() ? "bars" : o.pattern;
    if (!make_pattern(name, o.width ? o.width : 640, o.height ? o.height : 360, input))
      return fail("unknown pattern \"" + name + "\" (patterns: " + pattern_names() + ")", 2);
  }
  // The output takes the size asked for or else the input's. The hardware size is that of the
  // input texture, which may be larger than its content when --pad is given.
  const int out_w = o.width ? o.width : input.width, out_h = o.height ? o.height : input.height;
  const int hw = o.pad_width ? o.pad_width : input.width, hh = o.pad_height ? o.pad_height : input.height;
  if (hw < input.width || hh < input.height)
    return fail("--pad " + std::to_string(hw) + "x" + std::to_string(hh) + " is smaller than the image (" +
                    std::to_string(input.width) + "x" + std::to_string(input.height) + ")",
                2);
  // Tries the name for frame 1 now, so that a bad pattern is refused before any rendering;
  // frame_file_name returns an empty string for it.
  if (o.frames > 1 || o.output.find('%') != std::string::npos)
    if (!o.output.empty() && frame_file_name(o.output, 1, o.frames).empty())
      return fail("--output " + o.output + ": a pattern needs exactly one %d (use %% for a percent sign)", 2);

  // The context is declared before the plug-in so that the plug-in is unloaded while it is current.
  HeadlessGL gl;
  FFGLPlugin plugin;
  // The plug-in is loaded before the GL entry points are, because load_gl_entry_points on Linux
  // initialises the shared GLEW libraries that are already in the process, including one the
  // plug-in brought in.
  if (!plugin.load(o.plugin) || !plugin.initialise() || !plugin.query_params()) return fail(plugin.error());

  if (!gl.create(4, 1)) return fail("no GL context: " + gl.error());
  // Plug-ins built with the FFGL SDK call GL through the process's GLEW without initialising it.
  if (!load_gl_entry_points()) return fail("cannot load the OpenGL entry points (GLEW)");

  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // Checked before any texture is made, for the input's hardware size as well as the output.
  if (std::max({hw, hh, out_w, out_h}) > max_size)
    return fail("textures larger than " + std::to_string(max_size) + " pixels are not supported by this GL");
  GLTexture input_tex, output_tex;
  GLFramebuffer fbo;
  upload_input(input, hw, hh, input_tex);
  bool complete = make_output(out_w, out_h, output_tex, fbo);
  // Binding 0 again gives the plug-in the default framebuffer during instantiation.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) return fail("cannot create a " + std::to_string(out_w) + "x" + std::to_string(out_h) + " framebuffer");

  if (!plugin.instantiate(uint32_t(out_w), uint32_t(out_h)))
    return fail("instantiation of plug-in \"" + plugin.info().name +
                "\" failed (code 18); its own messages, such as a shader compiler log, are above");
  if (!report_state(o, "after instantiation", gl_state_differences())) return 1;

  if (o.list_params) {
    print_param_list(stdout, plugin.info(), plugin.params());
    std::fflush(stdout);
  }

  // Assignments are applied in command-line order, so a later one for the same parameter comes
  // after an earlier one. They follow instantiation because they go to the live instance.
  for (const std::string& set : o.sets) {
    std::string name, text;
    if (!split_assignment(set, name, text)) return fail("--set expects Name=Value, got \"" + set + "\"", 2);
    const ParamInfo* p = find_param(plugin.params(), name);
    if (!p) return fail("unknown parameter \"" + name + "\" (see --list-params)");
    ParamValue value;
    if (!parse_param_value(*p, text, value, error)) return fail(error);
    bool ok = value.is_text ? plugin.set_text(p->index, value.text) : plugin.set_float(p->index, value.number);
    if (!ok) return fail("the plug-in refused value \"" + text + "\" for parameter " + p->shown_name());
  }

  if (!o.output.empty()) {
    // Content size first, then hardware size: the plug-in needs both to scale its texture
    // coordinates so that it samples the picture and not the padding.
    const ffgl::FFGLTextureStruct texture{uint32_t(input.width), uint32_t(input.height), uint32_t(hw), uint32_t(hh),
                                          input_tex.name};
    for (int i = 0; i < o.frames; ++i) {
      // Time comes from the frame number and not from a clock, so a run gives the same times
      // however long rendering takes.
      const double seconds = i / o.fps;
      const double beats = seconds * o.bpm / 60.0;
      plugin.set_time(seconds);
      // The bar phase runs from 0 up to 1. At 120 bpm, 3 seconds are 6 beats or 1.5 bars, so the
      // phase passed is 0.5.
      plugin.set_beat(float(o.bpm), float(std::fmod(beats / 4.0, 1.0)));  // four beats to the bar
      // Events pending before the frame are taken and dropped here, as are those the frame itself
      // raises further down.
      plugin.take_events();

      // Target, viewport and a transparent clear are set anew for each frame, so nothing of the
      // previous frame shows through where the plug-in does not draw.
      glBindFramebuffer(GL_FRAMEBUFFER, fbo.name);
      glViewport(0, 0, out_w, out_h);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      const std::string when = "after frame " + std::to_string(i + 1);
      if (!plugin.process(&texture, fbo.name))
        return fail("frame " + std::to_string(i + 1) + " failed: the plug-in returned FF_FAIL for code 17");
      // Both checks run before read_output, which binds a framebuffer and resets pack state
      // itself.
      std::vector<std::string> diff = gl_state_differences();
      for (std::string& d : gl_host_target_differences(fbo.name, 0, 0, out_w, out_h)) diff.push_back(std::move(d));
      if (!report_state(o, when.c_str(), std::move(diff))) return 1;
      plugin.take_events();

      const std::string file = frame_file_name(o.output, i + 1, o.frames);
      if (!write_png(file, read_output(fbo.name, out_w, out_h))) return fail("cannot write " + file);
      // Undoes the binding made for the frame, so the next frame or deinstantiation starts from
      // framebuffer 0.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
  }

  // The instance must go while the context is still current, since it may own GL objects; the
  // library is unloaded after that.
  if (!plugin.deinstantiate()) return fail(plugin.error());
  if (!report_state(o, "after deinstantiation", gl_state_differences())) return 1;
  plugin.unload();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = utf8_arguments(argc, argv);
  // These pointers refer into the strings of args, which therefore must not be resized or changed
  // until parsing is done.
  std::vector<char*> arg_pointers;
  for (std::string& a : args) arg_pointers.push_back(a.data());
  RunOptions options;
  std::string error;
  if (!parse_run_options(int(arg_pointers.size()), arg_pointers.data(), options, error)) {
    std::fprintf(stderr, "glintmask-run: error: %s (see glintmask-run --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(run_usage(), stdout);
    return 0;
  }
  return run(options);
}
