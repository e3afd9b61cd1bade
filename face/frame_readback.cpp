/*
 * Moves a frame from the GPU to the detection exchange in two stages, normally on different
 * frames. Start draws the input into the small target, queues a copy into the pack buffer and sets
 * a fence; PollAndHandOff later maps the buffer and passes the pixels on with a cut flag. A
 * non-null fence_ means a read-back is in flight, and Schedule starts no other until it is
 * cleared. All of it needs the GL context current.
 */
#include "frame_readback.h"

#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "readback_schedule.h"
#include "scoped_bindings.h"
#include "shaders_embedded.h"

namespace face {

namespace {
constexpr uint64_t kSyncFenceTimeoutNs = 5'000'000'000ull;
constexpr auto kSyncPollStep = std::chrono::milliseconds(1);
}  // namespace

bool FrameReadback::Init() {
  return program_.Compile(shaders::file("pass/vertex.glsl"), shaders::file("pass/copy.glsl"));
}

void FrameReadback::Release() {
  program_.Release();
  target_.Release();
  if (fence_) glDeleteSync(fence_);
  fence_ = nullptr;
  if (packBuffer_) glDeleteBuffers(1, &packBuffer_);
  packBuffer_ = 0;
  packBytes_ = 0;
}

void FrameReadback::Schedule(DetectionExchange& exchange, const ffgl::FFGLTextureStruct& input,
                             const ffglex::ScreenQuad& quad, int viewportW, int viewportH, float detection, bool sync) {
  const bool pending = exchange.FramePending();
  const int64_t now = platform::monotonic_ns();
  switch (NextReadbackStep(fence_ != nullptr, pending, now, lastStartNs_, sync)) {
    case ReadbackStep::Idle: return;
    case ReadbackStep::PollFence: PollAndHandOff(exchange, 0); return;
    case ReadbackStep::Start: break;
  }
  if (!program_.IsReady()) return;
  const fx::Size size = DetectionSize(viewportW, viewportH, detection);
  if (!Start(input, quad, size.w, size.h, now)) return;
  // Synchronous mode waits twice: for the GPU, then for the exchange to stop reporting a pending
  // frame. If the fence times out, it stays in flight and later frames poll it.
  if (!sync || !PollAndHandOff(exchange, kSyncFenceTimeoutNs)) return;
  while (exchange.FramePending()) std::this_thread::sleep_for(kSyncPollStep);
}

bool FrameReadback::Start(const ffgl::FFGLTextureStruct& input, const ffglex::ScreenQuad& quad, int w, int h,
                          int64_t now) {
  if (target_.width != w || target_.height != h || !target_.Present()) {
    target_.Release();
    if (!target_.Create(w, h, GL_RGBA8)) return false;
  }
  if (!packBuffer_) glGenBuffers(1, &packBuffer_);
  ffglex::ScopedBufferBinding pack(GL_PIXEL_PACK_BUFFER, packBuffer_);
  const GLsizeiptr bytes = GLsizeiptr(w) * h * 4;
  // Storage is reallocated only when the byte count changes, for example 640 x 360 x 4 = 921,600
  // bytes.
  if (packBytes_ != bytes) {
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    packBytes_ = bytes;
  }
  {
    ffglex::ScopedFBOBinding fbo(target_.fbo);
    ffglex::ScopedViewport viewport(0, 0, w, h);
    ffglex::ScopedShaderBinding shader(program_.GetGLID());
    ffglex::ScopedSamplerActivation unit0(0);
    ffglex::Scoped2DTextureBinding texture(input.Handle);
    program_.SetInt("inputTexture", 0);
    program_.Set("maxUV", ffgl::MaxU(input), ffgl::MaxV(input));
    quad.Draw();

    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer, so the call can
    // return before the pixels have arrived. The alignment around it is context state and is put
    // back as found.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  }
  fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // The size is kept with the fence because the hand-off happens later and must describe these
  // pixels.
  readW_ = w;
  readH_ = h;
  lastStartNs_ = now;
  return true;
}

bool FrameReadback::PollAndHandOff(DetectionExchange& exchange, uint64_t timeoutNs) {
  // The flush bit makes sure the fence is submitted; without it, polling with a zero timeout might
  // never see it signal.
  const GLenum waited = glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, timeoutNs);
  if (waited == GL_TIMEOUT_EXPIRED) return false;
  glDeleteSync(fence_);
  fence_ = nullptr;
  // A failed wait drops this frame, but the fence is already cleared, so a new read-back can
  // start.
  if (waited == GL_WAIT_FAILED) return false;

  ffglex::ScopedBufferBinding pack(GL_PIXEL_PACK_BUFFER, packBuffer_);
  const size_t bytes = size_t(readW_) * size_t(readH_) * 4;
  const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT);
  if (!mapped) return false;
  std::vector<uint8_t> pixels(bytes);
  std::memcpy(pixels.data(), mapped, bytes);
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  // The signature is taken before the pixels are moved away. lastScene_ is updated even with the
  // cut rule off, so switching it on compares against the latest frame handed off.
  const SceneSignature scene = SignatureOf(pixels.data(), readW_, readH_);
  const bool cut = SceneCutRule() && IsSceneCut(lastScene_, scene);
  lastScene_ = scene;
  exchange.HandOff(std::move(pixels), readW_, readH_, cut);
  return true;
}

}  // namespace face
