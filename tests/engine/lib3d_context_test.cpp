// The option registry, its release, and the context's construction values.
#include "engine/internal/lib3d_context.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_rebuild.h"

namespace {

// The context is global and rebuilt before each test, so the tests start from the 20 default
// options and count upwards from there.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { test_engine_rebuild(D3D9_BACKEND_NULL); }
  EngineContext& c = lib3d_context;
};

TEST_F(OptionsTest, DefaultsAreCreatedInOrderWithTheirValues) {
  const std::pair<const char*, int32_t> expected[] = {
      {"h", 20}, {"f", 1}, {"H", 1}, {"J", 13}, {"K", 1}, {"L", 1},   {"M", 1},
      {"N", 0},  {"R", 1}, {"W", 0}, {"X", 0},  {"Y", 0}, {"D", 256}, {"a", 0},
      {"c", 0},  {"b", 0}, {"E", 1}, {"F", 0},  {"d", 1}, {"e", 1},
  };
  ASSERT_EQ(c.options.count, 20);
  const OptionNode* node = c.options.head;
  // Walks the list and the table side by side, so a changed order fails just as a changed value
  // does. For a one-letter name the checksum is the character code, 104 for "h".
  for (const auto& [name, value] : expected) {
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->option.name, name);
    EXPECT_EQ(node->option.value, value) << name;
    EXPECT_EQ(node->option.checksum, static_cast<unsigned char>(name[0]));
    node = node->next;
  }
  // Running the defaults again overwrites values but creates nothing new.
  lib3d_option_ref(c, "D") = 4096;
  lib3d_set_default_options(c);
  EXPECT_EQ(c.options.count, 20);
  EXPECT_EQ(lib3d_get_option(c, "D"), 256);
}

TEST_F(OptionsTest, AbsentOptionReadsMinus666AndCountsAsSwitchedOn) {
  EXPECT_EQ(lib3d_get_option(c, "g"), LIB3D_OPTION_ABSENT);
  EXPECT_EQ(lib3d_find_option(c, "g"), nullptr);
  // The value for an absent option is not zero, so a switch nobody has set counts as on. Creating
  // it through lib3d_option_ref gives it a stored value, and 0 turns it off.
  EXPECT_TRUE(lib3d_option_switch_on(c, "g"));
  lib3d_option_ref(c, "g") = 0;
  EXPECT_FALSE(lib3d_option_switch_on(c, "g"));
  EXPECT_EQ(lib3d_get_option(c, "g"), 0);
}

TEST_F(OptionsTest, ChecksumIsTheUnsignedByteSum) {
  EXPECT_EQ(lib3d_option_checksum(""), 0);
  EXPECT_EQ(lib3d_option_checksum("ab"), 'a' + 'b');
  // 255 + 255 gives 510, whereas signed characters would give -2.
  EXPECT_EQ(lib3d_option_checksum("\xff\xff"), 510);  // bytes above 127 add, never subtract
}

TEST_F(OptionsTest, NamesWithTheSameChecksumAreDistinct) {
  // Both names sum to 97 + 98 = 195, so a lookup has to compare the names as well. The count goes
  // from 20 to 22.
  lib3d_option_ref(c, "ab") = 1;
  lib3d_option_ref(c, "ba") = 2;
  EXPECT_EQ(lib3d_get_option(c, "ab"), 1);
  EXPECT_EQ(lib3d_get_option(c, "ba"), 2);
  EXPECT_EQ(c.options.count, 22);
}

TEST_F(OptionsTest, RefCreatesOnceAndAddNeverOverwrites) {
  int32_t& first = lib3d_option_ref(c, "new");
  EXPECT_EQ(first, 0);
  first = 7;
  int32_t& again = lib3d_option_ref(c, "new");
  // The reference leads into the stored option itself, so a second call must return the same
  // address and the 7 written through the first one must survive.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(c.options.count, 21);
  lib3d_add_option(c, "new");
  EXPECT_EQ(lib3d_get_option(c, "new"), 7);
  EXPECT_EQ(c.options.count, 21);
}

TEST_F(OptionsTest, LongNamesAreCutTo63Characters) {
  const std::string long_name(100, 'q');
  lib3d_option_ref(c, long_name.c_str()) = 5;
  // The stored name keeps 63 of the 100 characters, so the shorter name finds the same option. New
  // options go to the end of the list, which is why the tail holds it.
  EXPECT_EQ(lib3d_get_option(c, std::string(63, 'q').c_str()), 5);
  EXPECT_EQ(std::string(c.options.tail->option.name).size(), 63u);
}

// Freeing the registry leaves an empty list that every reader takes as holding nothing and that
// takes new options again; freeing an empty one is harmless.
TEST_F(OptionsTest, FreedRegistryIsEmptyAndTakesOptionsAgain) {
  lib3d_option_ref(c, "g") = 3;
  lib3d_free_options();
  EXPECT_EQ(c.options.head, nullptr);
  EXPECT_EQ(c.options.tail, nullptr);
  EXPECT_EQ(c.options.count, 0);
  for (const char* name : {"h", "D", "g"}) {
    EXPECT_EQ(lib3d_find_option(c, name), nullptr) << name;
    EXPECT_EQ(lib3d_get_option(c, name), LIB3D_OPTION_ABSENT) << name;
  }
  lib3d_free_options();
  EXPECT_EQ(c.options.count, 0);
  lib3d_option_ref(c, "D") = 512;
  EXPECT_EQ(c.options.count, 1);
  // One option in the list must be head and tail at once, which shows that no link from before the
  // release survived.
  EXPECT_EQ(c.options.head, c.options.tail);
  EXPECT_EQ(lib3d_get_option(c, "D"), 512);
}

TEST_F(OptionsTest, ConstructionValues) {
  EXPECT_EQ(c.width, 1024);
  EXPECT_EQ(c.height, 768);
  // No adapter is chosen until a device is created.
  EXPECT_EQ(c.adapter, -1);
  EXPECT_EQ(c.camera.focal_length, 768.0f);
  EXPECT_EQ(c.camera.far_plane, 3000.0f);
  EXPECT_EQ(c.render_texture_size[0], 128);
  EXPECT_EQ(c.render_texture_size[9], 256);
  EXPECT_EQ(c.render_texture_sizes_set, 0);
  EXPECT_EQ(c.bound_slot[3], LIB3D_NO_SLOT);
  EXPECT_EQ(c.specular_enabled, 1);
  EXPECT_NE(c.textures, nullptr);
  EXPECT_NE(c.textures_second, nullptr);
}

}  // namespace
