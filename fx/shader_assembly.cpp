/*
 * Builds GLSL program texts by joining strings: defines and global declarations first, then the
 * guarded math, then the common library, the effect and a main. The effect's own main is renamed
 * so that the added one can take its place. Calls to the listed built-ins are redirected in
 * everything but the guarded math, which is joined afterwards, so a built-in called in there still
 * means the real one.
 */
#include "fx/shader_assembly.h"

#include <cctype>

#include "shaders_embedded.h"

namespace fx {
namespace {

struct Redirect { std::string_view name, replacement; };
// Applied in this order; log2 goes before log so that "log2(" is taken whole.
constexpr Redirect kRedirects[] = {
    {"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"}, {"sqrt", "fxSqrt"}, {"pow", "fxPow"},
    {"atan", "fxAtan"},             {"log2", "fxLog2"},           {"log", "fxLog"},
};

// The cast matters because std::isalnum is undefined for negative values, which a plain char above
// 127 can be.
bool ContinuesName(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

void ReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

// The search resumes behind the inserted text, so a replacement that contains `from` cannot loop
// for ever.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

const char* Digit(bool b) { return b ? "1" : "0"; }

constexpr std::string_view kPreMain =
    "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), vec4( 65000.0 ) ); }\n";
// Unlike the pre program, the state program stores no negatives: -2.0 becomes 0.0 here but stays
// -2.0 there.
constexpr std::string_view kStateMain =
    "\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), vec4( 65000.0 ) ); }\n";

// The effect's coordinate and the undisplaced one, set by main before the effect runs; initialised
// all the same, so that no compiler sees a read of an unset global in the effect's functions.
constexpr std::string_view kEffectCoordinates = "vec2 fxUV = vec2( 0.0 );\nvec2 fxUV0 = vec2( 0.0 );\n";

// Pre and state programs: the effect's own main is kept out of the way, i_uv stays as it is.
std::string AssembleSideSource(std::string_view effect, std::string_view define, std::string_view main) {
  std::string src(effect);
  // The match is exact, so an effect has to spell it "void main()" for the rename to happen.
  ReplaceFirst(src, "void main()", "void fxUnusedMainOrvel()");
  std::string body = RedirectBuiltins(std::string(shaders::file("common.glsl")) + src + std::string(main));
  std::string out = "#define " + std::string(define) + " 1\n" + std::string(kEffectCoordinates) +
                    "uniform sampler2D revealField;\n";
  return out + std::string(shaders::file("guarded_math.glsl")) + body;
}

}  // namespace

std::string RedirectBuiltins(std::string_view text) {
  std::string s(text);
  for (const Redirect& r : kRedirects) {
    size_t at = 0;
    while ((at = s.find(r.name, at)) != std::string::npos) {
      size_t end = at + r.name.size();
      if (at > 0 && ContinuesName(s[at - 1])) { at = end; continue; }
      size_t k = end;
      while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
      // Blanks are skipped for the test but kept in the text: "pow (x, 2.0)" becomes "fxPow (x,
      // 2.0)". A line break is not a blank here, so a name with its bracket on the next line stays
      // as it is.
      if (k < s.size() && s[k] == '(') {
        s.replace(at, r.name.size(), r.replacement);
        at += r.replacement.size();
      } else {
        at = end;  // also the case where only blanks follow up to the end
      }
    }
  }
  return s;
}

std::string AssembleMainSource(std::string_view effect, const WrapperFlags& flags) {
  std::string src(effect);
  ReplaceFirst(src, "void main()", "void fxMainOrvel()");
  // Done before the libraries are joined, so i_uv in common.glsl and fx_main.glsl keeps its
  // meaning. It is a plain text match that also hits longer names containing i_uv.
  ReplaceAll(src, "i_uv", "fxUV");
  std::string body = RedirectBuiltins(std::string(shaders::file("common.glsl")) + src +
                                      std::string(shaders::file("fx_main.glsl")));
  // A flag that is off is still defined, as 0, so shader code must test its value with #if; #ifdef
  // would be true either way.
  std::string out = "#define FX_GENERIC_INERTIA ";
  out += Digit(flags.genericInertia);
  out += "\n#define FX_MAKE_3D ";
  out += Digit(flags.make3D);
  out += "\n#define FX_MOTION_REVEAL ";
  out += Digit(flags.motionReveal);
  out += "\n#define FX_BRAND ";
  out += Digit(flags.brand);
  out += "\n";
  out += kEffectCoordinates;
  out += "uniform sampler2D revealField;\nuniform sampler2D inertiaField;\nuniform float fxInertiaPre;\n";
  return out + std::string(shaders::file("guarded_math.glsl")) + body;
}

std::string AssemblePreSource(std::string_view effect) { return AssembleSideSource(effect, "FX_PRE", kPreMain); }

std::string AssembleStateSource(std::string_view effect) {
  return AssembleSideSource(effect, "FX_STATE", kStateMain);
}

// GLSL wants #version ahead of everything but comments and blanks, hence the second line. A source
// without a line break gets one first: "#version 410" becomes "#version 410", a break, then the
// define.
std::string WithDefine(std::string_view source, std::string_view name) {
  const size_t eol = source.find('\n');
  const size_t firstLine = eol == std::string_view::npos ? source.size() : eol + 1;
  std::string out(source.substr(0, firstLine));
  if (eol == std::string_view::npos) out += '\n';
  out += "#define " + std::string(name) + " 1\n";
  out += source.substr(firstLine);
  return out;
}

// Plain, case-sensitive search: a longer name such as "inertiaField" also counts as a mention.
bool UsesGenericInertia(std::string_view effect) {
  return effect.find("bodyVel") == std::string_view::npos && effect.find("inertia") == std::string_view::npos;
}

}  // namespace fx
