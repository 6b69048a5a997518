// Function execution: native built-ins through their callbacks, script functions by
// interpreting their compiled statements with a host record; argument binding, the memory
// built-ins and the vector and matrix methods.
#pragma once

#include <cstdint>

#include "script/internal/program.h"
#include "script/internal/tree.h"

constexpr int SCR_MAX_CALL_DEPTH = 256;
constexpr int SCR_FOR_STACK_SIZE = 16;
constexpr int SCR_WHILE_STACK_SIZE = 17;
constexpr int SCR_MAX_LIST_VALUES = 16;

// The calls in progress, and whether a call too deep has ended every run in progress.
extern int scr_call_depth;
extern bool scr_runs_aborted;
// The loop turns taken since the outermost run in progress began (scr_loop_limit, script.h).
extern int64_t scr_loop_turns;
// The functions whose ended runs were reported and now keep quiet (abort_reported).
extern int scr_quiet_functions;
// The text an unbound string parameter reads.
extern char scr_empty_text[1];

float scr_run_function_float(ScriptFunction* function, void* host_record);
void scr_bind_arguments(ScriptExprNode* arguments, ScriptFunction* callee, ScriptFunction* caller);
// A call node bound as SCR_ACCESS_NATIVE_CALL: binds its arguments and runs its built-in, as
// scr_bind_arguments and a run of the callee do; the float result goes to float_result when given.
int32_t scr_call_native(const ScriptExprNode* call, ScriptFunction* caller, float* float_result);
void scr_bind_arguments_from_text(ScriptFunction* caller, const char* text, ScriptFunction* callee);
int scr_parse_float_list(float* values, const char* text, ScriptFunction* function);
void scr_call_memory_builtin(ScriptFunction* function, int code, const char* text);
void scr_clear_parameters(ScriptFunction* callee);
// Makes the plan a compiled method call runs from when it can (or none), and frees it.
void scr_plan_method(ScriptFunction* function, ScriptStatement& statement);
void scr_free_method_plan(ScriptStatement& statement);
