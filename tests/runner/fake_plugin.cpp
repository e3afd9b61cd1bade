// A tiny FFGL 2.1 effect written straight against the binary interface, for driving glintmask-run
// in tests: it draws its input multiplied by a tint colour (option) and a gain, optionally
// inverted. Like plug-ins built with the FFGL SDK on Linux, it calls GL through the process's GLEW
// and never initialises it: the host must have loaded the entry points.
//
// It reports what the host sends on standard output ("fake: set Gain = 0.5", "fake: frame ...").
// FAKE_PLUGIN_MODE selects a misbehaviour: old-api (reports API 1.0), source (reports a source
// plug-in), bad-shader (instantiation fails after printing a compiler log), fail-frame (every
// frame fails), leak-state (frames leave a program, blending and a texture on unit 3 behind),
// gl-error (frames leave GL_INVALID_ENUM pending).
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "sdk/ffgl_abi.h"

using namespace ffgl;

namespace {

// Implements a small effect behind one entry point: plugMain hands each code to dispatch and
// flushes what was printed. General queries are answered from constant tables, while
// FF_INSTANTIATE_GL compiles the shaders and returns the address of a new Instance. The host
// passes that address back as the id, and later calls set its values, draw with it and finally
// delete it. The parameter number is the shared key: it indexes kParams as well as the value and
// text arrays of an instance. The selected mode, the log callback and the two info structures are
// common to all instances.
struct Param {
  const char* name;
  const char* display;
  const char* group;
  uint32_t type;
  float def, min, max;
};

// A row's position is its parameter number, and other code relies on it: process reads 0, 1 and 2
// as tint, gain and invert, and the extension queries expect the file parameter at 4. An empty
// display or group copies zero bytes and leaves the host's buffer as it was.
const Param kParams[] = {
    {"Tint", "Tint Colour", "Look", FF_TYPE_OPTION, 0.75f, 0, 1},
    {"Gain", "", "Look", FF_TYPE_STANDARD, 1, 0, 2},
    {"Invert", "", "", FF_TYPE_BOOLEAN, 0, 0, 1},
    {"Caption", "", "", FF_TYPE_TEXT, 0, 0, 1},
    {"Mask", "", "", FF_TYPE_FILE, 0, 0, 1},
};
// Taken from the table, so the arrays in Instance and the bounds checks follow when a row is
// added.
constexpr uint32_t kNumParams = sizeof kParams / sizeof kParams[0];
// Tint entries: the value the host sends is not the entry index.
const char* const kTintNames[] = {"Red", "Green", "Blue", "White"};
// The values are 0.25 apart, so process gets the index back by multiplying by 4: 0.75 gives 3,
// White, which is also the default.
const float kTintValues[] = {0, 0.25f, 0.5f, 0.75f};
// Must keep the order of kTintNames and kTintValues, as one index serves all three.
const float kTintColours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
const char* const kMaskExtensions[] = {"png", "jpg"};

// The variable is read once, on the first call; changing it later in the same process has no
// effect. Unset gives an empty string, which matches none of the modes.
std::string mode() {
  static const std::string m = platform::env("FAKE_PLUGIN_MODE").value_or("");
  return m;
}

// Null until the host calls SetLogCallback, so it is tested before each use.
LogCallbackFn g_log = nullptr;

// Both arrays have a slot for each parameter, but only one of the two is used, depending on its
// type. Texts start empty and change only when the host sets them.
struct Instance {
  float values[kNumParams] = {};
  std::string texts[kNumParams];
  GLuint program = 0, vao = 0;
  double time = 0;
  float bpm = 120, phase = 0;
};

// Needs no vertex buffer: the vertex number gives the corner, 0 to 3 becoming (0,0), (1,0), (0,1)
// and (1,1). For vertex 2, 2 & 1 is 0 and 2 >> 1 is 1. As a strip the four cover the whole
// viewport.
const char* kVertex = R"(#version 410 core
uniform vec2 maxUV;
out vec2 uv;
void main() {
  vec2 p = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  uv = p * maxUV;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Colours are treated as premultiplied, so they are held between 0 and alpha and inverted against
// alpha instead of 1: with alpha 0.5, a channel of 0.2 becomes 0.3.
const char* kFragment = R"(#version 410 core
uniform sampler2D inputTexture;
uniform vec3 tint;
uniform float gain;
uniform bool invert;
in vec2 uv;
out vec4 color;
void main() {
  vec4 c = texture(inputTexture, uv);
  vec3 rgb = clamp(c.rgb * tint * gain, 0.0, c.a);
  color = vec4(invert ? c.a - rgb : rgb, c.a);
}
)";

// Returns 0 on failure, after printing the log and deleting the shader, so the caller frees only
// non-zero results.
GLuint compile(GLenum stage, const char* text) {
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::printf("Fragment Shader error: %s\n", log);
    std::fflush(stdout);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The pointer member is cleared first because the integer fills only half of it on 64-bit
// platforms; a host that reads the result as a pointer would otherwise see undefined upper bytes.
FFMixed uint_result(uint32_t v) {
  FFMixed m;
  m.PointerValue = nullptr;
  m.UIntValue = v;
  return m;
}

// Only the address is handed out, so the target must outlive the call. Tables and static
// structures do; a parameter's text lasts until it is set again or the instance is deleted.
FFMixed ptr_result(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}

// Carries the bits of the float, not its rounded value: 1.0 becomes 0x3F800000.
FFMixed float_result(float f) {
  FFMixed m = uint_result(0);
  std::memcpy(&m.UIntValue, &f, sizeof f);
  return m;
}

FFMixed fail_pointer() { return uint_result(FF_FAIL); }

// Copies at most maxToWrite bytes, so a limit of 4 turns "Tint Colour" into "Tint".
void copy_string(const GetStringStruct* s, const char* text) {  // no terminating NUL, as the ABI says
  std::memcpy(s->stringBuffer.address, text, std::min<size_t>(s->stringBuffer.maxToWrite, std::strlen(text)));
}

FFMixed instantiate(const FFGLViewportStruct* vp) {
  // GLEW's entry points are function pointers that stay null until they are loaded, and calling
  // one would crash.
  if (!glCreateShader) {
    std::printf("fake: GL entry points are not loaded\n");
    return fail_pointer();
  }
  std::printf("fake: instantiate %ux%u\n", vp->width, vp->height);
  GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
  GLuint fs = compile(GL_FRAGMENT_SHADER, mode() == "bad-shader" ? "#version 410 core\nvoid main( { }\n" : kFragment);
  // Both stages are compiled before this test, so the one that succeeded has to be freed here.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return fail_pointer();
  }
  auto* in = new Instance;
  in->program = glCreateProgram();
  glAttachShader(in->program, vs);
  glAttachShader(in->program, fs);
  glLinkProgram(in->program);
  // An attached shader is only marked for deletion and goes away together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  // The vertex array stays empty, but a core profile refuses to draw without one bound.
  glGenVertexArrays(1, &in->vao);
  for (uint32_t i = 0; i < kNumParams; ++i) in->values[i] = kParams[i].def;
  return ptr_result(in);
}

FFResult process(Instance* in, const ProcessOpenGLStruct* frame) {
  // Printed before the checks, so a frame that fails is reported as well.
  std::printf("fake: frame time=%.4f bpm=%g phase=%.4f\n", in->time, in->bpm, in->phase);
  if (mode() == "fail-frame" || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0])
    return FF_FAIL;
  const FFGLTextureStruct& t = *frame->inputTextures[0];
  // Rounds to the nearest entry, so 0.3 gives 1.2 and then 1. The clamp keeps the subscript inside
  // the table: 1.0 gives 4, which becomes 3.
  int tint = int(std::lround(in->values[0] * 4));
  tint = tint < 0 ? 0 : tint > 3 ? 3 : tint;
  glUseProgram(in->program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t.Handle);
  glUniform1i(glGetUniformLocation(in->program, "inputTexture"), 0);
  // The image may fill only part of the texture; 96 used columns out of 128 give 0.75, and
  // sampling stops there.
  glUniform2f(glGetUniformLocation(in->program, "maxUV"), float(t.Width) / float(t.HardwareWidth),
              float(t.Height) / float(t.HardwareHeight));
  glUniform3fv(glGetUniformLocation(in->program, "tint"), 1, kTintColours[tint]);
  glUniform1f(glGetUniformLocation(in->program, "gain"), in->values[1]);
  glUniform1i(glGetUniformLocation(in->program, "invert"), in->values[2] != 0);
  glBindVertexArray(in->vao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  if (mode() == "leak-state") {
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, t.Handle);
    glActiveTexture(GL_TEXTURE0);
    // Unit 0 is still cleaned up, so the texture left behind is the one on unit 3.
    glBindTexture(GL_TEXTURE_2D, 0);
    return FF_SUCCESS;  // program stays bound
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  if (mode() == "gl-error") glEnable(GL_TEXTURE_2D);  // not a capability of core profiles
  return FF_SUCCESS;
}

// Numbers arrive as float bits and are stored without a range check, so a Gain of 5 stays 5
// although its maximum is 2. A null text is stored as an empty string.
FFResult set_parameter(Instance* in, const SetParameterStruct* s) {
  uint32_t i = s->ParameterNumber;
  if (i >= kNumParams) return FF_FAIL;
  if (kParams[i].type == FF_TYPE_TEXT || kParams[i].type == FF_TYPE_FILE) {
    const char* text = static_cast<const char*>(s->NewParameterValue.PointerValue);
    in->texts[i] = text ? text : "";
    std::printf("fake: set %s = \"%s\"\n", kParams[i].name, in->texts[i].c_str());
  } else {
    std::memcpy(&in->values[i], &s->NewParameterValue.UIntValue, sizeof(float));
    std::printf("fake: set %s = %g\n", kParams[i].name, double(in->values[i]));
  }
  return FF_SUCCESS;
}

FFMixed dispatch(uint32_t code, FFMixed input, void* id) {
  // Static, because the host receives the addresses of these structures and may read them after
  // the call returns.
  static PluginInfoStruct info = {2, 1, {'F', 'K', 'T', 'N'}, "Fake Tint", FF_EFFECT};
  static PluginExtendedInfoStruct ext = {1, 0, "", "", 0, nullptr};
  auto* in = static_cast<Instance*>(id);
  // The same input is viewed both as a number and as a pointer; the code decides which view is
  // valid, and pair must not be dereferenced before its own cases.
  const uint32_t index = input.UIntValue;
  const auto* pair = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
  switch (code) {
    case FF_GET_INFO:
      // Filled in on each request, since the initial values above don't depend on the mode.
      info.APIMajorVersion = mode() == "old-api" ? 1 : 2;
      info.APIMinorVersion = mode() == "old-api" ? 0 : 1;
      info.PluginType = mode() == "source" ? FF_SOURCE : FF_EFFECT;
      return ptr_result(&info);
    case FF_INITIALISE_V2:
      if (g_log) g_log("fake: initialised");
      std::printf("fake: env FX_FACE_SYNC=%s FX_DEMO_CLOCK=%s\n", platform::env("FX_FACE_SYNC").value_or("-").c_str(),
                  platform::env("FX_DEMO_CLOCK").value_or("-").c_str());
      return uint_result(FF_SUCCESS);
    case FF_DEINITIALISE: std::printf("fake: deinitialise\n"); return uint_result(FF_SUCCESS);
    case FF_GET_EXTENDED_INFO: return ptr_result(&ext);
    case FF_GET_PLUGIN_CAPS:
      // The comparison yields 1 or 0. That 1 means yes for the time capability, and one input
      // frame for the minimum and the maximum.
      return uint_result(index == FF_CAP_SET_TIME || index == FF_CAP_MINIMUM_INPUT_FRAMES ||
                         index == FF_CAP_MAXIMUM_INPUT_FRAMES);
    case FF_GET_NUM_PARAMETERS: return uint_result(kNumParams);
    case FF_GET_PARAMETER_NAME: return index < kNumParams ? ptr_result(kParams[index].name) : ptr_result(nullptr);
    case FF_GET_PARAMETER_TYPE: return uint_result(index < kNumParams ? kParams[index].type : FF_FAIL);
    case FF_GET_PARAMETER_DEFAULT:
      if (index >= kNumParams) return uint_result(FF_FAIL);
      if (kParams[index].type == FF_TYPE_TEXT) return ptr_result("hello");
      if (kParams[index].type == FF_TYPE_FILE) return ptr_result("");
      return float_result(kParams[index].def);
    case FF_GET_RANGE: {
      auto* r = static_cast<GetRangeStruct*>(input.PointerValue);
      if (r->parameterNumber >= kNumParams) return uint_result(FF_FAIL);
      r->range = {kParams[r->parameterNumber].min, kParams[r->parameterNumber].max};
      return uint_result(FF_SUCCESS);
    }
    case FF_GET_PARAMETER_USAGE: return uint_result(0);
    case FF_GET_PARAMETER_VISIBILITY: return uint_result(FF_TRUE);
    case FF_GET_PARAM_GROUP:
    case FF_GET_PARAM_DISPLAY_NAME: {
      auto* s = static_cast<GetStringStruct*>(input.PointerValue);
      // The group needs no instance, but the display name is refused without one.
      if (!s || s->parameterNumber >= kNumParams || (code == FF_GET_PARAM_DISPLAY_NAME && !in))
        return uint_result(FF_FAIL);
      copy_string(s,
                  code == FF_GET_PARAM_GROUP ? kParams[s->parameterNumber].group : kParams[s->parameterNumber].display);
      return uint_result(FF_SUCCESS);
    }
    case FF_GET_NUM_PARAMETER_ELEMENTS: return uint_result(index == 0 ? 4 : 1);
    case FF_GET_PARAMETER_ELEMENT_NAME:
      return pair->ParameterNumber == 0 && pair->ElementNumber < 4 ? ptr_result(kTintNames[pair->ElementNumber])
                                                                   : ptr_result(nullptr);
    case FF_GET_PARAMETER_ELEMENT_VALUE:
      return float_result(pair->ParameterNumber == 0 && pair->ElementNumber < 4 ? kTintValues[pair->ElementNumber] : 0);
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: return uint_result(index == 4 ? 2 : 0);
    case FF_GET_FILE_PARAMETER_EXTENSION:
      return pair->ParameterNumber == 4 && pair->ElementNumber < 2 ? ptr_result(kMaskExtensions[pair->ElementNumber])
                                                                   : ptr_result(nullptr);
    case FF_INSTANTIATE_GL: return instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    default: break;
  }
  // The codes below use the instance, so a null id ends here.
  if (!in) return uint_result(FF_FAIL);
  switch (code) {  // instance calls
    case FF_DEINSTANTIATE_GL:
      glDeleteProgram(in->program);
      glDeleteVertexArrays(1, &in->vao);
      // The id the host holds is invalid from here on and must not be passed again.
      delete in;
      return uint_result(FF_SUCCESS);
    case FF_PROCESS_OPENGL:
      if (g_log) g_log("fake: frame drawn");  // every frame: the host shows it at most once a second
      return uint_result(process(in, static_cast<const ProcessOpenGLStruct*>(input.PointerValue)));
    case FF_SET_PARAMETER:
      return uint_result(set_parameter(in, static_cast<const SetParameterStruct*>(input.PointerValue)));
    case FF_GET_PARAMETER:
      if (index >= kNumParams) return uint_result(FF_FAIL);
      if (kParams[index].type == FF_TYPE_TEXT || kParams[index].type == FF_TYPE_FILE)
        return ptr_result(in->texts[index].c_str());
      return float_result(in->values[index]);
    case FF_SET_TIME: in->time = *static_cast<const double*>(input.PointerValue); return uint_result(FF_SUCCESS);
    case FF_SET_BEATINFO: {
      const auto* b = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
      in->bpm = b->bpm;
      in->phase = b->barPhase;
      return uint_result(FF_SUCCESS);
    }
    case FF_SET_HOSTINFO:
    case FF_SET_SAMPLERATE: return uint_result(FF_SUCCESS);
    default: return uint_result(FF_FAIL);
  }
}

}  // namespace

// C linkage keeps the name unmangled for a lookup by name, and default visibility exports it even
// if the build hides symbols. The flush after each call keeps the output current when stdout is a
// pipe.
extern "C" __attribute__((visibility("default"))) FFMixed plugMain(uint32_t code, FFMixed input, void* id) {
  FFMixed r = dispatch(code, input, id);
  std::fflush(stdout);
  return r;
}

extern "C" __attribute__((visibility("default"))) void SetLogCallback(LogCallbackFn log) { g_log = log; }
