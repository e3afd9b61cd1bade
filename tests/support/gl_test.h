// Test suites that render: one headless GL context per suite, current for every test.
#pragma once
#include <gtest/gtest.h>

#include "headless_gl.h"

namespace testsupport {

class GLTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl_ = new HeadlessGL;
    ASSERT_TRUE(gl_->create(4, 1)) << gl_->error();
    ASSERT_TRUE(load_gl_entry_points());
  }
  static void TearDownTestSuite() {
    delete gl_;
    gl_ = nullptr;
  }
  static inline HeadlessGL* gl_ = nullptr;
};

}  // namespace testsupport
