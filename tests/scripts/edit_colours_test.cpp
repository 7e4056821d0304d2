#include "scripts/edit_colours.h"

#include <gtest/gtest.h>

namespace {
constexpr uint32_t kWindow = 0xFFFFFF;
constexpr uint32_t kFocused = 0xCCE8FF;
constexpr uint32_t kParent = 0xF0F0F0;
}  // namespace

TEST(EditColours, RequiredEditThroughFocusAndTyping) {
  TEditColours c(kWindow, kWindow);
  c.SetFocusedColor(kFocused);
  c.SetRequired(true, /*Empty=*/true, false, kParent);
  EXPECT_EQ(c.Color(), TEditColours::kDefaultRequiredColor);  // an empty required edit warns at once
  c.Enter();
  EXPECT_EQ(c.Color(), kFocused);
  c.Leave(true);
  EXPECT_EQ(c.Color(), TEditColours::kDefaultRequiredColor);
  c.Enter();
  EXPECT_EQ(c.NormalColor(), kWindow);  // the warning colour is never taken as the normal one
  c.TextChanged(false);
  EXPECT_EQ(c.Color(), kWindow);  // typing a character: the normal colour
  c.TextChanged(true);
  EXPECT_EQ(c.Color(), TEditColours::kDefaultRequiredColor);
  c.TextChanged(false);
  c.Leave(false);
  EXPECT_EQ(c.Color(), kWindow);
}

TEST(EditColours, Setters) {
  TEditColours c(kWindow, 0x123456);
  c.TextChanged(true);
  EXPECT_EQ(c.Color(), 0x123456u);  // not required: text changes do nothing
  c.Enter();
  c.SetFocusedColor(0x00FF00);
  EXPECT_EQ(c.Color(), 0x00FF00u);  // recoloured at once while focused
  c.Leave(true);
  EXPECT_EQ(c.Color(), 0x123456u);
  c.SetRequired(true, true, false, kParent);
  c.SetRequiredColor(0xFF0000, true);
  EXPECT_EQ(c.Color(), 0xFF0000u);
  c.SetRequired(false, true, false, kParent);
  EXPECT_EQ(c.Color(), 0x123456u);
  c.SetRequired(true, true, false, kParent);
  c.SetRequired(false, true, true, kParent);
  EXPECT_EQ(c.Color(), kParent);  // a control that takes its parent's colour
}
