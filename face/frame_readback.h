// Brings a down-scaled copy of each input frame to the CPU for the detection worker without
// stalling the render thread: the frame is drawn into a small RGBA8 target, read into a pixel-pack
// buffer, and handed off once its fence has signalled. At most one read-back is in flight. A frame
// that cuts to another shot than the frame handed off before is handed off as a cut.
#pragma once
#include <cstdint>

#include "detection_exchange.h"
#include "ffgl_abi.h"
#include "render_target.h"
#include "scene_cut.h"
#include "screen_quad.h"
#include "shader_program.h"

namespace face {

class FrameReadback {
 public:
  FrameReadback() = default;
  FrameReadback(const FrameReadback&) = delete;
  FrameReadback& operator=(const FrameReadback&) = delete;

  // Compiles the down-scale program; false when it does not build.
  bool Init();
  // Frees every GL object; the time of the last start and the last frame's summary are kept.
  void Release();

  // One frame's scheduling, on the render thread with the host's input texture. Draws `quad` for
  // the down-scale. In synchronous mode every frame starts a read-back and waits until the worker
  // has published that frame's faces.
  void Schedule(DetectionExchange& exchange, const ffgl::FFGLTextureStruct& input, const ffglex::ScreenQuad& quad,
                int viewportW, int viewportH, float detection, bool sync);

  bool FenceInFlight() const { return fence_ != nullptr; }
  int64_t lastStartNs() const { return lastStartNs_; }

 private:
  bool Start(const ffgl::FFGLTextureStruct& input, const ffglex::ScreenQuad& quad, int w, int h, int64_t now);
  // Waits up to `timeoutNs` for the fence, then hands the pixels off; false when nothing was handed off.
  bool PollAndHandOff(DetectionExchange& exchange, uint64_t timeoutNs);

  ffglex::ShaderProgram program_;
  fx::RenderTarget target_;
  GLuint packBuffer_ = 0;
  GLsizeiptr packBytes_ = 0;
  GLsync fence_ = nullptr;
  int readW_ = 0, readH_ = 0;
  int64_t lastStartNs_ = 0;
  SceneSignature lastScene_;  // of the frame handed off last
};

}  // namespace face
