// The quick-start plug-in: owns the host parameters, the main program built from the effect's
// fragment text, the screen quad, the viewport, the clock and the beat, and runs the lifecycle the
// host drives through plugMain.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ffgl_abi.h"
#include "frame_clock.h"
#include "param.h"
#include "screen_quad.h"
#include "shader_program.h"

namespace ffglqs {

// A GL program as the plug-in builds it: a name for it and the texts of its two stages.
struct ProgramText {
  std::string name, vertex, fragment;
};

class Plugin {
 public:
  Plugin();
  virtual ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Host side, called by plugMain.
  ffgl::FFResult InitialiseGL(const ffgl::FFGLViewportStruct& viewport);
  ffgl::FFResult DeinitialiseGL();
  ffgl::FFResult ProcessOpenGL(const ffgl::ProcessOpenGLStruct* pGL);
  ffgl::FFResult Resize(const ffgl::FFGLViewportStruct& viewport);
  void Connect() { connected_ = true; }
  void Disconnect() { connected_ = false; }
  bool IsConnected() const { return connected_; }
  void SetHostTime(double t) { hostTime_ = t; }
  void SetBeatInfo(float bpm, float barPhase) { bpm_ = bpm; barPhase_ = barPhase; }
  void SetHostInfo(const char* name, const char* version);
  void SetSampleRate(uint32_t rate) { sampleRate_ = rate; }

  size_t GetParamCount() const { return params_.size(); }
  Param* GetParam(size_t index) const { return index < params_.size() ? params_[index].get() : nullptr; }
  const std::vector<std::shared_ptr<Param>>& GetParams() const { return params_; }
  std::shared_ptr<Param> FindParam(const std::string& name) const;

  uint32_t GetMinInputs() const { return minInputs_; }
  uint32_t GetMaxInputs() const { return maxInputs_; }

  // The effect's fragment text as handed to the main program (before the standard header).
  const std::string& GetFragmentShader() const { return fragmentShader_; }

  // Every GL program the plug-in can build, with the texts it builds them from (no GL needed):
  // "main" here, effects add theirs.
  virtual std::vector<ProgramText> Programs() const;

 protected:
  // Effect hooks.
  virtual ffgl::FFResult GLInit() { return ffgl::FF_SUCCESS; }
  virtual void PreRender() {}
  virtual ffgl::FFResult RenderFrame(const ffgl::ProcessOpenGLStruct* pGL) = 0;
  virtual void GLRelease() {}

  // Construction-time facilities for effects.
  void AddParam(std::shared_ptr<Param> param) { params_.push_back(std::move(param)); }
  void SetFragmentShader(std::string text) { fragmentShader_ = std::move(text); }
  void SetInputs(uint32_t minInputs, uint32_t maxInputs) { minInputs_ = minInputs; maxInputs_ = maxInputs; }
  float ParamValue(const std::string& name, float fallback) const;

  // The main program's fragment text: the standard header, the parameters' uniforms, the effect's text.
  std::string MainFragmentProgram() const;

  // Sends the standard uniforms of this frame and one uniform per parameter to a bound program.
  void SendStandardAndParamUniforms(ffglex::ShaderProgram& program);

  const ffgl::FFGLViewportStruct& GetViewport() const { return viewport_; }
  double GetHostTime() const { return hostTime_; }
  float GetBarPhase() const { return barPhase_; }
  const FrameTick& GetFrameTick() const { return tick_; }

  ffglex::ShaderProgram mainShader_;
  ffglex::ScreenQuad quad_;

 private:
  std::vector<std::shared_ptr<Param>> params_;
  std::string fragmentShader_;
  ffgl::FFGLViewportStruct viewport_{};
  uint32_t minInputs_ = 0, maxInputs_ = 0;
  bool connected_ = false;
  bool glReady_ = false;
  double hostTime_ = 0.0;
  float bpm_ = 120.f, barPhase_ = 0.f;
  FrameClock clock_;
  FrameTick tick_{};
  std::string hostName_, hostVersion_;
  uint32_t sampleRate_ = 0;
};

// An effect: one input texture.
class Effect : public Plugin {
 public:
  Effect() { SetInputs(1, 1); }

 protected:
  // Single pass: the main program over the quad, the host's input on unit 0.
  ffgl::FFResult RenderFrame(const ffgl::ProcessOpenGLStruct* pGL) override;
};

// Leaves the GL state a host expects back: program 0, texture unit 0 active, no 2D texture on units
// 0..15, vertex array and buffer bindings 0; the host's framebuffer and viewport bound.
void RestoreHostState(GLuint hostFBO, const GLint viewport[4]);

}  // namespace ffglqs
