// Every test of the effect compiler ends with fxc_reset_state, which must bring the whole state
// section back to its bytes at start-up; and a reset between translations leaves the next one as
// the first.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "effect_fixture.h"
#include "effects/effects.h"
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(fxc);

namespace {

TEST(FxcState, AResetBetweenTranslationsFreesTheFixedConstantTextsAndChangesNoOutput) {
  const std::string chrome = builtin_description("table_chrome");
  ASSERT_FALSE(chrome.empty());
  const Translated first = translate(chrome, ALL_CAPS);
  ASSERT_TRUE(first.ok);
  EXPECT_NE(fxc_fixed_constant_texts[1], nullptr);
  // A shader model 3 technique moves the reserved registers.
  std::string model3 = chrome;
  const size_t technique = model3.find("[TECHNIQUE]");
  ASSERT_NE(technique, std::string::npos);
  model3.insert(technique + sizeof "[TECHNIQUE]" - 1, " MODEL3");
  ASSERT_TRUE(translate(model3, ALL_CAPS).ok);
  EXPECT_STREQ(fxc_mask_register, "r31");

  fxc_reset_state();
  EXPECT_EQ(fxc_fixed_constant_texts[0], nullptr);
  EXPECT_EQ(fxc_fixed_constant_texts[1], nullptr);
  EXPECT_STREQ(fxc_mask_register, "r11");
  EXPECT_EQ(fxc_scratch_next, 0);

  const Translated second = translate(chrome, ALL_CAPS);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.text, first.text);
}

}  // namespace
