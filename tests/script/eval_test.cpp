// Direct evaluation of encoded expressions: the language's integer rules and defined results of
// integer traps, float arithmetic, the allocation form, and text stores kept inside their places.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "script/internal/eval.h"
#include "script/internal/translate.h"
#include "translate_fixture.h"

// Gives the encoded text that the evaluators read. The string pool is set up anew for each
// expression, so the helpers below evaluate one text before the next is encoded.
static std::string encode(ScriptFunction* f, const char* source) {
  scr_init_string_pool();
  return scr_translate_expression(f, source);
}

// The evaluator takes a start and an end offset, here the whole text. The local string keeps the
// characters alive during the call.
static int32_t eval_int(ScriptFunction* f, const char* source) {
  std::string text = encode(f, source);
  return scr_eval_int(f, text.c_str(), 0, static_cast<int>(text.size()));
}

// The same encoding as for eval_int; the arithmetic is chosen by the evaluator called. "7/0" gives
// SCR_DIV_ZERO_TEXT there and infinity here.
static float eval_float(ScriptFunction* f, const char* source) {
  std::string text = encode(f, source);
  return scr_eval_float(f, text.c_str(), 0, static_cast<int>(text.size()));
}

// Locals of the fixture's LOOP: x (int), y (float), v, m, arr[4], p[2], s, farr[3].
static ScriptFunction* prepared_loop() {
  // The indices follow the order of declaration listed above. The tests count on x = 12, y = 2.5
  // and arr = 10, 20, 30, 40 from here, and on the text "hi" that s already holds.
  ScriptFunction* loop = linked_fixture()->loop_function;
  loop->locals[0].int_value = 12;
  loop->locals[1].float_value = 2.5f;
  for (int i = 0; i < 4; ++i) loop->locals[4].int_array[i] = 10 * (i + 1);
  return loop;
}

// A product to the right of a division is taken first: 12/2*3 is 12/(2*3) = 2, not 18. Differences
// still run from the left, so 10-3-2 is 5. Floats are cut to integers before the arithmetic: y*2
// is 2*2 = 4, not 5. Reads outside an array, or with an index on a plain variable, give 0.
TEST(EvalTests, IntegerEvaluationKeepsTheLanguagesRules) {
  ScriptFunction* f = prepared_loop();
  struct Case {
    const char* source;
    int32_t value;
  } cases[] = {
      {"12/2*3", 2},      {"x/2*3", 2},
      {"10-3-2", 5},      {"10-3+2", 9},
      {"-4", -4},         {"2.9", 2},
      {"-2.9", -2},       {"7/0", SCR_DIV_ZERO_TEXT},
      {"7%0", 0},         {"7%3", 1},
      {"0-7%3", -1},      {"sin(0.5)", 0},
      {"abs(0-5)", 5},    {"(x+1)*2", 26},
      {"y*2", 4},         {"arr[1]+arr[x-10]", 50},
      {"arr[9]", 0},      {"arr[0-1]", 0},
      {"x[1]", 0},        {"s[1]", 'i'},
      {"s[2]", 0},        {"s[50]", 0},
      {"LIGHTS[8]", 0},   {"VAR1[2]", 0},
      {"BALLE.x", 0},     {"2147483647+1", INT32_MIN},
      {"h(x,2.5,s)", 12}, {"COUNT(4,y,s)", 5},
      {"HALF(9)", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(eval_int(f, c.source), c.value) << c.source;
  EXPECT_EQ(test_host.last_name, "hi") << "a char * argument copies the variable's text";
}

// INT32_MIN divided by -1 does not fit an int32_t, and in C++ both the division and its remainder
// are undefined and may trap; the evaluator has to catch the pair before dividing.
TEST(EvalTests, IntegerTrapsHaveDefinedResults) {
  ScriptFunction* f = prepared_loop();
  f->locals[0].int_value = INT32_MIN;
  EXPECT_EQ(eval_int(f, "x/(0-1)"), INT32_MIN);
  EXPECT_EQ(eval_int(f, "x%(0-1)"), 0);
  // Converting a NaN or a float beyond the integer range is undefined in C++ as well. NaN must
  // read as 0, and 1e20 must stop at the largest integer.
  f->locals[1].float_value = NAN;
  EXPECT_EQ(eval_int(f, "y"), 0);
  f->locals[1].float_value = 1e20f;
  EXPECT_EQ(eval_int(f, "y"), INT32_MAX);
}

// Here y keeps its fraction: y*x-1 is 2.5*12-1 = 29. The remainder stays an integer operation in
// effect: 7.5%2 is 1, where fmod would give 1.5.
TEST(EvalTests, FloatEvaluationUsesFloatArithmetic) {
  ScriptFunction* f = prepared_loop();
  EXPECT_FLOAT_EQ(eval_float(f, "1.25"), 1.25f);
  EXPECT_FLOAT_EQ(eval_float(f, "12."), 12.0f);
  EXPECT_FLOAT_EQ(eval_float(f, ".5"), 0.5f);
  EXPECT_FLOAT_EQ(eval_float(f, "y/2"), 1.25f);
  EXPECT_FLOAT_EQ(eval_float(f, "y*x-1"), 29.0f);
  EXPECT_FLOAT_EQ(eval_float(f, "sin(0.5)"), sinf(0.5f));
  EXPECT_FLOAT_EQ(eval_float(f, "7.5%2"), 1.0f);
  EXPECT_FLOAT_EQ(eval_float(f, "HALF(y)"), 1.25f);
  EXPECT_TRUE(std::isinf(eval_float(f, "7/0")));
}

// The text goes in unencoded, and the size comes back through the last argument. The caller owns
// the block and releases it with free. The first block is still held when the second is made, so
// equal addresses would mean that one block was handed out twice.
TEST(EvalTests, MallocFormAllocatesAFreshZeroedBlockEachTime) {
  ScriptFunction* f = prepared_loop();
  std::string text = "malloc((8*4))";
  int32_t size = 0;
  char* first = scr_eval_malloc(text.c_str(), f, static_cast<int>(text.size()), &size);
  EXPECT_EQ(size, 32);
  char* second = scr_eval_malloc(text.c_str(), f, static_cast<int>(text.size()), &size);
  EXPECT_NE(first, second);
  EXPECT_EQ(first[31], 0);
  free(first);
  free(second);
  EXPECT_EQ(scr_eval_malloc("mallo", f, 5, &size), nullptr);
  // A negative size is reported as 0. The result may be null or an empty block, as free accepts
  // both.
  std::string negative = "malloc(0-5)";
  char* empty = scr_eval_malloc(negative.c_str(), f, static_cast<int>(negative.size()), &size);
  EXPECT_EQ(size, 0);
  free(empty);
}

TEST(EvalTests, TextStoresReachEveryPlaceAndNothingOutsideIt) {
  ScriptFunction* f = prepared_loop();
  TestBall ball = {1.0f, 2.0f, 3, 0.0f, 0.0f};
  f->host_record = &ball;
  // Three views of one record: its fields are integers and floats mixed, so all three pointers
  // must be set to the same ball.
  f->host_ints = reinterpret_cast<int32_t*>(&ball);
  f->host_floats = reinterpret_cast<float*>(&ball);
  // Integer places cut the fraction: 3.7 is stored in VAR1 as 3. LIGHTS[8], p[1].b[2], arr[4],
  // s[3] and x[1] lie outside their variables and must be dropped; the store to x[1] comes after
  // the one to x, which still has to read 8.
  struct Case {
    const char* target;
    float value;
  } stores[] = {{"BALLE.x", 4.5f}, {"BALLE.Z", 7.9f}, {"VAR1", 3.7f},    {"SPEED", 1.5f},
                {"LIGHTS[3]", 2},  {"LIGHTS[8]", 9},  {"x", 8.9f},       {"y", 0.25f},
                {"v.z", 5},        {"p[1].b[1]", 6},  {"p[1].b[2]", 99}, {"arr[2]", 4},
                {"arr[4]", 99},    {"s[0]", 'H'},     {"s[3]", 'X'},     {"g", 11},
                {"x[1]", 99}};
  for (const Case& c : stores) {
    std::string text = encode(f, c.target);
    scr_store_float(text.c_str(), f, c.value);
  }
  EXPECT_FLOAT_EQ(ball.x, 4.5f);
  EXPECT_EQ(ball.z, 7);
  EXPECT_EQ(test_host.var1, 3);
  EXPECT_FLOAT_EQ(test_host.speed, 1.5f);
  EXPECT_EQ(test_host.lights[3], 2);
  EXPECT_EQ(f->locals[0].int_value, 8);
  EXPECT_FLOAT_EQ(f->locals[1].float_value, 0.25f);
  EXPECT_FLOAT_EQ(f->locals[2].float_array[2], 5.0f);
  // A pair takes three words, so p[1] begins at word 3 and its b[1] is word 5, the last of the
  // array. b[2] would be word 6, already past the end.
  EXPECT_EQ(f->locals[5].int_array[3 + 2], 6) << "element 1 of pair starts at word 3";
  EXPECT_EQ(f->locals[4].int_array[2], 4);
  EXPECT_STREQ(f->locals[6].string_value, "Hi");
  EXPECT_EQ(f->globals[0].int_value, 11);
  // Without a host record, context fields read 0 and writes go nowhere.
  f->host_record = nullptr;
  // All three views are cleared together, which also leaves no pointer to the local ball behind in
  // the function.
  f->host_ints = nullptr;
  f->host_floats = nullptr;
  std::string ball_x = encode(f, "BALLE.x");
  scr_store_float(ball_x.c_str(), f, 1.0f);
  EXPECT_EQ(scr_eval_int(f, ball_x.c_str(), 0, 2), 0);
}

// Damaged encoded texts end with a defined value and store nowhere: a text that is no reference
// reads as a number whose every character counts as its code less '0', however deep its
// parentheses; a local whose member is cut off is the local itself.
TEST(EvalTests, HostileTextsEndCleanly) {
  ScriptFunction* f = prepared_loop();
  // A sample of locals, a global and host variables, read before and after the damaged stores, so
  // that a store gone astray into one of them shows.
  const char* places[] = {"x",    "y", "v.z",       "arr[0]", "arr[1]", "arr[2]",    "arr[3]",
                          "s[0]", "g", "p[1].b[1]", "VAR1",   "SPEED",  "LIGHTS[0]", "LIGHTS[1]"};
  auto read_places = [&] {
    std::vector<float> values;
    for (const char* place : places) values.push_back(eval_float(f, place));
    return values;
  };
  const std::vector<float> before = read_places();
  struct Case {
    // '(' is 8 below '0' in ASCII, so four of them read as -8, -88, -888, -8888; ')' is 7 below
    // and gives -7777. A missing operand counts as 0, which makes "1+" 1.
    const char* text;
    int32_t value;
  } cases[] = {{"((((", -8888},
               {"))))", -7777},
               {"V", 0},
               {"V\x80:(", 0},
               {"F\x80", 0},
               {"F\xff\xff(1)", 0},
               {"T\xff", 0},
               {"C\xff", 0},
               {"G\xff:(1)", 0},
               {"P\x80:(((1)", 0},
               {"W", 0},
               {"1+", 1},
               {"*", 0},
               {"-", 0},
               {"V\x85:(1)~\xff:(2)", 0},
               {"V\x85~\x81:(99)", 0}};
  for (const Case& c : cases) {
    const int length = static_cast<int>(strlen(c.text));
    // The row number names the case in a failure, since many of the texts hold bytes that do not
    // print.
    const size_t row = static_cast<size_t>(&c - cases);
    EXPECT_EQ(scr_eval_int(f, c.text, 0, length), c.value) << "case " << row;
    EXPECT_EQ(scr_eval_float(f, c.text, 0, length), static_cast<float>(c.value)) << "case " << row;
    scr_store_float(c.text, f, 1.0f);
  }
  // Compared once after all the stores, and before the cut reference below, which does change x.
  EXPECT_EQ(read_places(), before);
  const char* x_cut = "V\x80~";
  EXPECT_EQ(scr_eval_int(f, x_cut, 0, 3), 12);
  scr_store_float(x_cut, f, 1.0f);
  EXPECT_EQ(f->locals[0].int_value, 1);

  // Three thousand open parentheses would exhaust a reader that recursed without limit. The
  // expected value is built as the reader builds it: "(1" alone would be -8*10+1 = -79. Unsigned
  // arithmetic is used because the value overflows many times over, which is undefined for signed
  // integers.
  std::string deep(3000, '(');
  deep += "1";
  uint32_t digits = 0;  // wrapping, as the reader's arithmetic does
  for (char c : deep) digits = digits * 10u + static_cast<uint32_t>(c - '0');
  EXPECT_EQ(scr_eval_int(f, deep.c_str(), 0, static_cast<int>(deep.size())),
            static_cast<int32_t>(digits));
}
