// The parameter reference cannot drift: every parameter a host sees has a description (and every
// description a parameter), and docs/parameters.md is what the plug-in's list and the table make.
#include "param_docs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "plugin.h"
#include "plugin_info.h"

namespace {

// The plug-in's parameter prototype, made as a host's first look at the plug-in makes it (no GL).
std::unique_ptr<ffglqs::Plugin> Prototype() { return std::unique_ptr<ffglqs::Plugin>(ffglqs::ThisPlugin().create()); }

TEST(ParamDocsTest, EveryParameterHasADescriptionAndTheStylesThatReadIt) {
  const auto plugin = Prototype();
  const ffglqs::Plugin& prototype = *plugin;
  std::set<std::string> names;
  for (size_t i = 0; i < prototype.GetParamCount(); ++i) {
    const std::string name = prototype.GetParam(i)->GetName();
    names.insert(name);
    const host::ParamDoc* doc = host::FindParamDoc(name);
    ASSERT_NE(doc, nullptr) << name << " has no description in host/param_docs.cpp";
    EXPECT_FALSE(doc->text.empty()) << name;
    EXPECT_FALSE(doc->styles.empty()) << name;
  }
  for (const host::ParamDoc& d : host::ParamDocs())
    EXPECT_TRUE(names.count(std::string(d.name))) << d.name << " is described but is no parameter";
  EXPECT_EQ(names.size(), host::ParamDocs().size());
}

TEST(ParamDocsTest, ThePageIsTheGeneratedOne) {
  const auto prototype = Prototype();
  std::ifstream in(GLINTMASK_SOURCE_DIR "/docs/parameters.md", std::ios::binary);
  std::stringstream page;
  page << in.rdbuf();
  EXPECT_EQ(page.str(), host::ParametersMarkdown(*prototype))
      << "docs/parameters.md is out of date: build/host/glintmask-param-docs > docs/parameters.md";
}

// Hosts number parameters from 0 and show the internal name when they do not ask for display names:
// the page gives both.
TEST(ParamDocsTest, RowsGiveTheHostsIndexAndTheInternalName) {
  const auto prototype = Prototype();
  const std::string page = host::ParametersMarkdown(*prototype);
  for (const char* row : {"| 0 | Style | `Style` | option |", "| 3 | Face Pop | `Face_Pop` | number |",
                          "| 37 | Background | `Background` | number |"})
    EXPECT_NE(page.find(row), std::string::npos) << row;
}

}  // namespace
