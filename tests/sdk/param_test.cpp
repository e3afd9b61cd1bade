/*
 * Checks how range, bool, option, text and file parameters treat host floats and declare
 * themselves to GLSL. Each test creates its own parameters, sets values and reads them back, so no
 * state passes between tests. Ranges keep out-of-range values, while options turn a bad index into
 * entry 0.
 */
#include "param.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ffglqs {
namespace {

TEST(ParamTest, OptionSelectsByIntegerPartAndFallsBackToFirstEntry) {
  auto p = ParamOption::Create("Palette", {"a", "b", "c", "d"}, 2);
  EXPECT_EQ(p->GetValue(), 2.f);
  // Order matters: the non-finite inputs expect 1 because the 1.2 case just before them left 1
  // stored. With four entries, 3.9 truncates to index 3, while 4 is past the end and gives 0.
  struct Case { float in, out; } cases[] = {{3.9f, 3.f}, {4.f, 0.f}, {-0.5f, 0.f}, {1.2f, 1.f},
                                    {NAN, 1.f}, {INFINITY, 1.f}, {-INFINITY, 1.f}};
  for (auto c : cases) {
    p->SetValue(c.in);
    EXPECT_EQ(p->GetValue(), c.out) << "set " << c.in;
  }
}

TEST(ParamTest, NonFiniteValuesAreRefusedByEveryKind) {
  std::shared_ptr<Param> params[] = {ParamRange::Create("Tint", 0.25f, {0.f, 1.f}), ParamBool::Create("Labels", false),
                                     ParamOption::Create("Style", {"a", "b", "c"}, 2)};
  for (auto& p : params) {
    const float before = p->GetValue();
    for (float v : {NAN, -NAN, INFINITY, -INFINITY}) {
      p->SetValue(v);
      // A stored NaN would fail here too, since NaN compares unequal to everything.
      EXPECT_EQ(p->GetValue(), before) << p->GetName() << " set " << v;
    }
    // None of the three starts at 1, so reading 1 back proves the set took effect.
    p->SetValue(1.f);
    EXPECT_EQ(p->GetValue(), 1.f) << p->GetName() << " still takes finite values";
  }
}

TEST(ParamTest, RangeKeepsItsOwnDefaultAndRange) {
  auto p = ParamRange::Create("Logo_Size", 1.f, {0.1f, 4.f});
  EXPECT_EQ(p->GetDefault(), 1.f);
  EXPECT_EQ(p->GetRange().min, 0.1f);
  EXPECT_EQ(p->GetRange().max, 4.f);
  p->SetValue(7.f);  // the host's value is kept as set
  EXPECT_EQ(p->GetValue(), 7.f);
  auto outside = ParamRange::Create("Clones", 34.f, {0.f, 40.f});
  EXPECT_EQ(outside->GetDefault(), 34.f) << "defaults are not squeezed into 0..1";
}

TEST(ParamTest, UniformDeclarations) {
  EXPECT_EQ(ParamBool::Create("Labels", true)->UniformDeclaration(), "uniform bool Labels;");
  EXPECT_EQ(ParamRange::Create("Tint", 1.f, {0, 1})->UniformDeclaration(), "uniform float Tint;");
  EXPECT_EQ(ParamText::Create("Names")->UniformDeclaration(), "uniform float Names;");
  EXPECT_EQ(ParamFile::Create("Logo", {"png"})->UniformDeclaration(), "uniform float Logo;");
}

TEST(ParamTest, TextParametersCarryTextAndAZeroValue) {
  auto p = ParamText::Create("Names", "Ada");
  // The number is dropped; only SetText changes this parameter, and the default text stays as
  // created.
  p->SetValue(5.f);
  EXPECT_EQ(p->GetValue(), 0.f);
  p->SetText("Grace|Alan");
  EXPECT_EQ(p->GetText(), "Grace|Alan");
  EXPECT_EQ(p->GetDefaultText(), "Ada");
}

}  // namespace
}  // namespace ffglqs
