// glintmask-run: a headless FFGL host. Loads an effect plug-in through plugMain only, as a VJ host
// does, and renders frames through it on an EGL surfaceless GL context: a picture, a test pattern,
// or video read by ffmpeg, written as PNG files or as video by ffmpeg.
#include "sdk/gl.h"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ffgl_plugin.h"
#include "frame_sink.h"
#include "frame_source.h"
#include "gl_objects.h"
#include "gl_state_check.h"
#include "headless_gl.h"
#include "host_system.h"
#include "images.h"
#include "media.h"
#include "param_list.h"
#include "param_values.h"
#include "picture_fit.h"
#include "progress.h"
#include "read_ahead_source.h"
#include "run_options.h"
#include "write_behind_sink.h"

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

// Ctrl-C (or SIGTERM) ends the render after the current frame; a second one ends the program at once.
void on_stop_signal(int signal) { g_stop_signal = signal; }

int fail(const std::string& message, int code = 1) {
  std::fflush(stdout);  // the plug-in's own output (compiler logs) comes first
  std::fprintf(stderr, "glintmask-run: error: %s\n", message.c_str());
  return code;
}

// What the plug-in left behind after one of its calls: GL state that differs from the default and
// GL errors it left pending. An error with --check-state, otherwise a warning.
bool report_plugin_leftovers(const RunOptions& o, const std::string& when, std::vector<std::string> differences) {
  if (o.gl_debug) {  // what the driver reported during the plug-in's call
    const std::vector<std::string> reports = take_gl_debug_messages();
    if (!reports.empty()) {
      std::string line = "the GL driver reports " + std::to_string(reports.size()) + " problem" +
                         (reports.size() > 1 ? "s " : " ") + when + ": " + reports[0];
      if (reports.size() > 1) line += "; " + reports[1];
      if (reports.size() > 2) line += "; and " + std::to_string(reports.size() - 2) + " more";
      fail(line);
      return false;
    }
  }
  std::vector<std::string> lines;
  if (!differences.empty()) {
    std::string line = "GL state " + when + " differs from the default: ";
    for (size_t i = 0; i < differences.size(); ++i) line += (i ? "; " : "") + differences[i];
    lines.push_back(line);
  }
  std::vector<std::string> errors = gl_pending_errors();
  if (!errors.empty()) {
    std::string line = "GL error pending " + when + ": ";
    for (size_t i = 0; i < errors.size(); ++i) line += (i ? ", " : "") + errors[i];
    lines.push_back(line + " (the plug-in must leave no error behind)");
  }
  if (lines.empty()) return true;
  if (o.check_state) {
    std::string all;
    for (size_t i = 0; i < lines.size(); ++i) all += (i ? "; " : "") + lines[i];
    fail(all);
    return false;
  }
  std::fflush(stdout);
  for (const std::string& line : lines) std::fprintf(stderr, "glintmask-run: warning: %s\n", line.c_str());
  return true;
}

// The input texture at the hardware size: opaque magenta outside the picture, so that sampling
// outside the content shows.
void create_input_texture(int hw, int hh, GLTexture& tex) {
  std::vector<uint8_t> padding(size_t(hw) * hh * 4);
  for (size_t i = 0; i < padding.size(); i += 4) padding[i] = padding[i + 2] = padding[i + 3] = 255;
  glGenTextures(1, &tex.name);
  glBindTexture(GL_TEXTURE_2D, tex.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hw, hh, 0, GL_RGBA, GL_UNSIGNED_BYTE, padding.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Uploads a premultiplied frame into the lower-left corner of the input texture.
void upload_frame(Image& frame, const GLTexture& tex) {
  flip_rows(frame);  // GL rows go bottom-up
  glBindTexture(GL_TEXTURE_2D, tex.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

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

// The host's framebuffer as premultiplied RGBA, top row first.
void read_output(GLuint fbo, int w, int h, Image& out) {
  out.width = w;
  out.height = h;
  out.rgba.resize(size_t(w) * h * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);  // whatever the plug-in left, read into client memory
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  flip_rows(out);
}

// A photograph (not a pattern, not video) rendered into one picture file (a .png name without %).
bool settled_picture(const RunOptions& o) {
  return !o.input.empty() && is_still_picture(o.input) && !is_video_output(o.output) &&
         o.output.find('%') == std::string::npos;
}

// The frames to render: a picture or pattern repeated, or video through ffmpeg.
std::unique_ptr<FrameSource> open_source(const RunOptions& o, const MediaInput& media, std::string& error, int& code) {
  code = 1;
  if (o.input.empty() || is_still_picture(o.input)) {
    Image picture;
    std::string name;
    if (!o.input.empty()) {
      if (!load_image(o.input, picture, error)) return nullptr;
    } else {
      name = o.pattern.empty() ? "bars" : o.pattern;
      if (!make_pattern(name, o.width ? o.width : 640, o.height ? o.height : 360, picture)) {
        error = "unknown pattern \"" + name + "\" (patterns: " + pattern_names() + ")";
        code = 2;
        return nullptr;
      }
    }
    // A photograph into one picture file renders its settled look: a second's frames by default, so
    // that every face has faded in (only the last is written; see open_sink).
    const long by_default = settled_picture(o) ? std::max(1L, std::lround(o.fps.value())) : 1;
    long frames = o.frames > 0   ? o.frames
                  : o.duration > 0 ? std::max(1L, std::lround(o.duration * o.fps.value()))
                                   : by_default;
    return std::make_unique<StillSource>(std::move(picture), o.fps, frames, pattern_moves(name) ? name : "");
  }
  auto video = std::make_unique<VideoSource>();
  const bool forced_rate = o.fps_given || media.kind == MediaInput::Kind::sequence;
  if (!video->open(media, forced_rate ? o.fps : Rational{}, Segment{o.start, o.duration, o.frames}, o.video_stream,
                   Colour{o.colour_matrix, o.colour_range, "", ""}, error))
    return nullptr;
  return video;
}

std::unique_ptr<FrameSink> open_sink(const RunOptions& o, const FrameSource& source, const MediaInput& media, int out_w,
                                     int out_h, std::string& error, int& code) {
  code = 1;
  if (!is_video_output(o.output)) {
    // One frame is written as OUT itself, more as numbered files; of a photograph, the last alone.
    if (settled_picture(o)) return std::make_unique<PngSink>(o.output, source.total(), true);
    const long frames = source.exact_total() ? source.total() : o.frames == 1 ? 1 : 2;
    const long first = first_output_number(o.start_number, media);
    if ((frames > 1 || o.output.find('%') != std::string::npos) && frame_file_name(o.output, 1, int(frames)).empty()) {
      error = "--output " + o.output + ": a pattern needs exactly one %d (use %% for a percent sign)";
      code = 2;
      return nullptr;
    }
    return std::make_unique<PngSink>(o.output, frames, false, first);
  }
  EncodeSettings settings;
  settings.output = o.output;
  settings.width = out_w;
  settings.height = out_h;
  settings.rate = source.rate();
  const auto* video = dynamic_cast<const VideoSource*>(&source);
  settings.colour = video ? video->colour() : resolved_colour(nullptr, out_h, o.colour_matrix, o.colour_range);
  settings.codec = o.codec;
  settings.crf = o.crf;
  settings.extra = o.encoder_args;
  if (source.has_audio()) {
    settings.audio = &media;
    settings.audio_codecs = source.audio_codecs();
    if (const std::string encoder = audio_encoder(settings); !encoder.empty() && sequence_name(o.output, 0).empty()) {
      std::string codecs;
      for (const std::string& c : settings.audio_codecs) codecs += (codecs.empty() ? "" : ", ") + c;
      std::fprintf(stderr, "glintmask-run: the input's audio (%s) cannot go into %s as it is: it is encoded as %s\n",
                   codecs.c_str(), o.output.c_str(), audio_encoder_name(encoder).c_str());
    }
  }
  settings.segment = Segment{o.start, o.duration, o.frames};
  settings.first_number = first_output_number(o.start_number, media);
  auto sink = std::make_unique<VideoSink>(std::move(settings));
  if (!sink->check()) {
    error = sink->error();
    return nullptr;
  }
  return sink;
}

Progress::Mode progress_mode(const RunOptions& o) {
  if (o.quiet) return Progress::Mode::off;
  return isatty(STDERR_FILENO) ? Progress::Mode::terminal : Progress::Mode::lines;
}

int run(const RunOptions& o) {
  // Input and output first: a bad file or folder fails before anything is loaded or rendered.
  const MediaInput media = classify_input(o.input);
  std::unique_ptr<FrameSource> source;
  std::unique_ptr<FrameSink> sink;
  std::string error;
  int code = 1;
  int out_w = o.width ? o.width : 640, out_h = o.height ? o.height : 360;
  int hw = 0, hh = 0;            // the input texture's size
  int frame_w = 0, frame_h = 0;  // the region of it the picture fills
  bool fitted = false;
  if (!o.output.empty()) {
    if (std::string why = output_problem(o.output, o.input); !why.empty()) return fail(why);
    if (std::string why = overwrite_problem(o.output, media); !why.empty()) return fail(why);
    if (!(source = open_source(o, media, error, code))) return fail(error, code);
    out_w = o.width ? o.width : source->width();
    out_h = o.height ? o.height : source->height();
    // A picture of another shape than --size is fitted here; one of the same shape the plug-in scales.
    fitted = o.fit != Fit::stretch && long(source->width()) * out_h != long(source->height()) * out_w;
    frame_w = fitted ? out_w : source->width();
    frame_h = fitted ? out_h : source->height();
    hw = o.pad_width ? o.pad_width : frame_w;
    hh = o.pad_height ? o.pad_height : frame_h;
    if (hw < frame_w || hh < frame_h)
      return fail("--pad " + std::to_string(hw) + "x" + std::to_string(hh) + " is smaller than the input (" +
                      std::to_string(frame_w) + "x" + std::to_string(frame_h) + ")",
                  2);
    if (!(sink = open_sink(o, *source, media, out_w, out_h, error, code))) return fail(error, code);
    sink = std::make_unique<WriteBehindSink>(std::move(sink));  // frames written while the next is drawn
  }

  // The context is declared before the plug-in so that the plug-in is unloaded while it is current.
  HeadlessGL gl;
  FFGLPlugin plugin;
  if (!plugin.load(o.plugin) || !plugin.initialise() || !plugin.query_params()) return fail(plugin.error());

  if (!gl.create(4, 1, o.gl_debug)) return fail("no GL context: " + gl.error());
  // Plug-ins built with the FFGL SDK call GL through the process's GLEW without initialising it.
  if (!load_gl_entry_points()) return fail("cannot load the OpenGL entry points (GLEW)");
  if (o.gl_debug && !start_gl_debug_log()) return fail("--gl-debug: this GL driver offers no debug output (KHR_debug)");

  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (std::max({hw, hh, out_w, out_h}) > max_size)
    return fail("textures larger than " + std::to_string(max_size) + " pixels are not supported by this GL");
  GLTexture input_tex, output_tex;
  GLFramebuffer fbo;
  if (source) create_input_texture(hw, hh, input_tex);
  bool complete = make_output(out_w, out_h, output_tex, fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) return fail("cannot create a " + std::to_string(out_w) + "x" + std::to_string(out_h) + " framebuffer");
  gl_pending_errors();  // the host's own, if any, are not the plug-in's
  take_gl_debug_messages();

  if (!plugin.instantiate(uint32_t(out_w), uint32_t(out_h)))
    return fail("instantiation of plug-in \"" + plugin.info().name +
                "\" failed (code 18); its own messages, such as a shader compiler log, are above");
  if (!report_plugin_leftovers(o, "after instantiation", gl_state_differences())) return 1;

  if (o.list_params) {
    print_param_list(stdout, plugin.info(), plugin.params());
    std::fflush(stdout);
  }

  for (const std::string& set : o.sets) {
    std::string name, text;
    if (!split_assignment(set, name, text)) return fail("--set expects Name=Value, got \"" + set + "\"", 2);
    const ParamInfo* p = find_param(plugin.params(), name);
    if (!p) return fail("unknown parameter \"" + name + "\" (see --list-params)", 2);
    ParamValue value;
    if (!parse_param_value(*p, text, value, error)) return fail(error, 2);
    bool ok = value.is_text ? plugin.set_text(p->index, value.text) : plugin.set_float(p->index, value.number);
    if (!ok) return fail("the plug-in refused value \"" + text + "\" for parameter " + p->shown_name());
  }
  if (!o.sets.empty() && !report_plugin_leftovers(o, "after setting parameters", gl_state_differences())) return 1;

  if (source) {
    source = std::make_unique<ReadAheadSource>(std::move(source), [] { return g_stop_signal != 0; });
    // Stops the input and completes the output, so that the frames rendered so far stay playable.
    auto stop = [&](const std::string& message) {
      source->stop();
      sink->finish();
      return message.empty() ? 1 : fail(message);
    };
    const Rational rate = source->rate();
    const ffgl::FFGLTextureStruct texture{uint32_t(frame_w), uint32_t(frame_h), uint32_t(hw), uint32_t(hh),
                                          input_tex.name};
    Progress progress(progress_mode(o), stderr, source->label());
    const auto started = std::chrono::steady_clock::now();
    Image frame, fitted_frame, out;
    const bool still = o.input.empty() || is_still_picture(o.input);
    long done = 0;
    catch_stop_signals(on_stop_signal);
    StageTimes times;
    using Clock = std::chrono::steady_clock;
    const auto seconds_since = [](Clock::time_point& mark) {  // and moves the mark to now
      const Clock::time_point now = Clock::now();
      const double s = std::chrono::duration<double>(now - mark).count();
      mark = now;
      return s;
    };
    for (long i = 0; !g_stop_signal; ++i) {
      Clock::time_point mark = Clock::now();
      const FrameSource::Next next = source->next(frame);
      times.decode += seconds_since(mark);
      if (next == FrameSource::Next::end || next == FrameSource::Next::interrupted) break;
      if (next == FrameSource::Next::failed) return stop(source->error());
      // The frame's own time: frame i of the rendered part is i frame periods after --start.
      const double offset = double(i) * double(rate.den) / double(rate.num);
      if (o.live)  // a live host gets frames at their rate, not as fast as they can be drawn
        std::this_thread::sleep_until(started + std::chrono::duration<double>(offset));
      mark = Clock::now();  // the pacing wait is no stage; preparing the picture is part of the upload
      if (!fitted) {
        premultiply(frame);
      } else {
        if (!still || fitted_frame.rgba.empty()) {  // a still picture is the same every frame: fitted once
          premultiply(frame);
          fit_picture(frame, out_w, out_h, o.fit, fitted_frame);
        }
        frame = fitted_frame;  // the upload turns its copy upside down
      }
      upload_frame(frame, input_tex);  // the copy is taken during the call; no wait for the GPU here
      times.upload += seconds_since(mark);
      take_gl_debug_messages();  // the host's own

      const double seconds = o.start + offset;
      const double beats = seconds * o.bpm / 60.0;
      plugin.set_time(seconds);
      plugin.set_beat(float(o.bpm), float(std::fmod(beats / 4.0, 1.0)));  // four beats to the bar
      plugin.take_events();

      glBindFramebuffer(GL_FRAMEBUFFER, fbo.name);
      glViewport(0, 0, out_w, out_h);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      const std::string when = "after frame " + std::to_string(i + 1);
      mark = Clock::now();
      if (!plugin.process(&texture, fbo.name))
        return stop("frame " + std::to_string(i + 1) + " failed: the plug-in returned FF_FAIL for code 17");
      glFinish();  // the frame drawn to completion: the read-back would wait for it anyway
      times.render += seconds_since(mark);
      std::vector<std::string> diff = gl_state_differences();
      for (std::string& d : gl_host_target_differences(fbo.name, 0, 0, out_w, out_h)) diff.push_back(std::move(d));
      if (!report_plugin_leftovers(o, when, std::move(diff))) return stop("");
      plugin.take_events();

      mark = Clock::now();
      read_output(fbo.name, out_w, out_h, out);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      times.readback += seconds_since(mark);
      if (!sink->write(out)) return stop(sink->error());
      times.encode += seconds_since(mark);
      progress.update(++done, source->total(), &times);
    }
    progress.finish(done, source->total(), &times);
    source->stop();
    if (!sink->finish()) return fail(sink->error());
    if (!g_stop_signal && (source->ended_early() || !source->decoder_messages().empty())) {
      // The frames rendered are a complete, playable output either way; say what is missing.
      std::string what = o.input + (source->ended_early() ? " ended early, at frame " + std::to_string(done) + " of " +
                                                                std::to_string(source->total()) + " announced"
                                                          : " had decoding errors");
      if (!source->decoder_messages().empty()) what += " (ffmpeg: " + source->decoder_messages() + ")";
      what += "; the " + std::to_string(done) + " frame" + (done == 1 ? "" : "s") + " rendered are in " + o.output;
      if (source->ended_early() && !o.allow_partial) {
        plugin.deinstantiate();
        return fail(what + " (--allow-partial accepts a partial input)");
      }
      std::fflush(stdout);
      std::fprintf(stderr, "glintmask-run: warning: %s\n", what.c_str());
    }
    if (g_stop_signal) {
      const int signal = g_stop_signal;
      plugin.deinstantiate();
      std::fprintf(stderr, "glintmask-run: interrupted after %ld frame%s; %s holds them\n", done, done == 1 ? "" : "s",
                   o.output.c_str());
      return 128 + signal;
    }
  }

  if (!plugin.deinstantiate()) return fail(plugin.error());
  if (!report_plugin_leftovers(o, "after deinstantiation", gl_state_differences())) return 1;
  plugin.unload();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = utf8_arguments(argc, argv);
  std::vector<char*> arg_pointers;
  for (std::string& a : args) arg_pointers.push_back(a.data());
  RunOptions options;
  std::string error;
  if (!parse_run_options(int(arg_pointers.size()), arg_pointers.data(), options, error)) {
    std::fprintf(stderr, "glintmask-run: error: %s (see glintmask-run --help)\n", error.c_str());
    return 2;
  }
  if (options.help || options.version) {
    std::fputs(options.help ? run_usage() : run_version(), stdout);
    return 0;
  }
  // Read by the plug-in once per process, so set before it is loaded: synchronous detection sees
  // every frame's faces and the host clock follows the frame times, which makes renders repeatable.
  for (const char* name : {"FX_FACE_SYNC", "FX_DEMO_CLOCK"}) set_environment(name, options.live ? nullptr : "1");
  return run(options);
}
