// Every test of the picture library ends with img_reset_state, which must bring the whole state
// section back to its bytes at start-up; and a reset between two composition scripts leaves the
// second reading and drawing as the first did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "comp_fixtures.h"
#include "imaging/imaging.h"
#include "imaging/internal/comp_reader.h"
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(img);

namespace {

// One text in a font of the folder, and a cloud bitmap that is read but not drawn, so that
// freeing the script leaves its pixels as the spare block.
const char16_t* const script_text =
    u"FONTES {\n f {\n FICHIER=\"sans.ttf\"\n SIZE=30\n }\n}\n"
    u"BITMAPS {\n c {\n CLOUDS=(255,128,0,64,64)\n }\n}\n"
    u"COMPOSITION {\n TEXTE=f (10,10) \"Hi\"\n}\n";

// Reads the script from a folder of its own, draws it at 128 x 96 and frees it.
std::vector<uint8_t> read_and_draw(const std::string& name) {
  fixtures::CompFolder folder(name);
  CompositionScript* script = comp_read_script(folder.write_script(script_text).c_str());
  EXPECT_NE(script, nullptr);
  if (!script) return {};
  EXPECT_NE(script->fonts[0].face, nullptr);
  comp_set_target_size(128, 96);
  std::unique_ptr<uint8_t, decltype(&std::free)> pixels(comp_render(script), &std::free);
  comp_free_script(script);
  if (!pixels) return {};
  return std::vector<uint8_t>(pixels.get(), pixels.get() + 128 * 96 * 4);
}

TEST(ImgState, AResetBetweenScriptsClosesFreeTypeAndFreesTheSpares) {
  const std::vector<uint8_t> first = read_and_draw("img_state_first");
  ASSERT_NE(comp_ft_library, nullptr);
  EXPECT_NE(comp_spare_pixels.block, nullptr);
  EXPECT_NE(comp_spare_record.record.load(), nullptr);

  img_reset_state();
  EXPECT_EQ(comp_ft_library, nullptr);
  EXPECT_EQ(comp_spare_pixels.block, nullptr);
  EXPECT_EQ(comp_spare_record.record.load(), nullptr);
  EXPECT_EQ(comp_target_width, 1280);
  EXPECT_EQ(std::string(comp_folder), ".");

  // The next script opens FreeType again and draws the same picture.
  EXPECT_EQ(read_and_draw("img_state_second"), first);
  EXPECT_NE(comp_ft_library, nullptr);
}

}  // namespace
