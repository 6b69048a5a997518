// Symbol tables of [DEFINES] and the context reset.
#include <gtest/gtest.h>

#include <string>

#include "effect_fixture.h"
#include "effects/internal/symbols.h"

// Constants and textures are entered in the symbol tables, directly or by translating a [DEFINES]
// section, and the tests check the registers, names and value texts that result. A lookup leaves
// its index and register count in the context, so these have to be read before the next lookup.
// Vertex symbols are indexed by their first register, pixel symbols by entry. The final test fills
// a context by translation and then resets it.
TEST(VertexConstants, RegistersFollowDeclarationOrderBySize) {
  ContextPtr context = new_context();
  EffectCompileContext* c = context.get();
  fxc_add_vertex_constant(c, FXC_SYM_MATRIX, "WORLD");
  fxc_add_vertex_constant(c, FXC_SYM_MATRIX, "VIEWPROJ");
  fxc_add_vertex_constant(c, FXC_SYM_VECTOR, "zero");
  EXPECT_STREQ(c->vertex_symbol_names[0], "WORLD");
  EXPECT_STREQ(c->vertex_symbol_names[4], "VIEWPROJ");
  EXPECT_STREQ(c->vertex_symbol_names[8], "zero");
  EXPECT_EQ(c->vertex_register_count, 9);
  fxc_add_vertex_constant_array(c, 3, FXC_SYM_MATRIX, "BONES");
  // The type word keeps the element count above the low 16 bits: three matrices give 3 * 65536 +
  // 1. They take 3 * 4 = 12 registers, which moves the count from 9 to 21.
  EXPECT_EQ(c->vertex_type_words[9], 3 * 65536 + 1);
  EXPECT_EQ(c->vertex_register_count, 21);
  ASSERT_NE(fxc_find_constant(c, "BONES"), nullptr);
  EXPECT_EQ(c->last_lookup_index, 9);
  // The lookup reports the size of one element, 4 registers, and not the 12 of the whole array.
  EXPECT_EQ(c->last_lookup_register_count, 4);
}

// Without a model request the array is split into numbered matrices four registers apart, at 9, 13
// and 17. With MODEL3 it stays one symbol at register 9, and slot 13 has no name.
TEST(VertexConstants, AssemblyArraysAreSeparateElements) {
  Translated t =
      translate("[DEFINES] MATRIX WORLD; MATRIX VIEWPROJ; CONST zero; MATRIX BONES[3];\n");
  EffectCompileContext* c = t.context.get();
  EXPECT_STREQ(c->vertex_symbol_names[9], "BONES0");
  EXPECT_STREQ(c->vertex_symbol_names[13], "BONES1");
  EXPECT_STREQ(c->vertex_symbol_names[17], "BONES2");
  Translated hlsl = translate(
      "[DEFINES] MATRIX WORLD; MATRIX VIEWPROJ; CONST zero; MATRIX BONES[3];\n"
      "[TECHNIQUE] MODEL3\n");
  EXPECT_STREQ(hlsl.context->vertex_symbol_names[9], "BONES");
  EXPECT_EQ(hlsl.context->vertex_type_words[9], 3 * 65536 + 1);
  EXPECT_EQ(hlsl.context->vertex_symbol_names[13], nullptr);
}

// The vector takes register 0 and the matrix starts at 1, so finding index 1 shows that the later
// declaration hides the earlier one.
TEST(VertexConstants, LastDeclarationWinsAndUnknownNamesStoreNothing) {
  ContextPtr context = new_context();
  EffectCompileContext* c = context.get();
  fxc_add_vertex_constant(c, FXC_SYM_VECTOR, "a");
  fxc_add_vertex_constant(c, FXC_SYM_MATRIX, "a");
  fxc_find_constant(c, "a");
  EXPECT_EQ(c->last_lookup_index, 1);
  // The setter returns 1 for the unknown name and for the known one alike, so the stored texts are
  // what tells the two cases apart.
  EXPECT_EQ(fxc_set_vertex_constant_value(c, "missing", "1,2,3,4"), 1);
  for (char* value : c->vertex_value_texts) EXPECT_EQ(value, nullptr);
  EXPECT_EQ(fxc_set_vertex_constant_value(c, "a", "1f"), 1);
  EXPECT_STREQ(c->vertex_value_texts[1], "1f");
}

TEST(VertexConstants, TableOverflowRefusesTheDescription) {
  ContextPtr context = new_context();
  EffectCompileContext* c = context.get();
  // 64 matrices of 4 registers fill the table to exactly 256, which is still accepted. One more
  // vector raises the error and leaves the count alone.
  for (int i = 0; i < 64; i++) fxc_add_vertex_constant(c, FXC_SYM_MATRIX, "m");
  EXPECT_FALSE(c->syntax_error);
  EXPECT_EQ(c->vertex_register_count, 256);
  fxc_add_vertex_constant(c, FXC_SYM_VECTOR, "one_more");
  EXPECT_TRUE(c->syntax_error);
  EXPECT_EQ(c->vertex_register_count, 256);
  // A repeated name takes a new texture entry each time. The syntax flag is already set by now, so
  // the unchanged count is what shows the refusal.
  for (int i = 0; i < FXC_STAGE_COUNT; i++) fxc_add_texture(c, "t");
  EXPECT_EQ(c->texture_count, FXC_STAGE_COUNT);
  fxc_add_texture(c, "seventeenth");
  EXPECT_EQ(c->texture_count, FXC_STAGE_COUNT);
}

// Each pixel symbol takes one entry, a matrix too. The register count in the result follows the
// search used and not the kind of entry: tint gives 4 through the matrix search, rotation gives 1
// through the vector search.
TEST(PixelConstants, MatrixSearchMatchesVectorsTooAndReportsFourRegisters) {
  ContextPtr context = new_context();
  EffectCompileContext* c = context.get();
  fxc_add_pixel_constant(c, "tint");
  fxc_add_pixel_matrix(c, "rotation");
  ASSERT_NE(fxc_find_pixel_matrix(c, "tint"), nullptr);
  EXPECT_EQ(c->last_lookup_index, 0);
  EXPECT_EQ(c->last_lookup_register_count, 4);
  ASSERT_NE(fxc_find_pixel_vector(c, "rotation"), nullptr);
  EXPECT_EQ(c->last_lookup_index, 1);
  EXPECT_EQ(c->last_lookup_register_count, 1);
  EXPECT_EQ(fxc_set_pixel_vector_value(c, "tint", "0.5f"), 0);
  EXPECT_STREQ(c->pixel_constant_values[0], "0.5f");
}

// Values are normalised to four numbers with eight decimals. Missing components become zero, as
// does a value that is absent or empty, and blanks around the numbers are dropped.
TEST(Declarations, ConstantValuesAndTheirDefaults) {
  Translated t = translate(
      "[DEFINES] CONST zero; CONST empty=; CONST half=0.5; CONST v = 1, -2.5 ,3,4;\n"
      "PSCONST tint=0.25,1; PSMATRIX m=1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,2; TEXTURE tex;\n");
  EffectCompileContext* c = t.context.get();
  const char* zeros = "0.00000000f,0.00000000f,0.00000000f,0.00000000f";
  EXPECT_STREQ(c->vertex_value_texts[0], zeros);
  EXPECT_STREQ(c->vertex_value_texts[1], zeros);
  EXPECT_STREQ(c->vertex_value_texts[2], "0.50000000f,0.00000000f,0.00000000f,0.00000000f");
  EXPECT_STREQ(c->vertex_value_texts[3], "1.00000000f,-2.50000000f,3.00000000f,4.00000000f");
  EXPECT_STREQ(c->pixel_constant_values[0], "0.25000000f,1.00000000f,0.00000000f,0.00000000f");
  EXPECT_EQ(c->pixel_constant_kinds[1], 4);
  // Just the ends of the 16 numbers are compared: 24 characters cover the first two with their
  // commas, and 11 cover the last one without a comma.
  EXPECT_EQ(std::string(c->pixel_constant_values[1]).substr(0, 24), "1.00000000f,0.00000000f,");
  EXPECT_EQ(std::string(c->pixel_constant_values[1])
                .substr(std::string(c->pixel_constant_values[1]).size() - 11),
            "2.00000000f");
  EXPECT_STREQ(c->texture_names[0], "tex");
}

TEST(ContextReset, EveryStateUndefinedAndEveryListEmpty) {
  Translated t = translate(
      "[DEFINES] MATRIX WORLD; TEXTURE tex;\n[TECHNIQUE] x\n[POSITION] oPos=iPos*4WORLD;\n"
      "[RENDER_STATE] Cull Cw Texture[0] tex\n");
  ASSERT_TRUE(t.ok);
  EffectCompileContext* c = t.context.get();
  // Lines must exist before the reset, or the zero count after it would prove nothing.
  ASSERT_GT(c->effect_lines.count, 0);
  fxc_reset_context(c);
  EXPECT_EQ(c->effect_lines.count, 0);
  EXPECT_EQ(c->variables.count, 0);
  EXPECT_EQ(c->vertex_register_count, 0);
  EXPECT_EQ(c->vertex_symbol_names[0], nullptr);
  EXPECT_EQ(c->output_aliases.count, 0);
  // Here 500 stands for an undefined state. These slots live outside the context, so the reset has
  // to restore shared data as well as the context's own blocks.
  for (int32_t value : fxc_state_slots.values) EXPECT_EQ(value, 500);
  for (const RenderStateSet& block : c->state_blocks) {
    for (int32_t value : block.values) ASSERT_EQ(value, 500);
    for (const char* texture : block.textures) ASSERT_EQ(texture, nullptr);
  }
}
