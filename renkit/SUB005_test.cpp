// Test of the close button switch on the headless console.
#include "renkit/SUB005.h"

#include <gtest/gtest.h>

#include "platform/console/testkit.h"

namespace {

TEST(CloseButtonOff, DisablesTheWindowsCloseButton) {
  console::testkit::start(80, 25);
  EXPECT_TRUE(console::close_enabled());
  CLOSE_BUTTON_OFF();
  EXPECT_FALSE(console::close_enabled());
}

}  // namespace
