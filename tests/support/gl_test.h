// Test suites that render: one headless GL context per suite, current for every test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "headless_gl.h"

namespace testsupport {

// The context is a debug context where the driver offers one: every error, undefined, deprecated or
// non-portable behaviour and performance warning the driver reports during a test fails that test
// (fixtures that override TearDown call GLTest::TearDown).
class GLTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl_ = new HeadlessGL;
    ASSERT_TRUE(gl_->create(4, 1, true)) << gl_->error();
    ASSERT_TRUE(load_gl_entry_points());
    debugLog_ = start_gl_debug_log();
  }
  static void TearDownTestSuite() {
    ExpectNoDriverMessages();
    delete gl_;
    gl_ = nullptr;
  }
  void TearDown() override { ExpectNoDriverMessages(); }
  static void ExpectNoDriverMessages() {
    for (const std::string& message : take_gl_debug_messages()) ADD_FAILURE() << "the GL driver reports " << message;
  }
  static inline HeadlessGL* gl_ = nullptr;
  static inline bool debugLog_ = false;  // the driver's messages are heard
};

}  // namespace testsupport
