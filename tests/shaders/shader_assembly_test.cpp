/*
 * Checks the text the fx functions produce from effect source, by comparing and searching strings
 * rather than compiling shaders. The small effect kEffect goes through the main, pre and state
 * assemblers, and the output is checked from the front: expected prefix, embedded guarded math,
 * then effect and closing main. The smaller string steps, such as redirecting built-in calls or
 * inserting a define, are tested mainly on literal input.
 */
#include "fx/shader_assembly.h"

#include <gtest/gtest.h>

#include <string>

#include "shaders_embedded.h"

namespace {

// Counts matches that do not overlap, since each search resumes behind the last match. The
// searched text must not be empty, or the position would never advance.
size_t Count(const std::string& s, std::string_view what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

struct RedirectCase {
  const char* in;
  const char* out;
};

// A letter, digit, underscore or dot before the name blocks the rewrite, and so does a longer name
// such as powder. log2(x) has to become fxLog2(x), so the shorter log must not match inside it.
TEST(RedirectBuiltins, RewritesCallsOnlyAtNameBoundaries) {
  const RedirectCase cases[] = {
      {"x = pow(a, b);", "x = fxPow(a, b);"},
      {"x = pow (a, b);", "x = fxPow (a, b);"},
      {"x = pow\t(a, b);", "x = fxPow\t(a, b);"},
      {"x = mypow(a, b);", "x = mypow(a, b);"},
      {"x = my_pow(a) + v2pow(b);", "x = my_pow(a) + v2pow(b);"},
      {"x = s.pow(a);", "x = s.pow(a);"},
      {"x = fxPow(a, b);", "x = fxPow(a, b);"},
      {"x = inversesqrt(a);", "x = inversesqrt(a);"},
      {"x = sqrt(a) * powder;", "x = fxSqrt(a) * powder;"},
      {"float pow2 = 1.0; y = log2(x) + log(x);", "float pow2 = 1.0; y = fxLog2(x) + fxLog(x);"},
      {"smoothstep(0.0, 1.0, normalize(v).x) + atan(y, x)",
       "fxSmoothstep(0.0, 1.0, fxNormalize(v).x) + fxAtan(y, x)"},
      {"pow(pow(a, b), c)", "fxPow(fxPow(a, b), c)"},
      {"// pow is\n(a)", "// pow is\n(a)"},  // only spaces and tabs may stand between name and "("
      {"x = pow", "x = pow"},
      {"x = pow  \t ", "x = pow  \t "},  // only blanks up to the end
      {"pow(", "fxPow("},
  };
  for (const auto& c : cases) EXPECT_EQ(fx::RedirectBuiltins(c.in), c.out) << "input: " << c.in;
}

// Holds i_uv both as a whole name and inside i_uv2, one built-in call, and one main spelled
// exactly as the assemblers look for it.
const char* kEffect =
    "uniform float Amount;\n"
    "void main()\n{\n  vec2 uv = i_uv / maxUV;\n  float i_uv2 = 0.0;\n"
    "  fragColor = vec4( pow( uv.x, 2.0 ) );\n}\n";

TEST(AssembleMainSource, PrefixLibrariesRewrittenEffectAndFrameworkMainInOrder) {
  // The flags alternate, so two neighbours swapped on their way into the four defines would change
  // the expected prefix.
  std::string out = fx::AssembleMainSource(kEffect, {true, false, true, false});
  const std::string prefix =
      "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"
      "vec2 fxUV = vec2( 0.0 );\nvec2 fxUV0 = vec2( 0.0 );\nuniform sampler2D revealField;\nuniform sampler2D inertiaField;\n"
      "uniform float fxInertiaPre;\n";
  ASSERT_EQ(out.substr(0, prefix.size()), prefix);
  std::string_view guarded = shaders::file("guarded_math.glsl");
  // An empty library would make the next comparison pass without checking anything.
  ASSERT_FALSE(guarded.empty());
  EXPECT_EQ(out.substr(prefix.size(), guarded.size()), guarded) << "guarded math follows unredirected";
  size_t common = out.find("// ---------------------------------------------------------------- OrvelFX common");
  size_t effect = out.find("void fxMainOrvel()");
  size_t wrapper = out.find("void main()");
  // npos is the largest size_t, so a missing effect or wrapper would satisfy the order checks
  // below. These assertions stop the test first.
  ASSERT_NE(common, std::string::npos);
  ASSERT_NE(effect, std::string::npos);
  ASSERT_NE(wrapper, std::string::npos);
  EXPECT_EQ(common, prefix.size() + guarded.size()) << "common library follows the guarded math";
  EXPECT_LT(common, effect);
  EXPECT_LT(effect, wrapper);
  // The effect's own main has been renamed, so the one left is the framework's.
  EXPECT_EQ(Count(out, "void main()"), 1u);
  // i_uv becomes fxUV in the effect (also inside longer names), not in the framework main
  EXPECT_NE(out.find("vec2 uv = fxUV / maxUV;"), std::string::npos);
  EXPECT_NE(out.find("float fxUV2 = 0.0;"), std::string::npos);
  EXPECT_NE(out.find("vec2 uv0 = i_uv / maxUV;", wrapper), std::string::npos);
  // redirection covers the effect and the framework main, not the guarded library
  EXPECT_NE(out.find("fxPow( uv.x, 2.0 )"), std::string::npos);
  // The search is case-sensitive: fxSmoothstep( does not contain smoothstep(, so only a call left
  // unredirected would be found.
  EXPECT_EQ(out.find("smoothstep(", wrapper), std::string::npos);
  EXPECT_NE(out.find("fxSmoothstep( 0.0015, 0.005, dl )", wrapper), std::string::npos);
}

TEST(AssembleMainSource, ReplacesOnlyTheFirstMainWrittenExactly) {
  // with a blank between the parentheses the effect keeps its main: the program then has two
  std::string spaced = fx::AssembleMainSource("void main( ) { fragColor = vec4( 1.0 ); }\n", {});
  EXPECT_EQ(spaced.find("void fxMainOrvel()"), std::string::npos);
  EXPECT_EQ(Count(spaced, "void main( )"), 1u);
  // The spaced spelling does not match this search, so the single hit is the framework's main.
  EXPECT_EQ(Count(spaced, "void main()"), 1u);
  std::string twice = fx::AssembleMainSource("void main() {}\nvoid main() {}\n", {});
  EXPECT_EQ(Count(twice, "void fxMainOrvel()"), 1u);
  // One hit is the effect's second main, the other is the framework's.
  EXPECT_EQ(Count(twice, "void main()"), 2u);
}

// Both assemblers call a function of the effect from a main of their own. The pre variant lets
// negative values through down to -65000, while the state variant clamps at 0.
TEST(AssemblePreAndStateSource, OneLineMainsAroundTheUntouchedEffect) {
  struct Case {
    std::string out;
    const char* prefix;
    const char* main;
  } cases[] = {
      {fx::AssemblePreSource(kEffect), "#define FX_PRE 1\nvec2 fxUV = vec2( 0.0 );\nvec2 fxUV0 = vec2( 0.0 );\nuniform sampler2D revealField;\n",
       "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), vec4( 65000.0 ) ); }\n"},
      {fx::AssembleStateSource(kEffect), "#define FX_STATE 1\nvec2 fxUV = vec2( 0.0 );\nvec2 fxUV0 = vec2( 0.0 );\nuniform sampler2D revealField;\n",
       "\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), vec4( 65000.0 ) ); }\n"},
  };
  std::string_view guarded = shaders::file("guarded_math.glsl");
  for (const auto& c : cases) {
    const std::string prefix = c.prefix;
    ASSERT_EQ(c.out.substr(0, prefix.size()), prefix);
    EXPECT_EQ(c.out.substr(prefix.size(), guarded.size()), guarded);
    EXPECT_EQ(c.out.find("FX_GENERIC_INERTIA"), std::string::npos);
    EXPECT_EQ(c.out.find("FX_BRAND"), std::string::npos);
    // The effect's main stays in the text under another name, which leaves exactly one entry point
    // for the count below.
    EXPECT_NE(c.out.find("void fxUnusedMainOrvel()"), std::string::npos);
    EXPECT_NE(c.out.find("vec2 uv = i_uv / maxUV;"), std::string::npos) << "i_uv is not rewritten";
    EXPECT_NE(c.out.find("fxPow( uv.x, 2.0 )"), std::string::npos);
    const std::string main = c.main;
    // Without this check a short output would wrap the subtraction below, and substr would throw.
    ASSERT_GE(c.out.size(), main.size());
    EXPECT_EQ(c.out.substr(c.out.size() - main.size()), main);
    EXPECT_EQ(Count(c.out, "void main()"), 1u);
  }
}

// The define must follow the #version line, which GLSL wants first.
TEST(WithDefine, GoesOnTheLineAfterTheFirst) {
  // A first line without a line end gets one before the define. Empty input counts as an empty
  // first line, so the result starts with a line break.
  EXPECT_EQ(fx::WithDefine("#version 410 core\nvoid main() {}\n", "X"), "#version 410 core\n#define X 1\nvoid main() {}\n");
  EXPECT_EQ(fx::WithDefine("#version 410 core", "X"), "#version 410 core\n#define X 1\n");
  EXPECT_EQ(fx::WithDefine("", "X"), "\n#define X 1\n");
}

TEST(UsesGenericInertia, AnyMentionOfInertiaOrBodyVelTurnsItOff) {
  EXPECT_TRUE(fx::UsesGenericInertia(kEffect));
  // The search does not skip comments, so a word in a remark is enough to turn it off.
  EXPECT_FALSE(fx::UsesGenericInertia("// cards do not sway with the body's inertia\nvoid main() {}"));
  EXPECT_FALSE(fx::UsesGenericInertia("vec2 v = bodyVel( uv );"));
  EXPECT_TRUE(fx::UsesGenericInertia("float Inertia_Gain;"));  // the parameter's capital I does not count
  EXPECT_FALSE(fx::UsesGenericInertia(shaders::file("face_overlay.glsl")));
}

}  // namespace
