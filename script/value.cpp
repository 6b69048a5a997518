// Vector and matrix values (see value.h).
#include "script/internal/value.h"

#include <cmath>
#include <cstring>

#include "platform/numeric.h"
#include "script/internal/eval.h"
#include "script/internal/translate.h"

// Evaluates text expressions whose operands may be scalars, vectors or matrices, and writes such
// results back to script variables. Evaluation is recursive descent straight over the text:
// scr_value_of strips outer brackets, splits at a sum first and a product second, and hands each
// side back to itself until a single operand is left. Whole struct operands are read from the
// variable's float block, while calls, maths functions and other plain terms go to the float
// evaluator and return as scalars. Reading and storing share the same word counts, so both stay
// inside the variable's block.
ScriptValue scr_scalar_value(float scalar) {
  ScriptValue value = {};
  value.type = SCR_VALUE_SCALAR;
  value.scalar = scalar;
  return value;
}

static ScriptValue scr_vector_value(float x, float y, float z) {
  ScriptValue value = {};
  value.type = SCR_VALUE_VECTOR;
  value.x = x;
  value.y = y;
  value.z = z;
  return value;
}

// Sets the tag together with the entries. The source must hold as many floats as m and must not
// overlap it, because this is a memcpy.
void scr_value_set_matrix(ScriptValue* value, const float* entries) {
  value->type = SCR_VALUE_MATRIX;
  memcpy(value->m, entries, sizeof value->m);
}

// Multiplies by the pair of types, with matrices stored row by row (entry i, j at 4 * i + j). A
// pair without a branch, such as vector by vector, leaves out untouched, so the caller must give
// it a value first.
void scr_value_combine(ScriptValue* out, const ScriptValue& a, const ScriptValue& b) {
  const float* p = a.m;
  const float* q = b.m;
  if (a.type == SCR_VALUE_MATRIX && b.type == SCR_VALUE_MATRIX) {
    // Built in a local array because out may be the same object as a or b, whose entries are still
    // being read.
    float product[16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        product[4 * i + j] = p[4 * i] * q[j] + p[4 * i + 1] * q[4 + j] + p[4 * i + 2] * q[8 + j] +
                             p[4 * i + 3] * q[12 + j];
    scr_value_set_matrix(out, product);
  } else if (a.type == SCR_VALUE_VECTOR && b.type == SCR_VALUE_MATRIX) {
    // Row vector, translation in row 4.
    *out = scr_vector_value(a.x * q[0] + a.y * q[4] + a.z * q[8] + q[12],
                            a.x * q[1] + a.y * q[5] + a.z * q[9] + q[13],
                            a.x * q[2] + a.y * q[6] + a.z * q[10] + q[14]);
  } else if (a.type == SCR_VALUE_MATRIX && b.type == SCR_VALUE_VECTOR) {
    // Column vector, translation in column 4.
    *out = scr_vector_value(p[0] * b.x + p[1] * b.y + p[2] * b.z + p[3],
                            p[4] * b.x + p[5] * b.y + p[6] * b.z + p[7],
                            p[8] * b.x + p[9] * b.y + p[10] * b.z + p[11]);
  } else if (a.type == SCR_VALUE_SCALAR && b.type == SCR_VALUE_VECTOR) {
    *out = scr_vector_value(a.scalar * b.x, a.scalar * b.y, a.scalar * b.z);
  } else if (a.type == SCR_VALUE_VECTOR && b.type == SCR_VALUE_SCALAR) {
    *out = scr_vector_value(a.x * b.scalar, a.y * b.scalar, a.z * b.scalar);
  } else if (a.type == SCR_VALUE_SCALAR && b.type == SCR_VALUE_SCALAR) {
    *out = scr_scalar_value(a.scalar * b.scalar);
  }
}

// Right-handed cross product over x, y and z, whatever the tags: (1,0,0) with (0,1,0) gives
// (0,0,1).
void scr_value_cross(ScriptValue* out, const ScriptValue& a, const ScriptValue& b) {
  *out = scr_vector_value(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Words of a struct variable from element `element` on, or 0 when there is no such element.
static int scr_words_from(const ScriptFunction* f, const ScriptVariable* v, int32_t element) {
  // A plain float array counts as one single element, so just element 0 exists and it spans all
  // the floats.
  if (v->kind == SCR_KIND_FLOAT_ARRAY) return element == 0 && v->float_array ? v->element_count : 0;
  if (v->kind != SCR_KIND_STRUCT || !v->float_array || !f->struct_types || v->struct_type < 0 ||
      v->struct_type >= *f->struct_type_count || element < 0 || element >= v->element_count)
    return 0;
  // Counts to the end of the block, not of the element: with 3 elements of 12 bytes, element 1
  // gives (3 - 1) * 3 = 6 words. Callers cap this to one element.
  return (v->element_count - element) * (f->struct_types[v->struct_type].byte_size / 4);
}

// The zero for a kind other than a struct tells callers to apply no cap, and makes their element
// offset zero.
static int scr_element_words(const ScriptFunction* f, const ScriptVariable* v) {
  return v->kind == SCR_KIND_STRUCT ? f->struct_types[v->struct_type].byte_size / 4 : 0;
}

// A whole struct value: vectors from three words, other types as a matrix from sixteen, never
// past the variable's block (missing words read 0).
static ScriptValue scr_read_whole(ScriptFunction* f, const ScriptVariable* v, int32_t element) {
  int words = scr_words_from(f, v, element);
  int per_element = scr_element_words(f, v);
  // Keeps the read from running into the next element: 6 words left with 3 per element becomes 3.
  if (per_element && words > per_element) words = per_element;
  float entries[16] = {};
  const float* block = words ? v->float_array + element * per_element : nullptr;
  for (int i = 0; i < 16 && i < words; ++i) entries[i] = block[i];
  if (v->struct_type == 0) return scr_vector_value(entries[0], entries[1], entries[2]);
  ScriptValue value = {};
  scr_value_set_matrix(&value, entries);
  return value;
}

// Reads one operand. A struct named without a member yields the whole element, element 0 if there
// is no subscript; anything else is a single cell converted to a float.
static ScriptValue scr_value_operand(ScriptFunction* f, const char* text, int start, int length) {
  char letter = text[start];
  if (letter == SCR_OP_CALL) return scr_scalar_value(scr_eval_float(f, text, start, length));
  ScriptOperandRef ref;
  scr_parse_operand_ref(text, start, length, &ref);
  ScriptVariable* v = scr_operand_variable(f, letter, ref.index);
  if (v && v->kind == SCR_KIND_STRUCT && !ref.has_member) {
    int32_t element =
        ref.has_subscript ? scr_eval_int(f, text, ref.subscript_start, ref.subscript_length) : 0;
    return scr_read_whole(f, v, element);
  }
  return scr_scalar_value(scr_cell_float(scr_operand_cell(f, text, ref, false)));
}

static ScriptValue scr_value_of(ScriptFunction* f, const char* text, int start, int length);

// Adds or subtracts through sign, component by component. The result is tagged as a vector
// whatever a and b were.
static ScriptValue scr_value_sum(const ScriptValue& a, const ScriptValue& b, float sign) {
  return scr_vector_value(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z);
}

// Keeps subtraction left to right, which plain recursion on the right side would break: a-b-c must
// be (a-b)-c, not a-(b-c).
static ScriptValue scr_value_subtraction(ScriptFunction* f, const char* text, int start, int minus,
                                         int end) {
  ScriptValue value = scr_value_of(f, text, start, minus - start);
  value = scr_vector_value(value.x, value.y, value.z);
  for (int cursor = minus + 1;;) {
    int next = scr_find_additive(text, cursor, end);
    if (next < 0) return scr_value_sum(value, scr_value_of(f, text, cursor, end - cursor), -1.0f);
    value = scr_value_sum(value, scr_value_of(f, text, cursor, next - cursor), -1.0f);
    // After a plus the whole remainder can be evaluated as one group, since adding it changes no
    // signs: a-b+c-d becomes (a-b)+(c-d).
    if (text[next] == '+')
      return scr_value_sum(value, scr_value_of(f, text, next + 1, end - next - 1), 1.0f);
    cursor = next + 1;
  }
}

// Finds the leftmost product sign outside brackets, or -1. The three signs rank equally and the
// split is at the first, so a*b^c is evaluated as a*(b^c).
static int scr_find_product(const char* text, int start, int end) {
  int depth = 0;
  for (int i = start; i < end; ++i) {
    if (text[i] == '(') depth++;
    if (text[i] == ')') depth--;
    if (depth == 0 && (text[i] == '*' || text[i] == '^' || text[i] == '|')) return i;
  }
  return -1;
}

// The test for zero is needed because strchr also matches the string's terminator.
static bool scr_is_maths(char c) { return c && strchr("UWYZwz", c); }

static ScriptValue scr_value_of(ScriptFunction* f, const char* text, int start, int length) {
  if (length <= 0) return scr_scalar_value(0.0f);
  int mask = scr_scan_operators(text, start, length);
  // Bit 0 of the mask marks a range wrapped in brackets. Each pass drops one character at both
  // ends and scans again, so ((a)) shrinks from 5 characters to 3 to 1, and an empty pair gives
  // scalar 0.
  while (mask & 1) {
    start++;
    length -= 2;
    if (length <= 0) return scr_scalar_value(0.0f);
    mask = scr_scan_operators(text, start, length);
  }
  int end = start + length;
  char first = text[start];
  if (mask >= 2) {
    // Sums are split before products so that products bind tighter: a+b*c divides at the plus and
    // b*c is evaluated whole.
    int additive = scr_find_additive(text, start, end);
    if (additive >= 0 && text[additive] == '+')
      return scr_value_sum(scr_value_of(f, text, start, additive - start),
                           scr_value_of(f, text, additive + 1, end - additive - 1), 1.0f);
    if (additive >= 0) return scr_value_subtraction(f, text, start, additive, end);
    int product = scr_find_product(text, start, end);
    if (product >= 0) {
      ScriptValue left = scr_value_of(f, text, start, product - start);
      ScriptValue right = scr_value_of(f, text, product + 1, end - product - 1);
      // Preset to scalar 0, which stays the result when scr_value_combine has no branch for the
      // two types.
      ScriptValue out = scr_scalar_value(0.0f);
      if (text[product] == '*')
        scr_value_combine(&out, left, right);
      else if (text[product] == '^')
        scr_value_cross(&out, left, right);
      else
        out = scr_scalar_value(left.x * right.x + left.y * right.y + left.z * right.z);
      return out;
    }
    // Operators only inside a group: a maths function, a call or a subscripted operand.
    if (scr_is_maths(first) || first == SCR_OP_CALL)
      return scr_scalar_value(scr_eval_float(f, text, start, length));
    if (scr_find_in_range(':', text, start, length) >= 0)
      return scr_value_operand(f, text, start, length);
    return scr_scalar_value(0.0f);
  }
  if (scr_is_maths(first)) return scr_scalar_value(scr_eval_float(f, text, start, length));
  // These letters start variable operands, which may turn out to be whole structs; any other term
  // can only be a scalar here.
  if (first && strchr("CFGPTV", first)) return scr_value_operand(f, text, start, length);
  return scr_scalar_value(scr_eval_float(f, text, start, length));
}

// Gives the result both through out and as the return value; null text evaluates to scalar 0.
ScriptValue scr_eval_value(ScriptFunction* function, ScriptValue* out, const char* text, int start,
                           int length) {
  *out = text ? scr_value_of(function, text, start, length) : scr_scalar_value(0.0f);
  return *out;
}

// Assigns to the variable named by target. An empty target or one that resolves to no variable is
// ignored.
void scr_store_value(const char* target, ScriptFunction* function, const ScriptValue& value) {
  if (!target || !target[0]) return;
  ScriptOperandRef ref;
  scr_parse_operand_ref(target, 0, static_cast<int>(strlen(target)), &ref);
  ScriptVariable* v = scr_operand_variable(function, ref.letter, ref.index);
  if (!v) return;
  // A scalar goes to the variable's own fields, float and integer together so that they agree, and
  // the subscript is not evaluated.
  if (value.type == SCR_VALUE_SCALAR) {
    v->float_value = value.scalar;
    v->int_value = plat_float_to_int(value.scalar);
    return;
  }
  int32_t element = ref.has_subscript
                        ? scr_eval_int(function, target, ref.subscript_start, ref.subscript_length)
                        : 0;
  int words = scr_words_from(function, v, element);
  int per_element = scr_element_words(function, v);
  if (per_element && words > per_element) words = per_element;
  // No such element or no block: leave before the block pointer is used.
  if (!words) return;
  float* block = v->float_array + element * per_element;
  // A matrix is copied whole only where 16 words fit within the element.
  if (value.type == SCR_VALUE_MATRIX && words >= 16) {
    memcpy(block, value.m, sizeof value.m);
    return;
  }
  const float xyz[3] = {value.x, value.y, value.z};
  // Writes at most three words and leaves the rest of the element as it was; an element of two
  // words takes x and y only.
  for (int i = 0; i < 3 && i < words; ++i) block[i] = xyz[i];
}
