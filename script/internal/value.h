// Vector and matrix values: the right side of an assignment whose value is a vector or matrix
// expression is evaluated into a ScriptValue and stored whole.
#pragma once

#include <cstdint>

#include "script/internal/program.h"

enum ScriptValueType : int32_t { SCR_VALUE_VECTOR = 0, SCR_VALUE_MATRIX = 1, SCR_VALUE_SCALAR = 2 };

struct ScriptValue {
  int32_t type;
  float scalar;
  float x, y, z;
  float m[16];  // a11 a12 a13 a14 a21 ... a44, row by row
};

ScriptValue scr_eval_value(ScriptFunction* function, ScriptValue* out, const char* text, int start,
                           int length);
// Scalars write the float and the truncated int; vectors words 0 to 2; a matrix into a variable
// of at least 16 words writes all 16. Nothing is written past the variable's block.
void scr_store_value(const char* target, ScriptFunction* function, const ScriptValue& value);
void scr_value_combine(ScriptValue* out, const ScriptValue& left, const ScriptValue& right);
void scr_value_cross(ScriptValue* out, const ScriptValue& left, const ScriptValue& right);
void scr_value_set_matrix(ScriptValue* value, const float* entries);
ScriptValue scr_scalar_value(float scalar);
