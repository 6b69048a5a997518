// A small host table for the script tests: a few host variables (one whose name holds a dot),
// an int array with its element count, built-ins that record their calls, and a context
// table shaped like the ball record.
#pragma once

#include <cstring>
#include <string>

#include "script/internal/program.h"
#include "script/internal/scr_imports.h"

struct TestHost {
  int32_t var1 = 0;
  float speed = 0.0f;
  int32_t lights[8] = {};
  float lock_x = 0.0f;
  int count_calls = 0;
  int32_t last_n = 0;
  float last_x = 0.0f;
  std::string last_name;
};

inline TestHost test_host;

struct TestBall {
  float x, y;
  int32_t z;
  float vx, vy;
};

inline int32_t test_count(ScriptVariable* params) {
  test_host.count_calls++;
  test_host.last_n = params[0].int_value;
  test_host.last_x = params[1].float_value;
  test_host.last_name = params[2].string_value ? params[2].string_value : "(null)";
  return params[0].int_value + 1;
}

inline float test_half(ScriptVariable* params) { return params[0].float_value / 2.0f; }

// Counts its calls and answers its argument: shows which operands a condition evaluates.
inline int32_t test_probe(ScriptVariable* params) {
  test_host.count_calls++;
  return params[0].int_value;
}

// Two digits: shows which argument reached which parameter.
inline int32_t test_pair(ScriptVariable* params) {
  return params[0].int_value * 10 + params[1].int_value;
}

inline ScriptHostEntry test_host_rows[] = {
    {SCR_HOST_INT, "VAR1", &test_host.var1, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_FLOAT, "SPEED", nullptr, &test_host.speed, nullptr, nullptr, 0},
    {SCR_HOST_INT_ARRAY, "LIGHTS", test_host.lights, nullptr, nullptr, nullptr, 8},
    {SCR_HOST_FLOAT, "LOCK1.x", nullptr, &test_host.lock_x, nullptr, nullptr, 0},
    {SCR_HOST_END, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_BUILTIN, "int COUNT(int n,float x,char *name)", nullptr, nullptr, test_count, nullptr,
     0},
    {SCR_HOST_BUILTIN, "float HALF(float v)", nullptr, nullptr, nullptr, test_half, 0},
    {SCR_HOST_BUILTIN, "int PROBE(int v)", nullptr, nullptr, test_probe, nullptr, 0},
    {SCR_HOST_BUILTIN, "int PAIR(int a,int b)", nullptr, nullptr, test_pair, nullptr, 0},
    {SCR_HOST_END, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

inline ScriptContextField test_context_fields[] = {
    {2, "BALLE.x"}, {2, "BALLE.y"}, {1, "BALLE.Z"}, {2, "BALLE.vx"}, {2, "BALLE.vy"}, {-1, nullptr},
};

inline void use_test_host() {
  test_host = TestHost();
  scr_imports.rules_host_table = test_host_rows;
  scr_imports.rules_context_fields = test_context_fields;
}
