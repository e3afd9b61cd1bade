/*
 * Drives an effect plug-in by numbered calls to its one entry point, plugMain, and copies the
 * answers into info_ and params_. The order is load(), initialise(), query_params(),
 * instantiate(), then the setters and process(), with unload() at the end. Arguments and results
 * travel as FFMixed, a union of a 32-bit integer and a pointer, which the small helpers below pack
 * and unpack. Calls about a live instance also carry instance_, which is null until instantiate()
 * succeeds.
 */
#include "ffgl_plugin.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "log_throttle.h"
#include "plugin_library.h"

using namespace ffgl;

namespace {

// Integer inputs travel in the low half of a zeroed 8-byte value.
FFMixed mixed_uint(uint32_t v) {
  FFMixed m;
  // Clears the pointer member first: writing UIntValue alone would leave the upper four bytes of a
  // 64-bit value undefined.
  m.PointerValue = nullptr;
  m.UIntValue = v;
  return m;
}

FFMixed mixed_ptr(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}

// Floats are carried bit for bit in the low 32 bits.
float mixed_float(FFMixed m) {
  // memcpy reinterprets the bits without breaking aliasing rules, where a cast would convert the
  // number: 0x3F800000 becomes 1.0, not 1065353216.0.
  float f;
  std::memcpy(&f, &m.UIntValue, sizeof f);
  return f;
}

uint32_t float_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// For character arrays that may be filled to the last byte with no NUL: strnlen stops at n, so the
// read never leaves the field.
std::string fixed_string(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

std::string string_result(FFMixed m) {
  // A failed call gives an empty string, so callers cannot tell it from a name that is really
  // empty.
  return is_fail_pointer(m.PointerValue) ? std::string() : std::string(static_cast<const char*>(m.PointerValue));
}

// What the plug-in says through the host's log, on standard error: prefixed, and each distinct
// message at most once a second.
void log_from_plugin(const char* message) {
  static std::mutex mutex;  // plug-ins may log from any thread
  static LogThrottle throttle;
  if (!message) return;
  // The steady clock never jumps back when the system time is set, which the throttle's one-second
  // comparison relies on.
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // Covers both the throttle's map, which has no lock of its own, and the print.
  std::lock_guard<std::mutex> lock(mutex);
  if (throttle.admit(message, now)) std::fprintf(stderr, "plug-in log: %s\n", message);
}

}  // namespace

const char* param_type_name(uint32_t type) {
  switch (type) {
    case FF_TYPE_BOOLEAN: return "boolean";
    case FF_TYPE_EVENT: return "event";
    case FF_TYPE_RED: return "red";
    case FF_TYPE_GREEN: return "green";
    case FF_TYPE_BLUE: return "blue";
    case FF_TYPE_XPOS: return "xpos";
    case FF_TYPE_YPOS: return "ypos";
    case FF_TYPE_STANDARD: return "standard";
    case FF_TYPE_OPTION: return "option";
    case FF_TYPE_BUFFER: return "buffer";
    case FF_TYPE_INTEGER: return "integer";
    case FF_TYPE_FILE: return "file";
    case FF_TYPE_TEXT: return "text";
    case FF_TYPE_HUE: return "hue";
    case FF_TYPE_SATURATION: return "saturation";
    case FF_TYPE_BRIGHTNESS: return "brightness";
    case FF_TYPE_ALPHA: return "alpha";
    default: return "unknown";
  }
}

FFGLPlugin::~FFGLPlugin() { unload(); }

bool FFGLPlugin::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

// Needs a successful load(): plug_main_ is called without a null check, here and in the two
// variants below.
FFMixed FFGLPlugin::call(uint32_t code, FFMixed input, void* instance) const {
  return plug_main_(code, input, instance);
}

FFMixed FFGLPlugin::call(uint32_t code, uint32_t input) const { return plug_main_(code, mixed_uint(input), nullptr); }

FFMixed FFGLPlugin::call_instance(uint32_t code, const void* input) const {
  return plug_main_(code, mixed_ptr(input), instance_);
}

bool FFGLPlugin::load(const std::string& path) {
  std::string why;
  library_ = plugin_library::open(path, why);
  if (!library_) return fail("cannot load plug-in " + path + ": " + why);
  // When this lookup fails the library stays open in library_ until unload() or the destructor
  // closes it.
  plug_main_ = reinterpret_cast<PlugMainFn>(plugin_library::symbol(library_, "plugMain", &why));
  if (!plug_main_) return fail(path + " is not an FFGL plug-in (no plugMain): " + why);
  if (auto set_log = reinterpret_cast<SetLogCallbackFn>(plugin_library::symbol(library_, "SetLogCallback")))
    set_log(log_from_plugin);
  return true;
}

// Reads the plug-in's identity and refuses an unsuitable one before FF_INITIALISE_V2 is sent, so a
// refused plug-in needs no deinitialising. The calls after that are optional: a failure there
// leaves defaults or empty strings in info_ and does not fail the method.
bool FFGLPlugin::initialise() {
  FFMixed r = call(FF_GET_INFO);
  if (is_fail_pointer(r.PointerValue)) return fail("the plug-in returned no information (code 0)");
  const auto* pi = static_cast<const PluginInfoStruct*>(r.PointerValue);
  info_.api_major = pi->APIMajorVersion;
  info_.api_minor = pi->APIMinorVersion;
  info_.id = fixed_string(pi->PluginUniqueID, sizeof pi->PluginUniqueID);
  info_.name = fixed_string(pi->PluginName, sizeof pi->PluginName);
  info_.type = pi->PluginType;
  if (info_.api_major < 2)
    return fail("plug-in \"" + info_.name + "\" uses FFGL API " + std::to_string(info_.api_major) + "." +
                std::to_string(info_.api_minor) + "; version 2 or later is needed");
  if (info_.type != FF_EFFECT)
    return fail("plug-in \"" + info_.name + "\" is not an effect (type " + std::to_string(info_.type) + ")");

  if (call(FF_INITIALISE_V2).UIntValue != FF_SUCCESS) return fail("plug-in initialisation (code 34) failed");
  // Set only after success, because unload() sends FF_DEINITIALISE on the strength of this flag.
  initialised_ = true;

  r = call(FF_GET_EXTENDED_INFO);
  if (!is_fail_pointer(r.PointerValue)) {
    const auto* ext = static_cast<const PluginExtendedInfoStruct*>(r.PointerValue);
    info_.version_major = ext->PluginMajorVersion;
    info_.version_minor = ext->PluginMinorVersion;
    if (ext->Description) info_.description = ext->Description;
    if (ext->About) info_.about = ext->About;
  }
  // Comparing with FF_TRUE makes every other answer, a failure code included, count as not
  // supported.
  info_.caps_set_time = call(FF_GET_PLUGIN_CAPS, FF_CAP_SET_TIME).UIntValue == FF_TRUE;
  info_.min_inputs = call(FF_GET_PLUGIN_CAPS, FF_CAP_MINIMUM_INPUT_FRAMES).UIntValue;
  info_.max_inputs = call(FF_GET_PLUGIN_CAPS, FF_CAP_MAXIMUM_INPUT_FRAMES).UIntValue;
  info_.caps_top_left = call(FF_GET_PLUGIN_CAPS, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION).UIntValue == FF_TRUE;
  info_.short_name = string_result(call(FF_GET_PLUGIN_SHORT_NAME));
  // Thumbnail: size pass, then the data pass into a buffer of that size.
  GetThumbnailStruct thumb{};
  if (call(FF_GET_THUMBNAIL, mixed_ptr(&thumb), nullptr).UIntValue == FF_SUCCESS && thumb.width > 0 &&
      thumb.height > 0 && thumb.width <= 1024 && thumb.height <= 1024) {
    // The size check above limits this to 1024 x 1024 pixels of 4 bytes, 4 MiB, whatever the
    // plug-in reports. The pixels are dropped at the end of the block; only the size is kept, and
    // only if the data pass succeeded.
    std::vector<uint32_t> pixels(size_t(thumb.width) * thumb.height);
    thumb.rgbaPixelBuffer = pixels.data();
    if (call(FF_GET_THUMBNAIL, mixed_ptr(&thumb), nullptr).UIntValue == FF_SUCCESS) {
      info_.thumbnail_width = thumb.width;
      info_.thumbnail_height = thumb.height;
    }
  }
  return true;
}

bool FFGLPlugin::query_params() {
  uint32_t n = call(FF_GET_NUM_PARAMETERS).UIntValue;
  if (n == FF_FAIL) return fail("the plug-in did not report its parameter count (code 4)");
  // Rebuilding the list also discards the display names, which instantiate() fills in, so this has
  // to run before it.
  params_.clear();
  for (uint32_t i = 0; i < n; ++i) {
    ParamInfo p;
    p.index = i;
    p.name = string_result(call(FF_GET_PARAMETER_NAME, i));
    // The type must be known before the default is read: is_text() decides whether that answer is
    // a string pointer or the bits of a float.
    p.type = call(FF_GET_PARAMETER_TYPE, i).UIntValue;
    FFMixed def = call(FF_GET_PARAMETER_DEFAULT, i);
    if (p.is_text())
      p.default_text = string_result(def);
    else
      p.default_value = mixed_float(def);
    GetRangeStruct range{};
    range.parameterNumber = i;
    // Preset to the usual range, so that a plug-in which reports success without writing the
    // struct still yields 0 to 1.
    range.range = {0.f, 1.f};
    if (call(FF_GET_RANGE, mixed_ptr(&range), nullptr).UIntValue == FF_SUCCESS) {
      p.min = range.range.min;
      p.max = range.range.max;
    }
    uint32_t usage = call(FF_GET_PARAMETER_USAGE, i).UIntValue;
    p.usage = usage == FF_FAIL ? 0 : usage;
    // Only an explicit FF_FALSE hides a parameter; a plug-in that does not know this call leaves
    // it visible.
    p.visible = call(FF_GET_PARAMETER_VISIBILITY, i).UIntValue != FF_FALSE;
    // Zeroed and offered one byte short: even a 255-character answer is still followed by a NUL.
    char group[256] = {};
    GetStringStruct gs{};
    gs.parameterNumber = i;
    gs.stringBuffer = {group, sizeof group - 1};  // the plug-in writes no terminating NUL
    if (call(FF_GET_PARAM_GROUP, mixed_ptr(&gs), nullptr).UIntValue == FF_SUCCESS) p.group = group;

    if (p.type == FF_TYPE_OPTION) {
      uint32_t count = call(FF_GET_NUM_PARAMETER_ELEMENTS, i).UIntValue;
      if (count == FF_FAIL) count = 0;
      for (uint32_t e = 0; e < count; ++e) {
        GetParameterElementNameStruct q{i, e};
        ParamElement el;
        el.name = string_result(call(FF_GET_PARAMETER_ELEMENT_NAME, mixed_ptr(&q), nullptr));
        el.value = mixed_float(call(FF_GET_PARAMETER_ELEMENT_VALUE, mixed_ptr(&q), nullptr));
        // An entry whose name could not be read is added all the same, with an empty name, so that
        // positions in elements keep matching the plug-in's element indexes.
        p.elements.push_back(std::move(el));
      }
      uint32_t seps = call(FF_GET_NUM_ELEMENT_SEPARATORS, i).UIntValue;
      if (seps == FF_FAIL) seps = 0;
      for (uint32_t s = 0; s < seps; ++s) {
        GetSeparatorElementIndexStruct q{i, s};
        uint32_t at = call(FF_GET_SEPARATORELEMENT_INDEX, mixed_ptr(&q), nullptr).UIntValue;
        if (at != FF_FAIL) p.separators.push_back(at);
      }
    }
    if (p.type == FF_TYPE_FILE) {
      uint32_t count = call(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, i).UIntValue;
      if (count == FF_FAIL) count = 0;
      for (uint32_t e = 0; e < count; ++e) {
        GetFileParameterExtensionStruct q{i, e};
        FFMixed ext = call(FF_GET_FILE_PARAMETER_EXTENSION, mixed_ptr(&q), nullptr);
        // Failed entries are skipped here, unlike option entries, so positions in extensions need
        // not match e.
        if (!is_fail_pointer(ext.PointerValue)) p.extensions.push_back(string_result(ext));
      }
    }
    params_.push_back(std::move(p));
  }
  return true;
}

bool FFGLPlugin::instantiate(uint32_t width, uint32_t height) {
  FFGLViewportStruct viewport{0, 0, width, height};
  FFMixed r = call(FF_INSTANTIATE_GL, mixed_ptr(&viewport), nullptr);
  if (is_fail_pointer(r.PointerValue)) return fail("plug-in instantiation failed (code 18)");
  instance_ = r.PointerValue;

  SetHostinfoStruct host{"glintmask-run", "1.0"};
  // The answers to this call and the next are ignored, so a plug-in that supports neither can
  // still be used.
  call_instance(FF_SET_HOSTINFO, &host);
  call(FF_SET_SAMPLERATE, mixed_uint(48000), instance_);
  // Display names are asked for per instance, hence here and not in query_params(). A failure
  // leaves display_name as it was and shown_name() falls back to the name.
  for (ParamInfo& p : params_) {
    char name[256] = {};
    GetStringStruct gs{};
    gs.parameterNumber = p.index;
    gs.stringBuffer = {name, sizeof name - 1};
    if (call_instance(FF_GET_PARAM_DISPLAY_NAME, &gs).UIntValue == FF_SUCCESS) p.display_name = name;
  }
  return true;
}

bool FFGLPlugin::deinstantiate() {
  if (!instance_) return true;
  uint32_t r = call(FF_DEINSTANTIATE_GL, mixed_uint(0), instance_).UIntValue;
  // Cleared whatever the plug-in answered, so that unload() does not deinstantiate the same
  // pointer a second time.
  instance_ = nullptr;
  return r == FF_SUCCESS || fail("plug-in deinstantiation (code 19) failed");
}

// The order matters: the instance goes first, then the plug-in's global state, and the library
// last, because plugMain's code lives in it. Every field is reset, so a second call, such as the
// destructor's after an explicit unload(), does nothing. After a half-finished load() only the
// library is closed.
void FFGLPlugin::unload() {
  if (plug_main_) {
    deinstantiate();
    if (initialised_) call(FF_DEINITIALISE);
  }
  initialised_ = false;
  plug_main_ = nullptr;
  if (library_) plugin_library::close(library_);
  library_ = nullptr;
}

bool FFGLPlugin::set_float(uint32_t index, float value) {
  SetParameterStruct s{};
  s.ParameterNumber = index;
  // The float's bits go into the integer member unchanged: 0.5 is sent as 0x3F000000.
  s.NewParameterValue = mixed_uint(float_bits(value));
  return call_instance(FF_SET_PARAMETER, &s).UIntValue == FF_SUCCESS;
}

bool FFGLPlugin::set_text(uint32_t index, const std::string& text) {
  SetParameterStruct s{};
  s.ParameterNumber = index;
  s.NewParameterValue = mixed_ptr(text.c_str());  // the plug-in copies it during the call
  return call_instance(FF_SET_PARAMETER, &s).UIntValue == FF_SUCCESS;
}

bool FFGLPlugin::set_time(double seconds) { return call_instance(FF_SET_TIME, &seconds).UIntValue == FF_SUCCESS; }

bool FFGLPlugin::set_beat(float bpm, float bar_phase) {
  SetBeatinfoStruct beat{bpm, bar_phase};
  return call_instance(FF_SET_BEATINFO, &beat).UIntValue == FF_SUCCESS;
}

// A null input is sent as zero textures with a null list. The list and the frame struct live on
// this stack, so they are valid only during the call.
bool FFGLPlugin::process(const FFGLTextureStruct* input, uint32_t host_fbo) {
  FFGLTextureStruct* inputs[1] = {const_cast<FFGLTextureStruct*>(input)};
  ProcessOpenGLStruct frame{};
  frame.numInputTextures = input ? 1 : 0;
  frame.inputTextures = input ? inputs : nullptr;
  frame.HostFBO = host_fbo;
  return call_instance(FF_PROCESS_OPENGL, &frame).UIntValue == FF_SUCCESS;
}

// The first call, with no buffer, asks for the count; the second fills a buffer of that size.
std::vector<ParamEventStruct> FFGLPlugin::take_events() {
  GetParamEventsStruct q{};
  if (call_instance(FF_GET_PARAMETER_EVENTS, &q).UIntValue != FF_SUCCESS || q.numEvents == 0) return {};
  std::vector<ParamEventStruct> events(q.numEvents);
  q.events = events.data();
  if (call_instance(FF_GET_PARAMETER_EVENTS, &q).UIntValue != FF_SUCCESS) return {};
  // The second pass may report a different count. If 3 events were announced and 2 written, 2
  // remain; if 5 are reported, the result stays at the 3 there was room for.
  events.resize(std::min<size_t>(q.numEvents, events.size()));
  return events;
}
