// The guarded-math and common libraries and the framework main, rendered on llvmpipe.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fx/shader_assembly.h"
#include "glsl_harness.h"

namespace {

using glsl_test::Pixels;
using glsl_test::Program;
using glsl_test::Texture;
using Rgba = std::array<float, 4>;

constexpr float kNaN = NAN;

std::string LibraryHeader() {
  return glsl_test::StandardHeader(glsl_test::FloatUniforms(
      {"Scope", "Mask_Source", "Luma_Key", "Inertia", "Studio_3D", "Motion_Mode", "Motion"}));
}

void ExpectPixel(const Pixels& px, int x, int y, const Rgba& want, float tol, const std::string& what) {
  Rgba got = px.at(x, y);
  for (int c = 0; c < 4; ++c) {
    if (std::isnan(want[c])) continue;  // channel not checked
    EXPECT_NEAR(got[c], want[c], tol) << what << " at (" << x << ", " << y << ") channel " << c;
  }
}

struct ExprCase {
  const char* expr;  // a vec4 expression; the uniform `zero` keeps the compiler from folding it
  Rgba want;
};

class GlslLibraryTest : public glsl_test::GlTest {
 protected:
  static Program BuildLibrary(const std::string& body) {
    return BuildChecked(glsl_test::LibraryProgramText(LibraryHeader(), body));
  }
  // Renders one pixel per case and compares it with the value worked out by hand.
  static void CheckExpressions(const std::vector<ExprCase>& cases) {
    std::string body = "uniform float zero;\nvec4 caseValue( int k )\n{\n";
    for (size_t k = 0; k < cases.size(); ++k)
      body += "    if( k == " + std::to_string(k) + " ) return " + cases[k].expr + ";\n";
    body += "    return vec4( -1.0 );\n}\nvoid main() { fragColor = caseValue( int( gl_FragCoord.x ) ); }\n";
    Program p = BuildChecked(glsl_test::LibraryProgramText(LibraryHeader(), body));
    ASSERT_TRUE(p);
    p.set("zero", 0.0f);
    Pixels px = glsl_test::Render(p, int(cases.size()), 1);
    for (size_t k = 0; k < cases.size(); ++k) ExpectPixel(px, int(k), 0, cases[k].want, 1e-5f, cases[k].expr);
  }
};

TEST_F(GlslLibraryTest, GuardedMathStaysFiniteOutsideTheDomain) {
  CheckExpressions({
      // equal edges: a step at the edge
      {"vec4( fxSmoothstep( 0.5 + zero, 0.5, 0.4 ), fxSmoothstep( 0.5 + zero, 0.5, 0.5 ), fxSmoothstep( 0.5 + zero, 0.5, 0.6 ), fxSmoothstep( zero, 1.0, 0.25 ) )",
       {0, 1, 1, 0.15625f}},
      {"vec4( fxSmoothstep( 0.3 + zero, 0.3, vec3( 0.2, 0.3, 0.4 ) ), 7.0 )", {0, 1, 1, 7}},
      {"vec4( fxSmoothstep( vec2( 0.0, 2.0 ) + zero, vec2( 1.0, 2.0 ), vec2( 0.5, 1.0 ) ), 0.0, 0.0 )", {0.5f, 0, 0, 0}},
      {"vec4( fxNormalize( vec2( zero ) ), fxNormalize( vec2( 3.0 + zero, 4.0 ) ) )", {0, 0, 0.6f, 0.8f}},
      {"vec4( fxNormalize( vec3( zero ) ), 5.0 )", {0, 0, 1, 5}},
      {"fxNormalize( vec4( zero ) )", {0, 0, 0, 0}},
      {"vec4( fxPow( -2.0 + zero, 2.0 ), fxSqrt( -1.0 + zero ), fxAtan( zero, zero ), fxLog( zero ) < -60.0 ? 1.0 : 0.0 )",
       {0, 0, 0, 1}},
      {"vec4( fxAtan( 1.0 + zero, zero ), fxLog2( vec3( 8.0 + zero, 0.0, -1.0 ) ).x, fxSqrt( vec4( 4.0 + zero ) ).y, fxPow( vec2( 2.0 + zero ), vec2( 3.0 ) ).x )",
       {1.5707964f, 3, 2, 8}},
      // built-in calls in library user code reach the guarded forms through the redirection
      {"vec4( pow( -8.0 + zero, 0.5 ), sqrt( -4.0 + zero ), smoothstep( 1.0 + zero, 1.0, 2.0 ), log2( zero ) < -90.0 ? 1.0 : 0.0 )",
       {0, 0, 1, 1}},
  });
}

TEST_F(GlslLibraryTest, SafePMRejectsNaNAndInfAndLimitsColourToAlpha) {
  CheckExpressions({
      {"safePM( vec4( uintBitsToFloat( 0x7fc00000u + uint( zero ) ), 0.5, 0.5, 1.0 ) )", {0, 0, 0, 0}},
      {"safePM( vec4( 0.5, 0.5, 0.5, uintBitsToFloat( 0x7fc00000u + uint( zero ) ) ) )", {0, 0, 0, 0}},
      {"safePM( vec4( 0.2, 1.0 / zero, 0.2, 1.0 ) )", {0, 0, 0, 0}},
      {"safePM( vec4( 0.2, 0.2, -1.0 / zero, 1.0 ) )", {0, 0, 0, 0}},
      {"safePM( vec4( 0.5, 2.0, -1.0, 0.8 ) + zero )", {0.5f, 0.8f, 0, 0.8f}},
      {"safePM( vec4( 0.3, 0.2, 0.1, 1.5 ) + zero )", {0.3f, 0.2f, 0.1f, 1}},
  });
}

TEST_F(GlslLibraryTest, MaskAtFollowsScopeAndMaskSource) {
  // The visible image is the left half of an 8 x 1 texture (maxUV.x = 0.5); the right half must
  // never be read.
  const std::vector<float> input = {
      0, 0, 0, 0,                  // transparent
      0.2f, 0.2f, 0.2f, 1,         // luma 0.2: above the key band
      0.05f, 0.05f, 0.05f, 1,      // luma 0.05: below it
      0.25f, 0.25f, 0.25f, 0.5f,   // half transparent, straight luma 0.5
      9, 9, 9, 0.7f, 9, 9, 9, 0.7f, 9, 9, 9, 0.7f, 9, 9, 9, 0.7f,
  };
  Texture tex(8, 1, input);
  tex.bind(0);
  Program p = BuildLibrary("void main() { fragColor = vec4( maskAt( i_uv / maxUV ) ); }\n");
  ASSERT_TRUE(p);
  p.set("maxUV", 0.5f, 1.0f);
  struct Case {
    float scope, source, key;
    std::array<float, 4> want;
  } cases[] = {
      {0, 0, 0.12f, {1, 1, 1, 1}},     // Full Frame, whatever the source
      {0, 1, 0.12f, {1, 1, 1, 1}},
      {1, 0, 0.12f, {0, 1, 1, 0.5f}},  // Person, alpha
      {1, 1, 0.12f, {0, 1, 0, 1}},     // Person, luma key: 0.16 and up counts, 0.08 and below not
      {1, 1, 0.6f, {0, 0, 0, 0}},
      {1, 2, 0.12f, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    p.set("Scope", c.scope);
    p.set("Mask_Source", c.source);
    p.set("Luma_Key", c.key);
    Pixels px = glsl_test::Render(p, 4, 1);
    for (int x = 0; x < 4; ++x)
      EXPECT_NEAR(px.at(x, 0)[0], c.want[x], 1e-5f)
          << "Scope " << c.scope << " Mask_Source " << c.source << " Luma_Key " << c.key << " texel " << x;
  }
}

TEST_F(GlslLibraryTest, EchoAtMapsEveryIndexToAHistorySlot) {
  std::vector<std::unique_ptr<Texture>> echo;
  Program p = BuildLibrary("void main() { fragColor = echoAt( int( gl_FragCoord.x ) - 1, vec2( 0.5 ) ); }\n");
  ASSERT_TRUE(p);
  for (int i = 0; i < 4; ++i) {
    float v = 0.1f * float(i + 1);
    echo.push_back(std::make_unique<Texture>(1, 1, std::vector<float>{v, v, v, 1}));
    echo.back()->bind(9 + i);
    p.set(("echoTex" + std::to_string(i)).c_str(), 9 + i);
  }
  Pixels px = glsl_test::Render(p, 9, 1);  // indices -1 .. 7
  const float want[9] = {0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f};
  for (int x = 0; x < 9; ++x) EXPECT_NEAR(px.at(x, 0)[0], want[x], 1e-6f) << "echoAt(" << x - 1 << ")";
}

TEST_F(GlslLibraryTest, CellReadsTakeTheTexelUnderTheClampedPoint) {
  // 4 x 2 table, texel (x, y) holds 10 y + x; filtered reads would blend neighbours
  std::vector<float> table;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) table.insert(table.end(), {float(10 * y + x), 0, 0, 1});
  Texture tex(4, 2, table);
  tex.bind(4);
  Program p = BuildLibrary(
      "const vec2 at[4] = vec2[4]( vec2( 0.3, 0.2 ), vec2( 0.99, 0.99 ), vec2( 1.5, -1.0 ), vec2( 0.5, 0.5 ) );\n"
      "void main() { int k = int( gl_FragCoord.x ); fragColor = vec4( preCell( at[ k ] ).r, stateCell( at[ k ] ).r, 0.0, 1.0 ); }\n");
  ASSERT_TRUE(p);
  p.set("preTex", 4);
  p.set("stateTex", 4);
  Pixels px = glsl_test::Render(p, 4, 1);
  const float want[4] = {1, 13, 3, 12};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(px.at(k, 0)[0], want[k]) << "preCell case " << k;
    EXPECT_EQ(px.at(k, 0)[1], want[k]) << "stateCell case " << k;
  }
}

TEST_F(GlslLibraryTest, Make3DDropsAShadowUnderATransparentEffectPixel) {
  Program p = BuildLibrary("void main() { fragColor = make3DPM( vec4( 0.0 ), i_uv / maxUV, 0.9, 0.0, 0.7 ); }\n");
  ASSERT_TRUE(p);
  p.set("maskField", 1);
  p.set("physField", 5);
  p.set("fieldTexel", 1.0f / 480, 1.0f / 270);
  Texture still(1, 1, {0, 0, 0, 0});
  still.bind(5);
  for (float density : {1.0f, 0.0f}) {
    Texture field(1, 1, {density, density, density, 0.5f});
    field.bind(1);
    Pixels px = glsl_test::Render(p, 4, 4);
    // large blur 0.55 + contact 0.35, times the shadow strength 0.7
    ExpectPixel(px, 2, 2, {0, 0, 0, 0.9f * 0.7f * density}, 1e-5f, "shadow");
  }
}

TEST_F(GlslLibraryTest, BrandScreenPlacesTheLogoBox) {
  Program p = BuildLibrary("void main() { fragColor = brandScreen( vec4( 0.0 ), i_uv / maxUV ); }\n");
  ASSERT_TRUE(p);
  Texture white(1, 1, {1, 1, 1, 1});
  white.bind(13);
  p.set("brandLogo", 13);
  p.set("brandLogoPos", 0.0f, 0.0f, 1.0f, 1.0f);
  const float A = 16.0f / 9, m = 0.045f;
  struct Case {
    const char* name;
    float loaded, aspect, place;
    float x0, y0, x1, y1;  // expected box in P-space; empty when x1 <= x0
  } cases[] = {
      {"top right, aspect 2", 1, 2, 3, A - m - 0.32f, 1 - m - 0.16f, A - m, 1 - m},
      {"bottom left", 1, 1, 4, m, m, m + 0.16f, m + 0.16f},
      {"wide logo held to 0.92 of the width", 1, 20, 2, m, 1 - m - 0.92f * A / 20, m + 0.92f * A, 1 - m},
      {"centre", 1, 1, 6, (A - 0.16f) / 2, 0.42f, (A + 0.16f) / 2, 0.58f},
      {"with text: not on the screen", 1, 1, 1, 0, 0, 0, 0},
      {"off", 1, 1, 0, 0, 0, 0, 0},
      {"no logo loaded", 0, 1, 3, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    p.set("brandLogoInfo", c.loaded, c.aspect, c.place, 1.0f);
    Pixels px = glsl_test::Render(p, 320, 180);
    for (int y = 0; y < 180; y += 3)
      for (int x = 0; x < 320; x += 3) {
        float Px = (x + 0.5f) / 180, Py = (y + 0.5f) / 180, e = 1.0f / 180;  // skip pixels on the border
        if (std::fabs(Px - c.x0) < e || std::fabs(Px - c.x1) < e || std::fabs(Py - c.y0) < e || std::fabs(Py - c.y1) < e)
          continue;
        bool in = Px > c.x0 && Px < c.x1 && Py > c.y0 && Py < c.y1;
        ASSERT_EQ(px.at(x, y)[3], in ? 1.0f : 0.0f) << c.name << " at pixel (" << x << ", " << y << ")";
      }
  }
}

// The logo's mip level: where its texel height matches the on-screen box of height h (a share of the
// output height), never below the base level.
TEST_F(GlslLibraryTest, BrandLogoLodMatchesTexelsToPixels) {
  Program p = BuildLibrary("uniform float boxHeight;\nvoid main() { fragColor = vec4( brandLogoLod( boxHeight ) ); }\n");
  ASSERT_TRUE(p);
  struct Case {
    float logoHeight, h, outputW, outputH, want;
  } cases[] = {
      {512, 0.1f, 1280, 720, std::log2(512.f / 72.f)},  // 72 pixels high
      {1024, 0.5f, 1920, 1080, std::log2(1024.f / 540.f)},
      {40, 0.1f, 1280, 720, 0},      // a small logo is enlarged at the base level
      {0, 0.1f, 1280, 720, 0},       // no logo height: taken as 1
      {512, 0, 1280, 720, 9},        // an empty box: taken as 1 pixel
  };
  for (const Case& c : cases) {
    p.set("brandLogoPos", 0.f, 0.f, 0.f, c.logoHeight);
    p.set("boxHeight", c.h);
    ExpectPixel(glsl_test::Render(p, 1, 1, c.outputW, c.outputH), 0, 0, {c.want, NAN, NAN, NAN}, 1e-4f,
                "logo " + std::to_string(c.logoHeight) + " px, box " + std::to_string(c.h));
  }
}

// The framework main: each wrapper feature is compiled in by its flag only.
TEST_F(GlslLibraryTest, WrapperFeaturesFollowTheirFlags) {
  const char* effect = "void main() { fragColor = vec4( i_uv, 0.0, 1.0 ); }\n";
  Texture input(1, 1, {0.2f, 0.4f, 0.6f, 1});
  Texture displaced(1, 1, {0, 0, 0.01f, 0});  // spring displacement of 0.01 uv to the right
  Texture still(1, 1, {0, 0, 0, 1});          // reveal field: no motion anywhere
  Texture white(1, 1, {1, 1, 1, 1});
  Texture flat(1, 1, {1, 1, 1, 0.5f});
  struct Case {
    const char* name;
    fx::WrapperFlags flags;
    // expected colour at normalised position uv (x, y); NaN = not checked
    Rgba (*want)(float x, float y);
  } cases[] = {
      {"none", {}, [](float x, float y) { return Rgba{x, y, 0, 1}; }},
      {"generic inertia", {true, false, false, false}, [](float x, float y) { return Rgba{x - 0.01f, y, 0, 1}; }},
      {"motion reveal", {false, false, true, false}, [](float, float) { return Rgba{0.2f, 0.4f, 0.6f, 1}; }},
      {"brand", {false, false, false, true},
       [](float x, float y) {  // centred logo: 0.16 high, aspect 1, on a square picture
         bool in = std::fabs(x - 0.5f) < 0.08f && std::fabs(y - 0.5f) < 0.08f;
         return in ? Rgba{1, 1, 1, 1} : Rgba{x, y, 0, 1};
       }},
      {"3D", {false, true, false, false}, [](float, float) { return Rgba{kNaN, kNaN, kNaN, 1}; }},
  };
  for (const auto& c : cases) {
    Program p = BuildChecked(LibraryHeader() + fx::AssembleMainSource(effect, c.flags));
    ASSERT_TRUE(p) << c.name;
    // every feature switched on through its uniforms; only the compiled-in ones may act
    p.set("Inertia", 1.0f);
    p.set("fxInertiaPre", 0.0f);
    p.set("Studio_3D", 1.0f);
    p.set("Motion_Mode", 1.0f);
    p.set("Motion", 1.0f);
    p.set("brandLogoInfo", 1.0f, 1.0f, 6.0f, 1.0f);
    p.set("brandLogoPos", 0.0f, 0.0f, 1.0f, 1.0f);
    p.set("fieldTexel", 1.0f / 480, 1.0f / 270);
    const std::pair<const char*, int> units[] = {{"maskField", 1}, {"physField", 5}, {"revealField", 6}, {"brandLogo", 13}};
    for (auto [name, unit] : units) p.set(name, unit);
    input.bind(0);
    flat.bind(1);
    displaced.bind(5);
    still.bind(6);
    white.bind(13);
    Pixels px = glsl_test::Render(p, 32, 32);
    for (int y = 1; y < 32; y += 6)
      for (int x = 1; x < 32; x += 6) {
        float u = (x + 0.5f) / 32, v = (y + 0.5f) / 32;
        ExpectPixel(px, x, y, c.want(u, v), 1e-5f, c.name);
      }
    if (c.flags.make3D) {  // relit: the picture changes
      Rgba mid = px.at(16, 16);
      float change = std::fabs(mid[0] - 16.5f / 32) + std::fabs(mid[1] - 16.5f / 32) + std::fabs(mid[2]);
      EXPECT_GT(change, 0.01f) << "Studio_3D relighting compiled in";
    }
  }
}

}  // namespace
