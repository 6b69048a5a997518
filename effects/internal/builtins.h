// Built-in functions of the effect language, matched by prefix on the whole right-hand side in
// a fixed order and expanded for assembly (model 1 and 2) and HLSL.
#pragma once

#include "effects/internal/compile_context.h"

// The value text of the built-in call, or null when the text names no built-in.
const char* fxc_translate_builtin(EffectCompileContext* context, const char* expression,
                                  const char* destination, EffectLineList* list);

// The w component of an operand as the reciprocal forms read it: ".w" on a bare operand, the
// last selected component of one that already has a selection.
char* fxc_w_component(EffectCompileContext* context, const char* operand);
