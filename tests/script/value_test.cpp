// Vector and matrix values: the two product orders, cross and dot products, sums and scaling,
// and stores that write only what the target holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/internal/translate.h"
#include "script/internal/value.h"
#include "translate_fixture.h"

// Evaluates encoded expressions straight from their text, without a tree, into values tagged as
// scalar, vector or matrix, and stores such values back into variables. Tests write operands
// directly into the loop function's locals and globals, evaluate a source string, then check the
// tag and the components. Each evaluation through this helper resets the string pool, so encoded
// text needed later must be copied out first.
static ScriptValue value_of(ScriptFunction* f, const char* source) {
  scr_init_string_pool();
  std::string text = scr_translate_expression(f, source);
  ScriptValue value;
  return scr_eval_value(f, &value, text.c_str(), 0, static_cast<int>(text.size()));
}

static void set_vector(float* words, float x, float y, float z) {
  words[0] = x;
  words[1] = y;
  words[2] = z;
}

// Builds an identity matrix with the offset in words 12 to 14, the place v*m takes it from.
static void set_translation(float* m, float x, float y, float z) {
  memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1;
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

// The value argument is expanded four times, so a call passed here is translated and evaluated
// again for each check and must have no side effects. The do-while makes the macro a single
// statement.
#define EXPECT_VECTOR(value, ex, ey, ez)       \
  do {                                         \
    EXPECT_EQ((value).type, SCR_VALUE_VECTOR); \
    EXPECT_FLOAT_EQ((value).x, ex);            \
    EXPECT_FLOAT_EQ((value).y, ey);            \
    EXPECT_FLOAT_EQ((value).z, ez);            \
  } while (0)

// Locals: x int, y float, v vector, m matrix; globals gv vector, gm matrix, gp pair.
TEST(ValueTests, MatrixTimesVectorDiffersFromVectorTimesMatrix) {
  ScriptFunction* f = linked_fixture()->loop_function;
  set_translation(f->locals[3].float_array, 1, 2, 3);
  // With a zero vector the rotation part contributes nothing, so a nonzero result can only come
  // from the translation words.
  set_vector(f->locals[2].float_array, 0, 0, 0);
  EXPECT_VECTOR(value_of(f, "m*v"), 0, 0, 0);
  EXPECT_VECTOR(value_of(f, "v*m"), 1, 2, 3);
  ScriptValue product = value_of(f, "m*m");
  EXPECT_EQ(product.type, SCR_VALUE_MATRIX);
  // Two translations add up: 1 + 1 = 2 here, and 3 + 3 = 6 in word 14.
  EXPECT_FLOAT_EQ(product.m[12], 2);
  EXPECT_FLOAT_EQ(product.m[14], 6);
  EXPECT_FLOAT_EQ(product.m[0], 1);
}

TEST(ValueTests, CrossDotSumsAndScaling) {
  ScriptFunction* f = linked_fixture()->loop_function;
  set_vector(f->locals[2].float_array, 1, 0, 0);
  set_vector(f->globals[2].float_array, 0, 1, 0);
  f->locals[1].float_value = 3;
  // The order matters: gv^v would give -1 in z.
  EXPECT_VECTOR(value_of(f, "v^gv"), 0, 0, 1);
  ScriptValue dot = value_of(f, "v|v");
  EXPECT_EQ(dot.type, SCR_VALUE_SCALAR);
  EXPECT_FLOAT_EQ(dot.scalar, 1);
  EXPECT_VECTOR(value_of(f, "v*y"), 3, 0, 0);
  EXPECT_VECTOR(value_of(f, "y*v"), 3, 0, 0);
  EXPECT_VECTOR(value_of(f, "v+gv"), 1, 1, 0);
  // Terms are taken from left to right. Grouped as v-(gv-gv), the result would be (1, 0, 0).
  EXPECT_VECTOR(value_of(f, "v-gv-gv"), 1, -2, 0);
  // Here the grouping v-(gv+gv) would give (1, -2, 0).
  EXPECT_VECTOR(value_of(f, "v-gv+gv"), 1, 0, 0);
  EXPECT_VECTOR(value_of(f, "(v+gv)*2"), 2, 2, 0);
  EXPECT_VECTOR(value_of(f, "v*gv.y"), 1, 0, 0);  // a member in a vector expression is a scalar
}

TEST(ValueTests, StoresWriteOnlyWhatTheTargetHolds) {
  ScriptFunction* f = linked_fixture()->loop_function;
  scr_init_string_pool();
  // Kept as std::string copies, because value_of resets the pool further down.
  std::string v = scr_translate_expression(f, "v"), gm = scr_translate_expression(f, "gm"),
              gp = scr_translate_expression(f, "gp"), p1 = scr_translate_expression(f, "p[1]");
  ScriptValue matrix = {};
  float entries[16];
  // Entries run from 1 to 16, so each word is distinct and word 15 must read 16.
  for (int i = 0; i < 16; ++i) entries[i] = static_cast<float>(i + 1);
  scr_value_set_matrix(&matrix, entries);
  scr_store_value(gm.c_str(), f, matrix);
  EXPECT_FLOAT_EQ(f->globals[6].float_array[15], 16) << "a matrix into a matrix writes 16 words";
  EXPECT_FLOAT_EQ(f->globals[6].float_array[0], 1);
  // Evaluating gv yields a value already tagged as a vector, and only its x is changed before the
  // store.
  ScriptValue vector = value_of(f, "gv");
  vector.x = 7;
  scr_store_value(v.c_str(), f, vector);
  EXPECT_FLOAT_EQ(f->locals[2].float_array[0], 7);
  scr_store_value(gp.c_str(), f, matrix);  // a 3-word struct: no word past its block
  scr_store_value(p1.c_str(), f, matrix);
  ScriptValue scalar = scr_scalar_value(2.75f);
  scr_store_value(scr_translate_expression(f, "x"), f, scalar);
  // A scalar store fills both forms of the variable, the integer truncated to 2 and the float left
  // at 2.75.
  EXPECT_EQ(f->locals[0].int_value, 2);
  EXPECT_FLOAT_EQ(f->locals[0].float_value, 2.75f);
  // A struct shorter than a matrix reads as one with zeros behind it.
  f->globals[4].float_array[0] = 5;
  ScriptValue short_struct = value_of(f, "gp");
  EXPECT_EQ(short_struct.type, SCR_VALUE_MATRIX);
  EXPECT_FLOAT_EQ(short_struct.m[0], 5);
  // The struct has 3 words, so a nonzero value here would mean the read ran past its block.
  EXPECT_FLOAT_EQ(short_struct.m[15], 0);
  ScriptValue far = value_of(f, "p[5]");
  EXPECT_FLOAT_EQ(far.m[0], 0);
}
