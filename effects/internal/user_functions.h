// Calls of macros and user functions, and the writing of one user function's definition: an
// HLSL function, or in assembly a routine entered with call whose value comes back in r11.
#pragma once

#include "effects/internal/compile_context.h"

// Expands a macro call in place; returns the text holding its value.
const char* fxc_bind_call_arguments(EffectFunction* macro, EffectLineList* list,
                                    EffectCompileContext* context, char* arguments);
// A call of a user function (model-2 flag set); null when the call names none.
const char* fxc_translate_user_call(EffectCompileContext* context, const char* call,
                                    const char* destination, EffectLineList* list);
// Writes the definition of one user function; returns the name kept for the error mapping.
const char* fxc_write_user_functions(EffectFunction* record, EffectLineList* list,
                                     EffectCompileContext* context);

// HLSL: rewrites the argument text of a call into the final argument list.
void fxc_build_call_arguments(char* arguments, EffectLineList* list, EffectCompileContext* context,
                              const EffectFunction* record);
// Assembly: moves each argument into a new parameter register.
void fxc_move_call_arguments(const char* call, EffectFunction* record,
                             EffectCompileContext* context, EffectLineList* list);
