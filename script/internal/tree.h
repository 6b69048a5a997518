// Expression trees: encoded expressions and conditions built once at link time into nodes whose
// scalar variables are bound to their addresses, then evaluated and assigned through at run time.
#pragma once

#include <cstdint>

#include "script/internal/program.h"

// How a node is read and written, settled when the tree is bound: bound scalars and the host
// record's fields go straight to their words, elements of a block that never moves straight to
// the block, calls of a built-in taking only numbers straight to its callback; every other node
// is resolved through its kind. Each reads and writes what the resolution by kind would.
enum ScriptNodeAccess : uint8_t {
  SCR_ACCESS_BY_KIND = 0,
  SCR_ACCESS_INT_VARIABLE,    // int_ref: a script or host int, or an element at a fixed place
  SCR_ACCESS_FLOAT_VARIABLE,  // float_ref: a script or host float, or the same
  SCR_ACCESS_INT_CONSTANT,    // int_ref to the node's own value; not a place
  SCR_ACCESS_FLOAT_CONSTANT,
  SCR_ACCESS_CONTEXT_INT,  // word `index` of the host record, an int field
  SCR_ACCESS_CONTEXT_FLOAT,
  SCR_ACCESS_INT_ELEMENT,    // element `sub` of the element_count ints at element_base
  SCR_ACCESS_FLOAT_ELEMENT,  // the same of floats
  SCR_ACCESS_NATIVE_CALL,    // a call of callee, a built-in whose parameters are all numbers
};

struct ScriptExprNode;
using ScriptFloatEvaluator = float (*)(ScriptFunction*, ScriptExprNode*);
using ScriptIntEvaluator = int32_t (*)(ScriptFunction*, ScriptExprNode*);
using ScriptTestEvaluator = bool (*)(ScriptFunction*, ScriptExprNode*);

struct ScriptExprNode {
  // How the node is evaluated as a float, as an int and as a condition: the evaluation by kind
  // from the start, then when the tree is bound one made for the node's access and kind.
  ScriptFloatEvaluator eval_float;
  ScriptIntEvaluator eval_int;
  ScriptTestEvaluator eval_test;
  char* text;  // kind 14: the maths letter
  int32_t kind;
  uint8_t access;
  ScriptExprNode* left;
  ScriptExprNode* right;
  ScriptExprNode* sub;
  ScriptExprNode* member_sub;
  int32_t member;
  int32_t index;
  float float_value;
  int32_t* int_ref;
  float* float_ref;
  // Settled at bind time for the accesses above.
  void* element_base;
  int32_t element_count;
  ScriptFunction* callee;
  bool arguments_call_nothing;  // a native call's arguments hold no call
};

// Node kinds.
enum ScriptNodeKind : int32_t {
  SCR_NODE_NONE = -1,
  SCR_NODE_ADD = 1,
  SCR_NODE_SUBTRACT = 2,
  SCR_NODE_MULTIPLY = 3,
  SCR_NODE_DIVIDE = 4,
  SCR_NODE_MODULO = 5,
  SCR_NODE_CALL = 11,
  SCR_NODE_INT_CONSTANT = 12,
  SCR_NODE_FLOAT_CONSTANT = 13,
  SCR_NODE_MATHS = 14,
  SCR_NODE_AND = 30,
  SCR_NODE_OR = 31,
  SCR_NODE_EQUAL = 32,
  SCR_NODE_NOT_EQUAL = 37,
};

constexpr int32_t SCR_DIV_ZERO_TREE = 999999;

ScriptExprNode* scr_new_node();
ScriptExprNode* scr_build_expression_tree(ScriptFunction* function, const char* text, int start,
                                          int length);
ScriptExprNode* scr_build_condition_tree(ScriptFunction* function, const char* text, int start,
                                         int length);
void scr_bind_tree(ScriptFunction* function, ScriptExprNode* tree);
inline float scr_eval_tree_float(ScriptFunction* function, ScriptExprNode* tree) {
  return tree ? tree->eval_float(function, tree) : 0.0f;
}
inline int32_t scr_eval_tree_int(ScriptFunction* function, ScriptExprNode* tree) {
  return tree ? tree->eval_int(function, tree) : 0;
}
inline bool scr_eval_tree_condition(ScriptFunction* function, ScriptExprNode* tree) {
  return tree && tree->eval_test(function, tree);
}
void scr_assign_tree_float(ScriptFunction* function, ScriptExprNode* tree, float value);
void scr_assign_tree_int(ScriptFunction* function, ScriptExprNode* tree, int32_t value);
void scr_add_tree_float(ScriptFunction* function, ScriptExprNode* tree, float value);
