// Expression trees: encoded expressions and conditions built once at link time into nodes whose
// scalar variables are bound to their addresses, then evaluated and assigned through at run time.
#pragma once

#include <cstdint>

#include "script/program.h"

struct ScriptExprNode {
  char* text;  // kind 14: the maths letter
  int32_t kind;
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
