// Expression translation: the additive fold, the multiplicative operators (division, dot and
// cross products, transforms, multiplication) and the dispatch of calls and operands.
#include "effects/internal/expressions.h"

#include <cstring>
#include <string>

#include "effects/internal/builtins.h"
#include "effects/internal/functions.h"
#include "effects/internal/operands.h"
#include "effects/internal/statements.h"
#include "effects/internal/user_functions.h"
#include "text/text.h"

namespace {

// Translates an expression into instructions appended to a line list and returns the text of the
// operand that holds the value. fxc_translate_expression strips enclosing parentheses, splits at
// the first balanced plus or minus, then at the first balanced multiplicative operator, and
// otherwise hands the text to dispatch. Compound parts come back through it with a new temporary
// as destination. The value may land somewhere other than the requested destination, so callers
// must go on with the returned text. Width and syntax errors only set flags in the context, and
// translation continues.
enum MultiplicativeOp {
  OP_NONE,
  OP_DIVIDE,
  OP_MULTIPLY,
  OP_DOT,
  OP_CROSS,
  OP_TRANSFORM3,
  OP_TRANSFORM4
};

// A split is accepted only when both sides pass this test, which keeps operators inside
// parentheses from being taken: in "(a+b)*c" the plus would leave "(a" on the left.
bool balanced(const std::string& text) { return txt_is_balanced(text.c_str()); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Includes the dot, so "r0.xyz" gives ".xyz". The result points into the operand and is valid only
// as long as the operand's text is.
const char* selection_of(const char* operand) {
  int dot = txt_find_member_dot(operand);
  return dot < 0 ? "" : operand + dot;
}

// Counts the letters without the dot: 3 for "r0.xyz", 0 when there is no selection.
int selection_length(const char* operand) {
  int dot = txt_find_member_dot(operand);
  return dot < 0 ? 0 : static_cast<int>(std::strlen(operand + dot + 1));
}

void check_widths(EffectCompileContext* context, const char* a, const char* b) {
  if (fxc_component_count(a, context) != fxc_component_count(b, context))
    context->modifier_error = 1;
}

// The destination, masked like an operand's selection when it has none of its own.
char* masked_result(EffectCompileContext* context, const char* destination, const char* left,
                    const char* right) {
  char* result = fxc_scratch_copy(context, destination);
  for (const char* operand : {left, right}) {
    // The left operand is looked at first and wins: once the result has a mask, the right one is
    // not considered. Selections of four letters add no mask, since they cover the whole register.
    if (fxc_has_selection(result)) break;
    int length = selection_length(operand);
    if (length >= 1 && length <= 3 && !fxc_is_literal(operand)) {
      fxc_scratch_append(context, result, fxc_mask_of_length(length));
    }
  }
  return result;
}

void emit_additive(EffectCompileContext* context, EffectLineList* list, bool subtract,
                   const char* result, const char* left, const char* right) {
  if (context->hlsl) {
    fxc_emit_format(list, context, subtract ? "%s = %s - %s" : "%s = %s + %s", result, left, right);
  } else {
    fxc_emit_format(list, context, subtract ? "sub %s,%s,%s" : "add %s,%s,%s", result, left, right);
  }
}

// Copies a simple operand into the accumulator of a folded sum.
void copy_into(EffectCompileContext* context, EffectLineList* list, char* accumulator,
               const char* value) {
  if (context->hlsl) {
    // HLSL would spread a lone literal over the whole register, so it is written to x only. The
    // suffix is added to the accumulator's own text, so the caller's later instructions use the
    // masked name too.
    if (fxc_is_literal(value) && !fxc_has_selection(accumulator)) {
      fxc_scratch_append(context, accumulator, ".x");
    }
    fxc_emit_format(list, context, "%s = %s", accumulator, value);
  } else {
    fxc_emit_format(list, context, "mov %s,%s", accumulator, value);
  }
}

// Translates into a given register and copies when the value landed elsewhere.
void translate_into(EffectCompileContext* context, const char* expression, char* target,
                    EffectLineList* list) {
  const char* value = fxc_translate_expression(context, expression, target, list);
  // Compares the texts, not the pointers, because the same register name may come back in another
  // scratch copy.
  if (std::strcmp(value, target) != 0) copy_into(context, list, target, value);
}

// A simple right side needs one instruction. Otherwise the sum is folded from left to right, since
// translating the right side as a unit would change signs: "a-b+c" arrives as a and "b+c", and
// must become accumulator = a, accumulator - b, then destination = accumulator + c, not a - (b +
// c).
const char* translate_additive(EffectCompileContext* context, const std::string& left,
                               bool subtract, const std::string& right, const char* destination,
                               EffectLineList* list) {
  const char* mask = fxc_destination_mask(destination);
  if (fxc_is_simple_operand(right.c_str())) {
    const char* l =
        fxc_is_simple_operand(left.c_str())
            ? fxc_resolve_operand(context, left.c_str(), 0)
            : fxc_translate_expression(context, left.c_str(), fxc_new_temp(context, mask), list);
    const char* r = fxc_resolve_operand(context, right.c_str(), 0);
    check_widths(context, l, r);
    char* result = masked_result(context, destination, l, r);
    emit_additive(context, list, subtract, result, l, r);
    return result;
  }
  // When destination_read is set the partial sums go to a temporary, so the destination is written
  // only by the last instruction and the pieces can still read its old value.
  char* accumulator = context->destination_read ? fxc_new_temp(context, mask)
                                                : fxc_scratch_copy(context, destination);
  // One temporary serves all the compound pieces, because each value is added or subtracted before
  // the next piece is translated.
  char* operand_temp = fxc_new_temp(context, mask);
  if (fxc_is_simple_operand(left.c_str())) {
    copy_into(context, list, accumulator, fxc_resolve_operand(context, left.c_str(), 0));
  } else {
    translate_into(context, left.c_str(), accumulator, list);
  }
  bool pending_subtract = subtract;
  char* rest = fxc_scratch_copy(context, right.c_str());
  for (;;) {
    char *before = nullptr, *after = nullptr;
    int cut = fxc_split_additive(context, rest, &before, &after);
    const char* piece = cut ? before : rest;
    const char* value = fxc_operand_value(context, piece, operand_temp, list);
    check_widths(context, accumulator, value);
    if (!cut) {
      if (!pending_subtract) {
        check_widths(context, destination, accumulator);
        check_widths(context, destination, value);
      }
      emit_additive(context, list, pending_subtract, destination, accumulator, value);
      return destination;
    }
    emit_additive(context, list, pending_subtract, accumulator, accumulator, value);
    // The cut reports the sign that follows the piece just handled, so it applies to the next one;
    // 1 stands for minus.
    pending_subtract = cut == 1;
    rest = after;
  }
}

// The operator of the multiplicative scan at position i, and where its right part starts.
MultiplicativeOp operator_at(const std::string& text, size_t i, size_t* right_start) {
  *right_start = i + 1;
  switch (text[i]) {
    case '/': return OP_DIVIDE;
    case '|': return OP_DOT;
    case '^': return OP_CROSS;
    case '*': {
      char digit = i + 1 < text.size() ? text[i + 1] : 0;
      char after = i + 2 < text.size() ? text[i + 2] : 0;
      // "v*3m" is a transform whose right part "m" starts two characters on. A further digit or a
      // dot makes it a number instead, so "v*30" and "v*3.5" stay multiplications.
      if ((digit == '3' || digit == '4') && !is_digit(after) && after != '.') {
        *right_start = i + 2;
        return digit == '3' ? OP_TRANSFORM3 : OP_TRANSFORM4;
      }
      return OP_MULTIPLY;
    }
    default: return OP_NONE;
  }
}

const char* translate_divide(EffectCompileContext* context, const char* l, const char* r,
                             const char* destination, EffectLineList* list) {
  if (context->hlsl) {
    fxc_emit_format(list, context, "%s = %s / %s", destination, l, r);
    return destination;
  }
  // The assembly has no division, so the left side is multiplied by a reciprocal. rcp works on a
  // single component, hence the one component chosen from the divisor; the temporary also keeps
  // the destination untouched until the final mul, so l may be the same register.
  char* t = fxc_new_temp(context, "");
  fxc_emit_format(list, context, "rcp %s,%s", t, fxc_w_component(context, r));
  fxc_emit_format(list, context, "mul %s,%s,%s", destination, l, t);
  return destination;
}

const char* translate_dot(EffectCompileContext* context, const char* l, const char* r,
                          const char* destination, EffectLineList* list) {
  if (!context->hlsl) {
    fxc_emit_format(list, context, "dp3 %s,%s,%s", destination, l, r);
  } else if (fxc_has_selection(destination)) {
    fxc_emit_format(list, context, "%s = dot(%s,%s)", destination, l, r);
  } else {
    // Without a selection on the destination the scalar is computed in x of a temporary and copied
    // to all four components, so the whole register holds the dot product, as it does after an
    // unmasked dp3.
    char* t = fxc_new_temp(context, "");
    fxc_emit_format(list, context, "%s.x = dot(%s,%s)", t, l, r);
    fxc_emit_format(list, context, "%s = %s.xxxx", destination, t);
  }
  return destination;
}

const char* translate_cross(EffectCompileContext* context, const char* l, const char* r,
                            const char* destination, EffectLineList* list) {
  if (context->api == 2) {  // the CPU program's own operation
    fxc_emit_format(list, context, "cross %s,%s,%s", destination, l, r);
    return destination;
  }
  if (context->hlsl) {
    // The suffix is added to the names as they stand, so the destination and both operands must
    // come without a selection of their own here.
    fxc_emit_format(list, context, "%s.xyz = cross( %s.xyz , %s.xyz )", destination, l, r);
    fxc_emit_format(list, context, "%s.w = 0.0", destination);
    return destination;
  }
  const char* result = destination;
  // When the destination is also an operand, the product goes to a new temporary and that name is
  // returned, leaving the operand unchanged.
  if (std::strcmp(destination, l) == 0 || std::strcmp(destination, r) == 0) {
    result = fxc_new_temp(context, "");
  }
  char* t = fxc_new_temp(context, "");
  // The mul gives the first half of the cross product and the mad subtracts the second, so x is
  // l.y*r.z - l.z*r.y. For l = (1,0,0) and r = (0,1,0), t is (0,0,1) in xyz, the subtracted
  // products are all 0, and the result is (0,0,1). In w the two equal products cancel.
  fxc_emit_format(list, context, "mul %s,%s.yzxw,%s.zxyw", t, l, r);
  fxc_emit_format(list, context, "mad %s,-%s.zxyw,%s.yzxw,%s", result, l, r, t);
  return result;
}

const char* translate_transform(EffectCompileContext* context, bool three, const char* v,
                                const char* matrix, const char* destination, EffectLineList* list) {
  // m4x4 and m3x3 expand to one dot product per component, so writing over the source vector would
  // spoil the later ones; the result then goes to a new temporary.
  const char* result = std::strcmp(destination, v) == 0 ? fxc_new_temp(context, "") : destination;
  if (!three) {
    fxc_emit_format(list, context, context->hlsl ? "%s = mul(%s,%s)" : "m4x4 %s,%s,%s", result, v,
                    matrix);
    return result;
  }
  if (context->hlsl) {
    char* t = fxc_new_temp(context, "");
    fxc_emit_format(list, context, "%s.xyz = %s.xyz", t, v);
    // A zero w takes the matrix's fourth row, the translation, out of the product. It is set in a
    // copy so that the source vector keeps its own w.
    fxc_emit_format(list, context, "%s.w = 0.0f", t);
    fxc_emit_format(list, context, "%s = mul(%s,%s)", result, t, matrix);
    return result;
  }
  fxc_emit_format(list, context, "m3x3 %s.xyz,%s,%s", result, v, matrix);
  // m3x3 writes only x, y and z, so w has to be filled separately, here from the x component of
  // trigo_cst.
  fxc_emit_format(list, context, "mov %s.w,%s.x", result,
                  fxc_resolve_operand(context, "trigo_cst", 0));
  return result;
}

// A literal counts as bare even if its decimal point looks like a selection.
bool bare(const char* operand) { return !fxc_has_selection(operand) || fxc_is_literal(operand); }

// Chooses the write mask from the operands. Two bare operands use the destination as given, and so
// does a product where one side or the destination settles the width. Only when both sides have a
// selection and the destination has none is a mask made: r1.xy times c2.xy into r0 writes r0.xy.
const char* translate_multiply(EffectCompileContext* context, const char* l, const char* r,
                               const char* destination, EffectLineList* list) {
  const char* result = destination;
  if (bare(l) && bare(r)) {
    fxc_emit_format(list, context, context->hlsl ? "%s = %s * %s" : "mul %s,%s,%s", destination, l,
                    r);
  } else if (!fxc_has_selection(l) || !fxc_has_selection(r) || fxc_has_selection(destination)) {
    if (context->hlsl) {
      // fxc_match_swizzle works on copies, because the width check at the end still needs the
      // operands as they were passed in.
      char* left = fxc_scratch_copy(context, l);
      char* right = fxc_scratch_copy(context, r);
      fxc_match_swizzle(context, left, destination);
      fxc_match_swizzle(context, right, destination);
      fxc_emit_format(list, context, "%s = %s * %s", destination, left, right);
    } else {
      fxc_emit_format(list, context, "mul %s,%s,%s", destination, l, r);
    }
  } else {
    char* masked = fxc_scratch_copy(context, destination);
    if (fxc_is_literal(l) || fxc_is_literal(r)) {
      // The characters after a literal's point are digits, not components, so the mask length
      // comes from the other operand.
      const char* other = fxc_is_literal(l) ? r : l;
      fxc_scratch_append(context, masked, fxc_mask_of_length(selection_length(other)));
    } else {
      // A scalar may multiply a vector, so the longer selection decides: .x times .xyz writes
      // .xyz. Five characters are a dot and four letters, which is the whole register and needs no
      // mask.
      const char* longer = std::strlen(selection_of(l)) > std::strlen(selection_of(r))
                               ? selection_of(l)
                               : selection_of(r);
      if (std::strlen(longer) < 5) fxc_scratch_append(context, masked, longer);
    }
    result = masked;
    fxc_emit_format(list, context, context->hlsl ? "%s = %s * %s" : "mul %s,%s,%s", result, l, r);
  }
  int lc = fxc_component_count(l, context), rc = fxc_component_count(r, context);
  int result_count = fxc_component_count(result, context);
  // Two vectors must have equal widths, and a scalar goes with either. A scalar times a vector
  // must also match the result: r1.x times c2.xyz passes into r0.xyz but is flagged for r0.xy,
  // where the widths are 3 and 2.
  if (lc != rc && lc != 1 && rc != 1) context->modifier_error = 1;
  if ((lc == 1 && rc != result_count && rc != 1) || (rc == 1 && lc != result_count && lc != 1)) {
    context->modifier_error = 1;
  }
  return result;
}

const char* translate_multiplicative(EffectCompileContext* context, MultiplicativeOp op,
                                     const std::string& left, const std::string& right,
                                     const char* destination, EffectLineList* list) {
  // Suffix for the temporaries of compound operands. A division takes a mask of the destination's
  // length and a multiplication the destination's own selection; dot and cross products keep whole
  // registers, because they read several components whatever the width of the result.
  const char* suffix = "";
  if (op == OP_DIVIDE) suffix = fxc_destination_mask(destination);
  if (op == OP_MULTIPLY) suffix = selection_of(destination);
  // Transforms are handled apart because their right side is a matrix, which is resolved by name
  // and never translated as an expression.
  if (op == OP_TRANSFORM3 || op == OP_TRANSFORM4) {
    const char* v =
        fxc_is_simple_operand(left.c_str())
            ? fxc_resolve_operand(context, left.c_str(), 0)
            : fxc_translate_expression(context, left.c_str(), fxc_new_temp(context, ""), list);
    const char* matrix = fxc_resolve_operand(context, right.c_str(), 0);
    return translate_transform(context, op == OP_TRANSFORM3, v, matrix, destination, list);
  }
  const char *l = nullptr, *r = nullptr;
  bool left_simple = fxc_is_simple_operand(left.c_str());
  if (!left_simple) {
    l = fxc_translate_expression(context, left.c_str(), fxc_new_temp(context, suffix), list);
    // The null temporary makes this return null for a compound right side, so a register is
    // allocated only when one is really needed.
    r = fxc_operand_value(context, right.c_str(), nullptr, list);
    if (!r)
      r = fxc_translate_expression(context, right.c_str(), fxc_new_temp(context, suffix), list);
  } else {
    if (!fxc_is_simple_operand(right.c_str())) {
      r = fxc_translate_expression(context, right.c_str(), fxc_new_temp(context, suffix), list);
    }
    l = fxc_resolve_operand(context, left.c_str(), 0);
    if (!r) r = fxc_resolve_operand(context, right.c_str(), 0);
  }
  switch (op) {
    case OP_DIVIDE: return translate_divide(context, l, r, destination, list);
    case OP_DOT: return translate_dot(context, l, r, destination, list);
    case OP_CROSS: return translate_cross(context, l, r, destination, list);
    // Only the multiplication reaches this, as the transforms have returned above.
    default: return translate_multiply(context, l, r, destination, list);
  }
}

// Plain operand: checked against the destination's width, then resolved.
const char* translate_operand(EffectCompileContext* context, const char* expression,
                              const char* destination) {
  // Only an expression wider than its destination is flagged; a narrower one passes. The test is
  // skipped altogether while colour_or_depth is set.
  if (!context->colour_or_depth &&
      fxc_component_count(expression, context) > fxc_component_count(destination, context)) {
    context->modifier_error = 1;
  }
  const char* resolved = fxc_resolve_operand(context, expression, 0);
  if (resolved[0] == 'r') resolved = fxc_resolve_operand(context, expression, 0);
  return resolved;
}

// Macros are tried first, then user functions (only with model2x set), then the built-ins, so a
// macro is chosen before a built-in of the same name. A null result from the user function or
// built-in step passes the text on, and what nobody claims is treated as a plain operand.
const char* dispatch(EffectCompileContext* context, const char* expression, const char* destination,
                     EffectLineList* list) {
  if (std::strchr(expression, '(')) {
    if (EffectFunction* macro = fxc_find_macro(expression, context)) {
      // A call without an argument text is bound with an empty one instead of a null pointer.
      const char* inside = txt_inside_parens(expression);
      char* arguments = fxc_scratch_copy(context, inside ? inside : "");
      return fxc_scratch_copy(context, fxc_bind_call_arguments(macro, list, context, arguments));
    }
    if (context->model2x) {
      if (const char* value = fxc_translate_user_call(context, expression, destination, list)) {
        return value;
      }
    }
  }
  if (const char* value = fxc_translate_builtin(context, expression, destination, list))
    return value;
  return translate_operand(context, expression, destination);
}

}  // namespace

// True only if the first parenthesis closes at the very last character: "((a)*b)" qualifies,
// "(a)+(b)" does not because the depth reaches zero early. An opening parenthesis that is never
// closed also gives true, and fxc_translate_expression allows for that when stripping.
bool fxc_is_parenthesized(const char* text) {
  if (text[0] != '(') return false;
  int depth = 0;
  for (const char* p = text; *p; p++) {
    if (*p == '(') depth++;
    if (*p == ')' && --depth == 0) return p[1] == 0;
  }
  return true;
}

// Register 5 with the suffix ".xy" gives "r5.xy". The register is taken from the context's
// allocator and is not given back here.
char* fxc_new_temp(EffectCompileContext* context, const char* suffix) {
  return fxc_scratch_format(context, "r%d%s", fxc_alloc_temp(context), suffix);
}

// Keeps the length of the destination's selection, not its letters, so .xy and .zw give the same
// mask; selection_of keeps the letters.
const char* fxc_destination_mask(const char* destination) {
  return fxc_mask_of_length(selection_length(destination));
}

// A null temp turns this into a test: a simple operand is resolved, and a compound one returns
// null without emitting anything.
const char* fxc_operand_value(EffectCompileContext* context, const char* operand, const char* temp,
                              EffectLineList* list) {
  if (fxc_is_simple_operand(operand)) return fxc_resolve_operand(context, operand, 0);
  if (!temp) return nullptr;
  return fxc_translate_expression(context, operand, temp, list);
}

const char* fxc_translate_expression(EffectCompileContext* context, const char* expression,
                                     const char* destination, EffectLineList* list) {
  // An empty expression becomes the text "null" and emits no instruction.
  if (!expression[0]) return fxc_scratch_copy(context, "null");
  if (std::strchr(expression, '=')) context->syntax_error = 1;
  std::string text = expression;
  if (fxc_is_parenthesized(text.c_str())) {
    // The closing character is dropped only if it is a parenthesis, so an unclosed "(a" becomes
    // "a" without losing its last letter.
    text =
        text.size() >= 2 && text.back() == ')' ? text.substr(1, text.size() - 2) : text.substr(1);
  }
  if (text.find_first_of("+^-*/|") != std::string::npos) {
    // The operators that bind least are split first, so "a*b+c" divides at the plus and the
    // product is translated as its left part.
    for (size_t i = 0; i < text.size(); i++) {
      if (text[i] != '+' && text[i] != '-') continue;
      std::string left = text.substr(0, i), right = text.substr(i + 1);
      if (balanced(left) && balanced(right)) {
        return translate_additive(context, left, text[i] == '-', right, destination, list);
      }
    }
    for (size_t i = 0; i < text.size(); i++) {
      size_t right_start;
      MultiplicativeOp op = operator_at(text, i, &right_start);
      if (op == OP_NONE) continue;
      std::string left = text.substr(0, i), right = text.substr(right_start);
      // right_start skips the digit of a transform as well, so the 3 of "v*3m" does not become
      // part of the matrix name.
      if (balanced(left) && balanced(right)) {
        return translate_multiplicative(context, op, left, right, destination, list);
      }
    }
  }
  return dispatch(context, text.c_str(), destination, list);
}
