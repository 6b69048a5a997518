// Render-state tables, the [RENDER_STATE] section parser and the pass-state writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect_fixture.h"
#include "effects/internal/render_states.h"
#include "effects/internal/symbols.h"

namespace {

// Runs [RENDER_STATE] sections through the parser and checks the value slots it fills and the pass
// lines written from them. The values live in the global fxc_state_slots and the failure text in
// fxc_render_state_error, while the context supplies the declared textures and the choice between
// assembly and HLSL. Thus a test declares its textures, calls parse_section, and only then reads
// slots or calls pass_lines. ParsedSection carries the parser's verdict and the position where it
// stopped.
struct ParsedSection {
  bool ok;
  int position;
};

// Resets the shared slots and the error text first, so that nothing from an earlier section, even
// one of another test, shows up in this result.
ParsedSection parse_section(EffectCompileContext* context, const char* text) {
  fxc_reset_state_values(&fxc_state_slots);
  fxc_render_state_error[0] = 0;
  int position = 0;
  bool ok = fxc_parse_render_states(text, &position, context);
  return {ok, position};
}

// Writes the lines for whatever the slots hold at the moment; the texts are copied out before the
// list is cleared.
std::vector<std::string> pass_lines(EffectCompileContext* context) {
  EffectLineList list;
  fxc_write_pass_states(&list, context);
  std::vector<std::string> lines = lines_of(list);
  fxc_clear_lines(&list);
  return lines;
}

// Turns the slot pointer into an index by subtracting the start of the array. The keyword has to
// be a known one in upper case, since an unknown one such as FOG gives null and no index.
int slot_of(const char* keyword) {
  return static_cast<int>(fxc_find_state_slot(keyword) - fxc_state_slots.values);
}

}  // namespace

TEST(RenderStateTables, EveryKeywordHasItsOwnSlotAndEveryValueItsOwnCode) {
  for (int i = 0; i < FXC_STATE_ROW_COUNT; i++) {
    // Row number and slot number have to agree, so a new keyword cannot be put in the middle
    // without renumbering the rows behind it.
    EXPECT_EQ(fxc_state_table[i].slot, i) << fxc_state_table[i].keyword;
    for (int j = i + 1; j < FXC_STATE_ROW_COUNT; j++) {
      EXPECT_STRNE(fxc_state_table[i].keyword, fxc_state_table[j].keyword);
    }
  }
  for (int i = 0; i < FXC_STATE_VALUE_ROW_COUNT; i++) {
    for (int j = i + 1; j < FXC_STATE_VALUE_ROW_COUNT; j++) {
      // Codes are also turned back into words, and two words with one code would make that way
      // back ambiguous.
      EXPECT_NE(fxc_state_values[i].code, fxc_state_values[j].code) << fxc_state_values[i].word;
    }
  }
  EXPECT_EQ(slot_of("ADDRESSV[7]"), 67);
  EXPECT_EQ(slot_of("STENCIL"), 82);
  EXPECT_EQ(fxc_find_state_slot("FOG"), nullptr);
  EXPECT_STREQ(fxc_find_state_name("MIN[2]"), "MinFilter[2]");
  // RENDERTARGET has no single state name; its value is written as a group of several states.
  EXPECT_EQ(fxc_find_state_name("RENDERTARGET"), nullptr);
  EXPECT_EQ(fxc_find_state_entry("TEXTURECOORDINATE[0]"), nullptr);
  EXPECT_STREQ(fxc_find_state_entry("CULL"), "CullMode");
  EXPECT_STREQ(fxc_find_value_effect_name("INVDSTCOLOR"), "invDestColor");
}

// A byte is the first digit times 16 plus the second. A missing or unknown digit counts as 0, so
// 0X8 is 8 * 16 = 128 and 0X1G is 1 * 16 + 0 = 16. Words are matched in upper case only, and an
// unknown one gives -1.
TEST(RenderStateValues, WordsAndHexadecimalBytes) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {
      {"STENCIL", 530}, {"TWOSIDED", 666}, {"SMOOTH", 547}, {"0XFF", 255}, {"0X80", 128},
      {"0X0A", 10},     {"0X1G", 16},      {"0X8", 128},    {"RED", -1},   {"smooth", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(fxc_parse_state_value(c.text), c.code) << c.text;
  // Codes up to 255 print as bytes with two digits, and the word codes lie above them, so the two
  // kinds do not collide. A code without a word gives null.
  EXPECT_STREQ(fxc_format_state_value(5), "0x05");
  EXPECT_STREQ(fxc_format_state_value(255), "0xFF");
  EXPECT_STREQ(fxc_format_state_value(666), "TWOSIDED");
  EXPECT_EQ(fxc_format_state_value(545), nullptr);
  EXPECT_EQ(fxc_hex_digit_value('0'), 0);
  // Lower case is not a digit here, in line with the upper-case words the value parser takes.
  EXPECT_EQ(fxc_hex_digit_value('a'), 0);
  EXPECT_EQ(fxc_hex_digit_value('F'), 15);
}

TEST(RenderStateSection, StoresValuesAndBindsDeclaredTextures) {
  ContextPtr context = new_context();
  fxc_add_texture(context.get(), "tex");
  fxc_add_texture(context.get(), "Decal");
  const char* text =
      "\tShadeMode\tsmooth\n\tTexture[0]\ttex\n\tTexture[3] Decal\n\tColorArg1[0]\tTexture\n"
      "\tAlphaRef 0x80\n\tFog On\n[END]\n";
  ParsedSection parsed = parse_section(context.get(), text);
  // Holds although Fog is not a known keyword: an unknown state is passed over, whereas an unknown
  // value is a failure.
  EXPECT_TRUE(parsed.ok);
  EXPECT_EQ(std::string(text + parsed.position), "[END]\n");
  EXPECT_EQ(fxc_state_slots.values[slot_of("SHADEMODE")], 547);
  // Behind ColorArg1 the word Texture is an ordinary value, not the start of a binding.
  EXPECT_EQ(fxc_state_slots.values[slot_of("COLORARG1[0]")], 510);
  EXPECT_EQ(fxc_state_slots.values[slot_of("ALPHAREF")], 128);
  // Compares pointers: the slot refers to the name held by the context, so the context has to live
  // as long as the slots are used.
  EXPECT_EQ(fxc_state_slots.textures[0], context->texture_names[0]);
  EXPECT_EQ(fxc_state_slots.textures[3], context->texture_names[1]);
  EXPECT_EQ(fxc_state_slots.textures[1], nullptr);
}

TEST(RenderStateSection, OnlyTheNamedStatesChange) {
  ContextPtr context = new_context();
  ASSERT_TRUE(parse_section(context.get(), "ZBuffer True\nZBufferWrite False\n").ok);
  for (int slot = 0; slot < FXC_STATE_VALUE_SLOTS; slot++) {
    // A slot that the section does not name keeps 500, the reset value; True is stored as 508 and
    // False as 509.
    int expected = slot == slot_of("ZBUFFER") ? 508 : slot == slot_of("ZBUFFERWRITE") ? 509 : 500;
    EXPECT_EQ(fxc_state_slots.values[slot], expected) << slot;
  }
}

// State words are reported in upper case, while texture names keep their spelling and must match
// it exactly, so Tex does not find tex. The ZBuffer line behind each fault shows that parsing goes
// on to the end and the failure is only reported in the result.
TEST(RenderStateSection, FailuresNameTheWordAndLaterLinesStillCount) {
  ContextPtr context = new_context();
  fxc_add_texture(context.get(), "tex");
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"Cull Diagonal\nZBuffer True\n", "Error: RS:'DIAGONAL'"},
      {"Texture[16] tex\nZBuffer True\n", "Error: RS:'TEXTURE[16]'"},
      {"Texture[0] Tex\nZBuffer True\n", "Error: RS:'Tex'"},
      {"Texture[0] other\nZBuffer True\n", "Error: RS:'other'"},
  };
  for (const Case& c : cases) {
    ParsedSection parsed = parse_section(context.get(), c.text);
    EXPECT_FALSE(parsed.ok) << c.text;
    EXPECT_STREQ(fxc_render_state_error, c.error);
    EXPECT_EQ(fxc_state_slots.values[slot_of("ZBUFFER")], 508) << c.text;
  }
}

// Bindings come first and the rest follows slot order, not the order of the section: ShadeMode is
// the first line read but the fifth written. Values get their effect names on the way, as Repeat
// turns into Wrap and Smooth into Gouraud. An empty line closes the pass.
TEST(PassStates, AssemblyPassWritesBindingsThenSlotsInOrder) {
  ContextPtr context = new_context();
  fxc_add_texture(context.get(), "tex");
  ASSERT_TRUE(parse_section(context.get(),
                            "ShadeMode Smooth\nTexture[0] tex\nAddressU[0] Repeat\nCull Increment\n"
                            "TextureCoordinate[0] TexCoo0\nAlphaRef 0x0A\nMin[1] Linear\n")
                  .ok);
  EXPECT_EQ(
      pass_lines(context.get()),
      (std::vector<std::string>{"Texture[0] = <tex>;", "TexCoordIndex[0] = 0;",
                                "MinFilter[1] = Linear;", "AddressU[0] = Wrap;",
                                "ShadeMode = Gouraud;", "AlphaRef = 0x0A;", "CullMode = ;", ""}));
}

TEST(PassStates, HlslPassSkipsBindingsAndStageOnlyStates) {
  ContextPtr context = new_context();
  fxc_add_texture(context.get(), "tex");
  ASSERT_TRUE(parse_section(context.get(),
                            "Texture[0] tex\nTextureCoordinate[0] TexCoo0\nMip[0] Point\n"
                            "AddressV[1] Clamp\n")
                  .ok);
  // Set after parsing, as the form matters to the writer here: of the four stored states only
  // AddressV[1] is left.
  context->hlsl = 1;
  EXPECT_EQ(pass_lines(context.get()), (std::vector<std::string>{"AddressV[1] = Clamp;", ""}));
  fxc_reset_state_values(&fxc_state_slots);
  // Even with nothing set, the closing empty line is written.
  EXPECT_EQ(pass_lines(context.get()), (std::vector<std::string>{""}));
}

// The section names RenderTarget before Stencil, yet the stencil lines are written first.
// ShadeMode appears twice, once from the section itself and once at the end of the groups, so
// moving a group would change which assignment comes last.
TEST(PassStates, StencilGroupComesBeforeTheTargetGroup) {
  ContextPtr context = new_context();
  ASSERT_TRUE(
      parse_section(context.get(), "ShadeMode Smooth\nRenderTarget Stencil\nStencil Increment\n")
          .ok);
  EXPECT_EQ(
      pass_lines(context.get()),
      (std::vector<std::string>{
          "ShadeMode = Gouraud;", "StencilRef = 0x1;", "StencilMask = 0xffffffff;",
          "StencilWriteMask = 0xffffffff;", "StencilPass = Incr;", "AlphaBlendEnable = True;",
          "SrcBlend = Zero;", "DestBlend = One;", "StencilFunc = Always;", "StencilZFail = Keep;",
          "StencilFail = Keep;", "StencilEnable = True;", "ShadeMode = Flat;", ""}));
}

// A stencil word holds both the comparison and the reference value: Not_One gives NotEqual with
// 0x1, Equal_Zero gives Equal with 0x0. Render adds no stencil lines at all. The sections have no
// line feed at the end, so the parser also has to accept a last line that stops with the text.
TEST(PassStates, GroupsOfEveryStencilAndTargetValue) {
  ContextPtr context = new_context();
  struct Case {
    const char* section;
    std::vector<std::string> lines;
  } cases[] = {
      {"Stencil Equal_Zero",
       {"StencilRef = 0x0;", "StencilFunc = Equal;", "StencilPass = Replace;", ""}},
      {"Stencil Not_One",
       {"StencilRef = 0x1;", "StencilFunc = NotEqual;", "StencilPass = Replace;", ""}},
      {"Stencil GEqual_One",
       {"StencilRef = 0x1;", "StencilFunc = GreaterEqual;", "StencilPass = Replace;", ""}},
      {"Stencil Render", {""}},
      {"RenderTarget Render", {"StencilEnable = False;", "ShadeMode = Gouraud;", ""}},
      {"RenderTarget ZBuffer",
       {"AlphaBlendEnable = True;", "SrcBlend = Zero;", "DestBlend = One;", "ZWriteEnable = True;",
        ""}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(parse_section(context.get(), c.section).ok);
    EXPECT_EQ(pass_lines(context.get()), c.lines) << c.section;
  }
  ASSERT_TRUE(parse_section(context.get(), "RenderTarget TwoSided").ok);
  std::vector<std::string> two_sided = pass_lines(context.get());
  // Checked before the elements are read, since a shorter list would be indexed past its end.
  ASSERT_EQ(two_sided.size(), 19u);
  EXPECT_EQ(two_sided[8], "TwoSidedStencilMode = True;");
  // The line feed is part of this line's own text, unlike the other lines compared here.
  EXPECT_EQ(two_sided[17], "CullMode = None;\n");
}
