#include "plugin.h"

#include <cmath>

#include "gl_loader.h"
#include "platform/platform.h"
#include "scoped_bindings.h"
#include "shader_text.h"

namespace ffglqs {

Plugin::Plugin() : clock_(platform::monotonic_ns()) {}
Plugin::~Plugin() = default;

std::shared_ptr<Param> Plugin::FindParam(const std::string& name) const {
  for (const auto& p : params_)
    if (p->GetName() == name) return p;
  return nullptr;
}

float Plugin::ParamValue(const std::string& name, float fallback) const {
  auto p = FindParam(name);
  return p ? p->GetValue() : fallback;
}

void Plugin::SetHostInfo(const char* name, const char* version) {
  hostName_ = name ? name : "";
  hostVersion_ = version ? version : "";
}

std::string Plugin::MainFragmentProgram() const { return AssembleFragmentProgram(params_, fragmentShader_); }

std::vector<ProgramText> Plugin::Programs() const {
  return {{"main", std::string(EffectVertexShader()), MainFragmentProgram()}};
}

ffgl::FFResult Plugin::InitialiseGL(const ffgl::FFGLViewportStruct& viewport) {
  GLint hostViewport[4];
  glGetIntegerv(GL_VIEWPORT, hostViewport);
  GLint hostFBO = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &hostFBO);
  viewport_ = viewport;
  bool ok = mainShader_.Compile(EffectVertexShader(), MainFragmentProgram()) &&
            quad_.Initialise() && GLInit() == ffgl::FF_SUCCESS;
  if (ok) glReady_ = true;
  else {
    GLRelease();
    quad_.Release();
    mainShader_.Release();
  }
  RestoreHostState(static_cast<GLuint>(hostFBO), hostViewport);
  return ok ? ffgl::FF_SUCCESS : ffgl::FF_FAIL;
}

ffgl::FFResult Plugin::DeinitialiseGL() {
  if (connected_) Disconnect();
  GLint hostViewport[4];
  glGetIntegerv(GL_VIEWPORT, hostViewport);
  GLint hostFBO = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &hostFBO);
  mainShader_.Release();
  quad_.Release();
  if (glReady_) GLRelease();
  glReady_ = false;
  RestoreHostState(static_cast<GLuint>(hostFBO), hostViewport);
  return ffgl::FF_SUCCESS;
}

ffgl::FFResult Plugin::Resize(const ffgl::FFGLViewportStruct& viewport) {
  viewport_ = viewport;
  return ffgl::FF_SUCCESS;
}

void Plugin::SendStandardAndParamUniforms(ffglex::ShaderProgram& program) {
  program.Set("resolution", static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
  program.Set("time", tick_.time);
  program.Set("deltaTime", tick_.deltaTime);
  program.SetInt("frame", tick_.frame);
  program.Set("bpm", bpm_);
  program.Set("phase", barPhase_);
  for (const auto& p : params_) {
    uint32_t type = p->GetType();
    if (type == ffgl::FF_TYPE_BOOLEAN || type == ffgl::FF_TYPE_EVENT)
      program.SetBool(p->GetName().c_str(), p->GetValue() != 0.f);
    else
      program.Set(p->GetName().c_str(), p->HasText() ? 0.f : p->GetValue());
  }
}

ffgl::FFResult Plugin::ProcessOpenGL(const ffgl::ProcessOpenGLStruct* pGL) {
  if (!glReady_ || !pGL) return ffgl::FF_FAIL;
  // A host texture name that names no texture makes every bind of it fail and leaves
  // GL_INVALID_OPERATION behind for the host: such a frame fails as one without input does.
  if (pGL->numInputTextures >= 1 && pGL->inputTextures && pGL->inputTextures[0] && pGL->inputTextures[0]->Handle &&
      !glIsTexture(pGL->inputTextures[0]->Handle))
    return ffgl::FF_FAIL;
  if (!connected_) Connect();
  GLint hostViewport[4];
  glGetIntegerv(GL_VIEWPORT, hostViewport);
  tick_ = clock_.Update(HostClockSelected(), hostTime_, platform::monotonic_ns());
  ffglex::ScopedDefaultRaster raster;  // hosts are meant to hand over the default state; not all do
  mainShader_.Use();
  SendStandardAndParamUniforms(mainShader_);
  PreRender();
  ffgl::FFResult result = RenderFrame(pGL);
  for (const auto& p : params_)  // triggers fire for one frame
    if (p->GetType() == ffgl::FF_TYPE_EVENT) p->SetValue(0.f);
  RestoreHostState(pGL->HostFBO, hostViewport);
  return result;  // the raster settings go back to the host's here
}

ffgl::FFResult Effect::RenderFrame(const ffgl::ProcessOpenGLStruct* pGL) {
  if (pGL->numInputTextures < 1 || !pGL->inputTextures || !pGL->inputTextures[0]) return ffgl::FF_FAIL;
  const ffgl::FFGLTextureStruct& in = *pGL->inputTextures[0];
  ffglex::ScopedSamplerActivation unit(0);
  ffglex::Scoped2DTextureBinding tex(in.Handle);
  mainShader_.SetInt("inputTexture", 0);
  mainShader_.Set("maxUV", ffgl::MaxU(in), ffgl::MaxV(in));
  quad_.Draw();
  return ffgl::FF_SUCCESS;
}

void RestoreHostState(GLuint hostFBO, const GLint viewport[4]) {
  for (GLuint unit = 16; unit-- > 0;) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, hostFBO);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace ffglqs
