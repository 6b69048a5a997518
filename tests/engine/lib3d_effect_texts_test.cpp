// The built-in effect texts the engine compiles in are the .fx files byte for byte: the build's
// embedding neither cuts, reorders nor re-encodes them (tabs, line ends, the last byte).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/lib3d.h"

namespace {

std::string read_text(const std::string& name) {
  std::ifstream in(std::string(ENGINE_EFFECT_TEXTS) + "/" + name + ".fx", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EffectTextsTest, EachEmbeddedTextIsItsFileByteForByte) {
  struct Case {
    const char* file;
    const char* embedded;
  };
  const Case cases[] = {
      {"intro_chrome", LIB3D_EFFECT_INTRO_CHROME},
      {"intro_light_shaft", LIB3D_EFFECT_INTRO_LIGHT_SHAFT},
      {"intro_title_shaft", LIB3D_EFFECT_INTRO_TITLE_SHAFT},
      {"intro_title_tint", LIB3D_EFFECT_INTRO_TITLE_TINT},
      {"intro_tube", LIB3D_EFFECT_INTRO_TUBE},
      {"table_chrome", LIB3D_EFFECT_TABLE_CHROME},
      {"table_translucent", LIB3D_EFFECT_TABLE_TRANSLUCENT},
  };
  for (const Case& c : cases) {
    const std::string file = read_text(c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    EXPECT_EQ(std::string(c.embedded), file) << c.file;
  }
}

}  // namespace
