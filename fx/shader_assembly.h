// Turns one effect fragment source into the texts of its main, pre and state programs: the
// guarded-math and common libraries in front, built-in calls redirected to their guarded forms,
// and the framework's main around the effect's. Pure text work; no GL.
#pragma once
#include <string>
#include <string_view>

namespace fx {

// Framework code compiled into the main program; each becomes a 0/1 define.
struct WrapperFlags {
  bool genericInertia = false;  // displace the effect by the body's inertia field
  bool make3D = false;          // Studio_3D relighting
  bool motionReveal = false;    // show the effect only where the picture moves
  bool brand = false;           // logo placed on the screen
};

// Rewrites calls of smoothstep, normalize, sqrt, pow, atan, log2 and log into fxSmoothstep, ...
// A name counts as a call when it does not continue an identifier or member access and the next
// character after blanks (spaces, tabs) is "(".
std::string RedirectBuiltins(std::string_view text);

// Text handed to the SDK as the effect's fragment shader (the SDK puts its header in front).
std::string AssembleMainSource(std::string_view effect, const WrapperFlags& flags);
// Programs that run the effect's fxPre / fxState over a texture.
std::string AssemblePreSource(std::string_view effect);
std::string AssembleStateSource(std::string_view effect);

// `source` with "#define NAME 1" on the line after its first, the #version line.
std::string WithDefine(std::string_view source, std::string_view name);

// True when the effect leaves inertia to the framework: it mentions neither "bodyVel" nor
// "inertia" anywhere, comments included.
bool UsesGenericInertia(std::string_view effect);

}  // namespace fx
