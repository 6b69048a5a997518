// Expression trees: encoded expressions and conditions built once at link time into nodes whose
// scalar variables are bound to their addresses, then evaluated and assigned through at run time.
#pragma once

#include <cstdint>

#include "script/internal/program.h"

// How a node is read and written, settled when the tree is bound: bound scalars and the host
// record's fields go straight to their words; every other node is resolved through its kind.
enum ScriptNodeAccess : uint8_t {
  SCR_ACCESS_BY_KIND = 0,
  SCR_ACCESS_INT_VARIABLE,    // int_ref: a script or host int
  SCR_ACCESS_FLOAT_VARIABLE,  // float_ref: a script or host float
  SCR_ACCESS_INT_CONSTANT,    // int_ref to the node's own value; not a place
  SCR_ACCESS_FLOAT_CONSTANT,
  SCR_ACCESS_CONTEXT_INT,  // word `index` of the host record, an int field
  SCR_ACCESS_CONTEXT_FLOAT,
};

struct ScriptExprNode {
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
float scr_eval_tree_float(ScriptFunction* function, ScriptExprNode* tree);
int32_t scr_eval_tree_int(ScriptFunction* function, ScriptExprNode* tree);
bool scr_eval_tree_condition(ScriptFunction* function, ScriptExprNode* tree);
void scr_assign_tree_float(ScriptFunction* function, ScriptExprNode* tree, float value);
void scr_assign_tree_int(ScriptFunction* function, ScriptExprNode* tree, int32_t value);
void scr_add_tree_float(ScriptFunction* function, ScriptExprNode* tree, float value);
