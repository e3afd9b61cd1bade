// The headless context on Windows: a hidden window whose device context carries an OpenGL core
// context made through wglCreateContextAttribsARB (a legacy context is needed first to find it).
#include "headless_gl.h"

#include <windows.h>

#include <cstdio>

#include "sdk/gl.h"

namespace {

constexpr int kContextMajorVersion = 0x2091;  // WGL_CONTEXT_MAJOR_VERSION_ARB
constexpr int kContextMinorVersion = 0x2092;  // WGL_CONTEXT_MINOR_VERSION_ARB
constexpr int kContextProfileMask = 0x9126;   // WGL_CONTEXT_PROFILE_MASK_ARB
constexpr int kContextCoreProfileBit = 0x1;   // WGL_CONTEXT_CORE_PROFILE_BIT_ARB
using CreateContextAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

// The class is registered on the first call and the result is kept for the life of the process,
// because registering the same name a second time would fail. The returned pointer is to the
// string literal, so it outlives the local structure. A failed registration is remembered as null,
// which create() reports as a missing window.
const wchar_t* window_class() {
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GlintmaskHeadlessGL";
    return RegisterClassW(&wc) ? wc.lpszClassName : nullptr;
  }();
  return name;
}

}  // namespace

// Tears down in reverse order of creation: the context draws through the device context, which in
// turn belongs to the window. Each handle is tested on its own because create() can stop after any
// step.
HeadlessGL::~HeadlessGL() {
  wglMakeCurrent(nullptr, nullptr);
  if (context_) wglDeleteContext(static_cast<HGLRC>(context_));
  if (display_) ReleaseDC(static_cast<HWND>(window_), static_cast<HDC>(display_));
  if (window_) DestroyWindow(static_cast<HWND>(window_));
}

bool HeadlessGL::create(int major, int minor, bool /*debug*/) {
  const wchar_t* cls = window_class();
  HWND window = cls ? CreateWindowExW(0, cls, L"Glintmask", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr)
                    : nullptr;
  if (!window) { error_ = "WGL: cannot create a hidden window"; return false; }
  // Handles go into the members as soon as they exist, so on each later failure return the
  // destructor releases what was made so far.
  window_ = window;
  HDC dc = GetDC(window);
  if (!dc) { error_ = "WGL: no device context"; return false; }
  display_ = dc;

  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(dc, &pfd);
  // The pixel format has to be set before any context is created on this device context, and
  // Windows lets a window's format be set just once.
  if (!format || !SetPixelFormat(dc, format, &pfd)) { error_ = "WGL: no OpenGL pixel format"; return false; }

  HGLRC legacy = wglCreateContext(dc);
  if (!legacy || !wglMakeCurrent(dc, legacy)) {
    if (legacy) wglDeleteContext(legacy);
    error_ = "WGL: cannot create a legacy context";
    return false;
  }
  // wglGetProcAddress gives results only while a context is current, so the lookup happens before
  // the legacy context is dropped.
  auto create_attribs =
      reinterpret_cast<CreateContextAttribsFn>(reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  const int attribs[] = {kContextMajorVersion, major, kContextMinorVersion, minor,
                         kContextProfileMask, kContextCoreProfileBit, 0};
  HGLRC core = create_attribs ? create_attribs(dc, nullptr, attribs) : nullptr;
  // The legacy context has served its purpose whether or not the core one was made, so it goes
  // before the result is checked.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(legacy);
  if (!core) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "WGL: cannot create an OpenGL %d.%d core context (%lu)", major, minor,
                  static_cast<unsigned long>(GetLastError()));
    error_ = buf;
    return false;
  }
  context_ = core;
  if (!make_current()) { error_ = "WGL: wglMakeCurrent failed"; return false; }
  return true;
}

// A WGL context is current per thread, so this binds it to the calling thread; false when create()
// has not succeeded.
bool HeadlessGL::make_current() const {
  return context_ && wglMakeCurrent(static_cast<HDC>(display_), static_cast<HGLRC>(context_));
}

void HeadlessGL::release_current() const {
  if (context_) wglMakeCurrent(nullptr, nullptr);
}

// Judges success by three functions, one each from shader programs, framebuffers and sync objects,
// and not by what the loader returns.
bool load_gl_entry_points() {
  gl_windows::load_gl_functions();
  return glCreateProgram && glGenFramebuffers && glFenceSync;
}

// The debug output of a WGL context is not taken here: the Windows build's suite checks pictures and
// state, the Linux build's the driver's messages.
bool start_gl_debug_log() { return false; }
std::vector<std::string> take_gl_debug_messages() { return {}; }
