// Expression trees: operators split at the first of their level, address caching, the language's
// evaluation quirks, integer assignment through float, and short-circuit connectives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "script/internal/compile.h"
#include "script/internal/translate.h"
#include "script/internal/tree.h"
#include "translate_fixture.h"

// Turns source text into expression and condition trees and checks their structure, their cached
// addresses and the values they evaluate to. Each tree is translated, built and then bound, in
// that order, before a test looks at it, and a unique_ptr frees it through scr_free_node. The
// tests set variables directly in the loop function's locals and globals, which bound nodes point
// into, so a tree sees values written after it was built.
struct TreeDeleter {
  void operator()(ScriptExprNode* node) const { scr_free_node(node); }
};
using Tree = std::unique_ptr<ScriptExprNode, TreeDeleter>;

static Tree expression(ScriptFunction* f, const char* source) {
  // Every call resets the pool, so a test that builds many trees cannot run it dry. The encoded
  // text is copied into a std::string before the build.
  scr_init_string_pool();
  std::string text = scr_translate_expression(f, source);
  Tree tree(scr_build_expression_tree(f, text.c_str(), 0, static_cast<int>(text.size())));
  scr_bind_tree(f, tree.get());
  return tree;
}

static Tree condition(ScriptFunction* f, const char* source) {
  scr_init_string_pool();
  const char* encoded = scr_translate_condition(f, source);
  // A refused condition comes back as null, which std::string cannot take, so it is built as empty
  // text instead.
  std::string text = encoded ? encoded : "";
  Tree tree(scr_build_condition_tree(f, text.c_str(), 0, static_cast<int>(text.size())));
  scr_bind_tree(f, tree.get());
  return tree;
}

// The kinds of a tree in prefix order: node, left, right, sub.
static std::string shape(const ScriptExprNode* node) {
  // A missing child leaves no trace, so the result cannot tell a lone left child from a lone right
  // one.
  if (!node) return "";
  std::string out = std::to_string(node->kind);
  std::string inner = shape(node->left) + shape(node->right) + shape(node->sub);
  // Kinds are joined without separators, so the expected strings must be read with the kind
  // numbers in mind: "2(126)" is kind 2 over kinds 12 and 6. In "11(-1(12-1(15-1)))" the -1 nodes
  // chain the arguments of a call, and the last, for the string s, has no children.
  return inner.empty() ? out : out + "(" + inner + ")";
}

TEST(TreeTests, OperatorsSplitAtTheFirstOperatorOfTheirLevel) {
  ScriptFunction* f = linked_fixture()->loop_function;  // x int (V0), y float (V1)
  struct Case {
    const char* source;
    const char* shape;
  } cases[] = {
      {"x+y-x", "1(62(156))"},  // a + (b - c)
      {"x-y-x", "2(62(156))"},  // head, one link
      {"x-y+x", "2(61(156))"},  // a '+' ends the chain
      {"x/y*x", "4(63(156))"},  // a / (b * c)
      {"-x", "2(126)"},         // 0 - a
      {"(x)", "6"},
      {"sin(y)", "14(15)"},
      {"arr[x+1]", "20(1(612))"},
      {"BALLE.vx", "19"},
      {"COUNT(1,y,s)", "11(-1(12-1(15-1)))"},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(expression(f, c.source).get()), c.shape) << c.source;
  // The first connective becomes the root whichever it is, so this reads as x<1 && (y>2 || x==0),
  // unlike C, where && binds tighter.
  EXPECT_EQ(shape(condition(f, "x<1&&y>2||x==0").get()), "30(36(612)31(35(1512)32(612)))");
  // The outer parentheses add no node of their own.
  EXPECT_EQ(shape(condition(f, "(x<1||y>2)").get()), "31(36(612)35(1512))");
}

TEST(TreeTests, BindingCachesScalarAddressesButNeverContextFields) {
  ScriptFunction* f = linked_fixture()->loop_function;
  // The node points straight at the variable's storage, which stays valid after the temporary tree
  // is freed.
  EXPECT_EQ(expression(f, "x")->int_ref, &f->locals[0].int_value);
  EXPECT_EQ(expression(f, "y")->float_ref, &f->locals[1].float_value);
  EXPECT_EQ(expression(f, "VAR1")->int_ref, &test_host.var1);
  Tree constant = expression(f, "7");
  // A constant points into its own node, so this address lives only as long as the tree, which is
  // why the tree is held in a variable here.
  EXPECT_EQ(constant->int_ref, &constant->index);
  Tree decimal = expression(f, "0.5");
  EXPECT_EQ(decimal->float_ref, &decimal->float_value);
  Tree context = expression(f, "BALLE.x");
  EXPECT_EQ(context->int_ref, nullptr);
  EXPECT_EQ(context->float_ref, nullptr);
}

TEST(TreeTests, EvaluationKeepsTheLanguagesQuirks) {
  ScriptFunction* f = linked_fixture()->loop_function;
  // Division takes the whole rest of its level as divisor: 12/2*3 is 12/(2*3) = 2. Subtraction
  // still counts from left to right, so 10-3-2 is 5 and 10-3+2 is 9, although the tree hangs the
  // later terms under the first '-'.
  struct Case {
    const char* source;
    int32_t as_int;
    float as_float;
  } cases[] = {
      {"12/2*3", 2, 2.0f},
      {"10-3-2", 5, 5.0f},
      {"10-3+2", 9, 9.0f},
      {"7/0", SCR_DIV_ZERO_TREE, INFINITY},
      {"7%0", 0, 0.0f},
      {"0-7%3", -1, -1.0f},
      {"2.9", 2, 2.9f},
      {"abs(0-3)", 3, 3.0f},
      {"sin(0.5)*10", 0, sinf(0.5f) * 10},
      {"arr[7]", 0, 0.0f},
      {"x[1]", 0, 0.0f},
      {"VAR1[3]", 0, 0.0f},
      {"LIGHTS[x+1]", 0, 0.0f},
  };
  for (const Case& c : cases) {
    // Integer evaluation truncates at the operands, not just at the end: sin(0.5) is about 0.48,
    // which becomes 0 before the multiplication by 10, while the float result is about 4.79.
    EXPECT_EQ(scr_eval_tree_int(f, expression(f, c.source).get()), c.as_int) << c.source;
    EXPECT_FLOAT_EQ(scr_eval_tree_float(f, expression(f, c.source).get()), c.as_float) << c.source;
  }
}

TEST(TreeTests, IntegersGoThroughFloatWhenAssigned) {
  ScriptFunction* f = linked_fixture()->loop_function;
  Tree x = expression(f, "x");
  scr_assign_tree_float(f, x.get(), scr_eval_tree_float(f, expression(f, "16777217").get()));
  // 16777217 is 2^24 + 1, which a float cannot hold, so it arrives as 16777216.
  EXPECT_EQ(f->locals[0].int_value, 16777216);
  f->locals[0].int_value = 16777217;
  scr_add_tree_float(f, x.get(), 1.0f);
  // The sum is not made in float: there 16777217 would round to 16777216, and adding 1 would round
  // back to the same value.
  EXPECT_EQ(f->locals[0].int_value, 16777218);
  f->locals[0].int_value = 5;
  scr_add_tree_float(f, x.get(), 0.5f);
  scr_add_tree_float(f, x.get(), 0.5f);
  // No fraction is carried from one addition to the next, so two halves do not add up to one.
  EXPECT_EQ(f->locals[0].int_value, 5);
  scr_assign_tree_int(f, expression(f, "y").get(), 3);
  EXPECT_FLOAT_EQ(f->locals[1].float_value, 3.0f);
  scr_assign_tree_float(f, expression(f, "5").get(), 1.0f);  // no l-value: nothing
  // An index outside the array has no storage to write to, and the call only has to return.
  scr_assign_tree_float(f, expression(f, "arr[9]").get(), 1.0f);
  scr_assign_tree_float(f, expression(f, "BALLE.x").get(), 1.0f);  // no host record
}

TEST(TreeTests, ConditionsCompareTruncatedIntsForEquality) {
  ScriptFunction* f = linked_fixture()->loop_function;
  f->locals[1].float_value = 2.9f;   // y
  f->globals[1].float_value = 2.1f;  // gf
  // 2.9 and 2.1 both truncate to 2, so they count as equal.
  EXPECT_TRUE(scr_eval_tree_condition(f, condition(f, "y==gf").get()));
  EXPECT_FALSE(scr_eval_tree_condition(f, condition(f, "y!=gf").get()));
  EXPECT_TRUE(scr_eval_tree_condition(f, condition(f, "y>=gf").get()));
  // Ordering compares the floats themselves. Truncated values would make this 2 >= 2 and true.
  EXPECT_FALSE(scr_eval_tree_condition(f, condition(f, "gf>=y").get()));
  EXPECT_TRUE(scr_eval_tree_condition(f, condition(f, "y").get())) << "no comparison means != 0";
  EXPECT_FALSE(scr_eval_tree_condition(f, nullptr));
  // Ints go through float on the way: past 2^24 neighbours compare equal, the top clamps.
  const struct {
    int32_t x;
    const char* source;
    bool value;
  } ints[] = {{16777217, "x==16777216", true},
              {16777216, "x==16777215", false},
              {-16777217, "x!=0-16777216", false},
              {2147483647, "x==2147483600", true},
              {123, "x==123", true},
              {123, "x!=124", true}};
  // Near the top, floats are 128 apart, so 2147483600 and 2147483647 both round to 2147483648 and
  // compare equal.
  for (const auto& c : ints) {
    // Written straight into the local, since an assignment through the tree would already round
    // the value.
    f->locals[0].int_value = c.x;
    EXPECT_EQ(scr_eval_tree_condition(f, condition(f, c.source).get()), c.value) << c.source;
  }
}

TEST(TreeTests, ConnectivesShortCircuitLeftToRight) {
  ScriptFunction* f = linked_fixture()->loop_function;
  // The first row tells the grouping apart: read as C does, (0 && 1) || 1 would be true after two
  // calls, not false after one.
  struct Case {
    const char* source;
    bool value;
    int calls;
  } cases[] = {
      {"PROBE(0)!=0&&PROBE(1)!=0||PROBE(1)!=0", false, 1},  // a && (b || c)
      {"PROBE(1)!=0||PROBE(1)!=0", true, 1},
      {"PROBE(1)!=0&&PROBE(0)!=0", false, 2},
  };
  for (const Case& c : cases) {
    Tree tree = condition(f, c.source);
    // Reset after the tree is built, so only calls made by the evaluation are counted.
    test_host.count_calls = 0;
    EXPECT_EQ(scr_eval_tree_condition(f, tree.get()), c.value) << c.source;
    EXPECT_EQ(test_host.count_calls, c.calls) << c.source;
  }
}
