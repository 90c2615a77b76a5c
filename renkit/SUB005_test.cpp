// Test of the close button switch on the headless console.
#include "renkit/SUB005.h"

#include <gtest/gtest.h>

#include "platform/console/testkit.h"
#include "renkit/renkit_test_kit.h"

namespace {

TEST(CloseButtonOff, DisablesTheWindowsCloseButton) {
  rktest::start(80, 25);
  EXPECT_TRUE(console::close_enabled());
  CLOSE_BUTTON_OFF();
  EXPECT_FALSE(console::close_enabled());
}

}  // namespace
