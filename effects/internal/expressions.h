// Expression translation: the right-hand side of an assignment becomes target lines. There is
// no precedence table: an expression is cut at one operator found by an additive scan, else a
// multiplicative scan, and each side is translated on its own; what remains is a call or an
// operand. Returns the text that holds the value.
#pragma once

#include "effects/internal/compile_context.h"

const char* fxc_translate_expression(EffectCompileContext* context, const char* expression,
                                     const char* destination, EffectLineList* list);

bool fxc_is_parenthesized(const char* text);
// A new statement temporary "r%d" followed by a suffix.
char* fxc_new_temp(EffectCompileContext* context, const char* suffix);
// The destination's mask (".x", ".xy", ".xyz" for a selection of 1 to 3 letters), else "".
const char* fxc_destination_mask(const char* destination);
// Translates a simple operand by resolving it, any other into the given temporary.
const char* fxc_operand_value(EffectCompileContext* context, const char* operand, const char* temp,
                              EffectLineList* list);
