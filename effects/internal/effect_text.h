// Joining a translation's line lists into the effect text handed to the effect framework: in
// HLSL the separate lists are first laid out in their final order (recording where each
// generated function begins, for the error mapping), then every line is written with a line
// feed and two blanks of indentation per open brace.
#pragma once

#include "effects/internal/compile_context.h"

// A new heap text (released with free); called once after a successful translation.
char* fxc_join_effect_text(EffectCompileContext* context);
