// The expression translator's encoded form, byte for byte: operands, function indices, conditions,
// methods and memory built-ins, character literals, and translations too long to fit.
#include <gtest/gtest.h>

#include <string>

#include "script/internal/translate.h"
#include "translate_fixture.h"

// Feeds source text to the translator and compares what comes back with the exact bytes expected,
// kept in tables of source and result. Most tests link the shared fixture program first and
// translate within its loop function, because the names in an expression get their letters and
// indices from the function passed in. Results arrive as C strings and are copied or compared at
// once. The last two tests instead push on the pool of fixed-size work strings and on the global
// failure flag, which they set to a known state before use.
TEST(TranslateTests, ExpressionsEncodeByteForByte) {
  ScriptProgram* program = linked_fixture();
  ScriptFunction* loop = program->loop_function;
  const std::string V0 = op('V', 0), V1 = op('V', 1), V2 = op('V', 2), V3 = op('V', 3);
  // A struct member is written as '~' and a byte of 0x80 plus its index, so v.y ends in 0x81 and
  // gp.a in 0x80, while v.w gives 0x7f, one below the first member. Doubled parentheses shrink to
  // one pair, and that pair also goes around a lone variable: ((x)) becomes V0 but ((5)) stays
  // (5). An unknown name such as zork passes through unchanged.
  struct Case {
    const char* source;
    std::string encoded;
  } cases[] = {
      {"(x)", V0},
      {"(5)", "(5)"},
      {"5", "5"},
      {"-5", "-5"},
      {"BALLE.x", op('C', 0)},
      {"BALLE.Z", op('C', 2)},
      {"VAR1", op('T', 0)},
      {"LOCK1.x", op('T', 3)},
      {"LIGHTS[2]", op('T', 2) + ":(2)"},
      {"LIGHTS[x+1]", op('T', 2) + ":(" + V0 + "+1)"},
      {"x-y-g", V0 + "-" + V1 + "-" + op('G', 0)},
      {"x*(y+1)", V0 + "*(" + V1 + "+1)"},
      {"(x+y)", "(" + V0 + "+" + V1 + ")"},
      {"sin(y)", "W(" + V1 + ")"},
      {"asin(y)", "w(" + V1 + ")"},
      {"cos(y)+acos(y)", "Z(" + V1 + ")+z(" + V1 + ")"},
      {"sqrt(y)*abs(x)", "Y(" + V1 + ")*U(" + V0 + ")"},
      {"v.y", V2 + "~" + std::string(1, '\x81')},
      {"v.w", V2 + "~\x7f"},
      {"gp.a", op('G', 4) + "~\x80"},
      {"p[1].b[x]", op('V', 5) + ":(1)~\x81:(" + V0 + ")"},
      {"gp.b[1]", op('G', 4) + "~\x81:(1)"},
      {"gp.b[x+1]", op('G', 4) + "~\x81:(" + V0 + "+1)"},
      {"((x))", V0},
      {"(((arr[1])))", op('V', 4) + ":(1)"},
      {"((x+1))", "(" + V0 + "+1)"},
      {"((5))", "(5)"},
      {"arr[x]", op('V', 4) + ":(" + V0 + ")"},
      {"garr[1]+1", op('G', 3) + ":(1)+1"},
      {"h(x, 2.5, \"a b\")", "F\x80\x80(" + V0 + ",2.5,\"a b\")"},
      {"COUNT(1,y,s)", "F\x80\x81(1," + V1 + "," + op('V', 6) + ")"},
      {"HALF(h(1,2,s))", "F\x80\x82(F\x80\x80(1,2," + op('V', 6) + "))"},
      {"h(arr[1],y,s)", "F\x80\x80(" + op('V', 4) + ":(1)," + V1 + "," + op('V', 6) + ")"},
      {"COUNT(LIGHTS[3],BALLE.x,s)",
       "F\x80\x81(" + op('T', 2) + ":(3)," + op('C', 0) + "," + op('V', 6) + ")"},
      {"zork", "zork"},
      {"(zork)", "(zork)"},
      {"\"a b\"", "\"a b\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(scr_translate_expression(loop, c.source)), c.encoded) << c.source;
  // The head of the function list is h, whose index is therefore 0. Translated inside h, x is
  // parameter 1, not the local V0 it was in the loop function, so a translation is valid only for
  // the function it was made for.
  ScriptFunction* h = program->function_list;
  EXPECT_EQ(std::string(scr_translate_expression(h, "n+x")), op('P', 0) + "+" + op('P', 1));
  EXPECT_STREQ(h->params[2].name, "*s") << "a char * parameter keeps the star in its name";
}

TEST(TranslateTests, FunctionIndexTakesTwoBytes) {
  use_test_host();
  std::string source = "PROG\n{\n";
  // The 201 functions f0 to f200 push the last index past the 128 values that one byte from 0x80
  // up could hold.
  for (int i = 0; i <= 200; ++i) source += "void f" + std::to_string(i) + "()\n{\n}\n";
  source += "void LOOP()\n{\n}\n}\n";
  ScriptProgram* program = load_rules(source);
  scr_link_program(program);
  // Index 200 is split as 1 * 127 + 73, and 0x80 is added to each part, giving 0x81 and 0xC9. The
  // digits count in 127s, not 128s.
  EXPECT_EQ(std::string(scr_translate_expression(program->loop_function, "f200()")), "F\x81\xC9()");
}

TEST(TranslateTests, ConditionsEncodeComparisonsAndConnectives) {
  ScriptFunction* loop = linked_fixture()->loop_function;
  const std::string V0 = op('V', 0), V1 = op('V', 1);
  // The letters a to f stand for !=, ==, <=, >=, < and >. A bare operand gets "a0", a test against
  // zero, and a single '=' shares the letter of '!='. Connectives shrink to one character and no
  // grouping is added, so precedence is left to whoever reads the encoded text.
  struct Case {
    const char* source;
    std::string encoded;
  } cases[] = {
      {"x!=y", V0 + "a" + V1},
      {"x==y", V0 + "b" + V1},
      {"x<=y", V0 + "c" + V1},
      {"x>=y", V0 + "d" + V1},
      {"x<y", V0 + "e" + V1},
      {"x>y", V0 + "f" + V1},
      {"x=y", V0 + "a" + V1},
      {"x", V0 + "a0"},
      {"x<1&&y>2", V0 + "e1&" + V1 + "f2"},
      {"(x<1)||(y>2)", "(" + V0 + "e1)|(" + V1 + "f2)"},
      {"x<1||y>2&&x==0", V0 + "e1|" + V1 + "f2&" + V0 + "b0"},
  };
  for (const Case& c : cases) {
    const char* encoded = scr_translate_condition(loop, c.source);
    // Must stop the test on null, since building a std::string from a null pointer is undefined.
    ASSERT_NE(encoded, nullptr) << c.source;
    EXPECT_EQ(std::string(encoded), c.encoded) << c.source;
  }
  // Null is how the translator reports a condition it refuses: here a connective inside doubled
  // parentheses, and below a single '&'.
  EXPECT_EQ(scr_translate_condition(loop, "((x<1&&y>2))"), nullptr);
  EXPECT_EQ(scr_translate_condition(loop, "x<1&y>2"), nullptr);
}

TEST(TranslateTests, MethodsAndMemoryBuiltInsHaveTheirForms) {
  ScriptFunction* loop = linked_fixture()->loop_function;
  // The form is a letter for the receiver's type, a byte for the method, a colon, the receiver and
  // the arguments. The matrix m gives M and the vector v gives N.
  EXPECT_EQ(std::string(scr_translate_method(loop, "m.Translation(1,2,3)")),
            "M\x82:" + op('V', 3) + "(1,2,3)");
  EXPECT_EQ(std::string(scr_translate_method(loop, "m.Id()")), "M\x80:" + op('V', 3) + "()");
  EXPECT_EQ(std::string(scr_translate_method(loop, "v.Init(1,x,0)")),
            "N\x81:" + op('V', 2) + "(1," + op('V', 0) + ",0)");
  EXPECT_EQ(scr_translate_method(loop, "v.Foo(1)"), nullptr);
  // The dot here lies inside the argument list, so it does not make f a method call.
  EXPECT_EQ(scr_translate_method(loop, "f(a.b)"), nullptr);
  EXPECT_EQ(scr_classify_memory_builtin("memset"), 0);
  // Spaces within the name do not prevent a match.
  EXPECT_EQ(scr_classify_memory_builtin("mem cpy"), 1);
  EXPECT_EQ(scr_classify_memory_builtin("free"), 2);
  EXPECT_EQ(scr_classify_memory_builtin("malloc"), -1);
}

TEST(TranslateTests, CharacterLiteralsBecomeCodesOutsideStrings) {
  // Quotes are paired by context. A lone backslash between quotes is the character 92, a double
  // quote between single quotes is 34 and opens no string, apostrophes inside a string stay, and
  // an unclosed literal is dropped along with its text.
  struct Case {
    const char* source;
    const char* replaced;
  } cases[] = {
      {"x='A';", "x=65;"},
      {"x='\\0';", "x=0;"},
      {"x='\\';", "x=92;"},
      {"x='\"';", "x=34;"},
      {"x='A'+'B';", "x=65+66;"},
      {"MSG(1,0,\"L'EXTRA D'OR\");", "MSG(1,0,\"L'EXTRA D'OR\");"},
      {"x='y", "x="},
  };
  for (const Case& c : cases) {
    // The replacement works in place, so each source is copied into a writable buffer of the full
    // text size.
    char text[SCR_TEXT_SIZE];
    snprintf(text, sizeof text, "%s", c.source);
    scr_replace_char_literals(text, sizeof text);
    EXPECT_STREQ(text, c.replaced) << c.source;
  }
}

TEST(TranslateTests, ValueTargetsAreWholeStructs) {
  ScriptFunction* loop = linked_fixture()->loop_function;
  // One whole struct operand is enough to make the expression a struct value, as in k*v+x. An
  // element of a struct array, p[1], counts as whole too.
  for (const char* yes : {"v", "(v)", "v+gv", "m*v", "k*v+x", "gm", "p[1]"})
    EXPECT_TRUE(scr_is_value_target(loop, yes)) << yes;
  // A member of a struct, an element of a plain array and a call result do not count.
  for (const char* no : {"x", "v.x", "VAR1", "BALLE.x", "h(1,2,s)", "x+y", "arr[1]"})
    EXPECT_FALSE(scr_is_value_target(loop, no)) << no;
}

TEST(TranslateTests, OverlongTranslationsFailWithoutOverflow) {
  ScriptFunction* loop = linked_fixture()->loop_function;
  std::string sum = "arr[0]";
  // Taking i % 4 keeps every index to one digit, so the 40 terms make 279 characters of source.
  for (int i = 1; i < 40; ++i) sum += "+arr[" + std::to_string(i % 4) + "]";
  scr_init_string_pool();
  // The flag is cleared first so that finding it set afterwards can only come from this
  // translation.
  scr_translation_failed = false;
  const char* encoded = scr_translate_expression(loop, sum.c_str());
  EXPECT_TRUE(scr_translation_failed);
  // Strictly less than the size, because the terminating zero must fit in the work string too.
  EXPECT_LT(strlen(encoded), static_cast<size_t>(SCR_WORK_STRING_SIZE));
  std::string huge(4000, '(');
  // Neither result is checked: the calls only have to return from 4000 unclosed parentheses.
  scr_translate_expression(loop, huge.c_str());
  scr_translate_condition(loop, huge.c_str());
}

TEST(TranslateTests, WorkStringPoolRunsOutAndRecycles) {
  scr_init_string_pool();
  for (int i = 0; i < SCR_WORK_STRING_COUNT; ++i) ASSERT_NE(scr_take_string(), nullptr);
  EXPECT_EQ(scr_take_string(), nullptr);
  EXPECT_NE(scr_take_string_recycling(), nullptr);
  // The pool is shared state, so it is refilled for whatever runs next.
  scr_init_string_pool();
}
