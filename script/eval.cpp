// Direct evaluation of encoded expressions, the text stores and place resolution (see eval.h).
//
// Sections: range scanners; places; operand references; the evaluators; stores.
#include "script/internal/eval.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/numeric.h"
#include "script/internal/run.h"
#include "script/internal/translate.h"

// ---- range scanners -----------------------------------------------------------------------------

// Bit 0: the range is one parenthesised group (the depth first returns to 0 at its last character).
static bool scr_is_one_group(const char* text, int start, int length) {
  // "((a))" is one group, while "(a)+(b)" is not: its depth is back to 0 at the third character,
  // well before the last, so stripping the outer characters would break it.
  if (length < 2 || text[start] != '(') return false;
  int depth = 0;
  for (int i = start; i < start + length; ++i) {
    depth += (text[i] == '(') - (text[i] == ')');
    if (depth == 0) return i == start + length - 1;
  }
  return false;
}

// The mask bit of each operator character of "+-*/%^|" (bit 1 for '+' on), 0 for the others.
struct ScriptOperatorBits {
  // Bit 0 stays free for the one-group flag, so '+' maps to 2, '-' to 4, '*' to 8 and so on up to
  // 128 for '|'. Lookups go through unsigned char because encoded names use bytes of 128 and more,
  // which a signed char would turn into negative indexes.
  uint8_t bits[256];
  constexpr ScriptOperatorBits() : bits() {
    const char operators[] = "+-*/%^|";
    for (int bit = 0; bit < 7; ++bit)
      bits[static_cast<unsigned char>(operators[bit])] = static_cast<uint8_t>(2 << bit);
  }
};
static constexpr ScriptOperatorBits scr_operator_bits;

// Operators are counted at every depth, inside parentheses too. A set bit therefore does not
// promise a place to split, which is why scr_eval needs scr_eval_nested as a last step.
int scr_scan_operators(const char* text, int start, int length) {
  int mask = scr_is_one_group(text, start, length) ? 1 : 0;
  for (int i = start; i < start + length; ++i)
    mask |= scr_operator_bits.bits[static_cast<unsigned char>(text[i])];
  return mask;
}

// Keeps just the one-group flag of scr_scan_operators and adds 2 for '|' and 4 for '&' at any
// depth, so "(a&b)" gives 1 + 4 = 5.
int scr_scan_connectives(int start, const char* text, int length) {
  int mask = scr_scan_operators(text, start, length) & 1;
  for (int i = start; i < start + length; ++i) {
    if (text[i] == '|') mask |= 2;
    if (text[i] == '&') mask |= 4;
  }
  return mask;
}

// The result is a position in the whole text, not an offset from start; -1 means not found.
int scr_find_in_range(char character, const char* text, int start, int count) {
  for (int i = start; i < start + count; ++i)
    if (text[i] == character) return i;
  return -1;
}

// Compares totals only. Applied to the text in front of an operator, it tells whether that
// operator stands outside all parentheses.
bool scr_is_balanced(int length, int start, const char* text) {
  int depth = 0;
  for (int i = start; i < start + length; ++i) depth += (text[i] == '(') - (text[i] == ')');
  return depth == 0;
}

// Unsigned arithmetic makes an overlong number wrap instead of overflowing, so "4294967297" gives
// 1. The count comes first here but the start comes first in scr_parse_decimal; both are ints, so
// the compiler would not notice a swap.
int32_t scr_parse_digits(int count, const char* text, int start) {
  uint32_t value = 0;
  for (int i = start; i < start + count; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(value);
}

// Gathers all digits as one whole number and divides once at the end: "3.25" becomes 325 with a
// scale of 100. Working in double leaves the rounding to float for the last step.
float scr_parse_decimal(int start, int count, const char* text) {
  double digits = 0.0, scale = 1.0;
  bool after_point = false;
  for (int i = start; i < start + count; ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    digits = digits * 10.0 + (text[i] - '0');
    if (after_point) scale *= 10.0;
  }
  return static_cast<float>(digits / scale);
}

float scr_abs_float(float x) { return x < 0 ? -x : x; }

// open should be the position of a '('. Without a match the result is end, one past the range, so
// callers can tell the two apart by comparing with end.
int scr_matching_paren(const char* text, int open, int end) {
  int depth = 0;
  for (int i = open; i < end; ++i) {
    if (text[i] == '(') depth++;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return end;
}

// ---- places -------------------------------------------------------------------------------------

ScriptVariable* scr_operand_variable(ScriptFunction* f, char letter, int index) {
  // scr_index_of results and the -1 of a missing name character arrive here unchecked, so negative
  // indexes are refused before the counts are compared. Host and context operands are not
  // variables and give null as well.
  if (index < 0) return nullptr;
  if (letter == SCR_OP_LOCAL) return index < f->local_count ? &f->locals[index] : nullptr;
  if (letter == SCR_OP_PARAM) return index < f->param_count ? &f->params[index] : nullptr;
  if (letter == SCR_OP_GLOBAL)
    return f->globals && index < f->global_count ? &f->globals[index] : nullptr;
  return nullptr;
}

// Turning a null address into SCR_CELL_NONE lets the load and store functions go without null
// tests: such a cell reads as 0 and ignores stores.
static ScriptCell scr_cell(int type, void* address) {
  return address ? ScriptCell{type, address} : ScriptCell{SCR_CELL_NONE, nullptr};
}

static bool scr_in_range(int32_t index, int32_t count) { return index >= 0 && index < count; }

static ScriptCell scr_struct_cell(ScriptFunction* f, const ScriptVariable* v, int32_t element,
                                  int member, int32_t member_element) {
  // struct_type_count is a pointer and is followed only once struct_types is known to be set. Only
  // int_array is tested, so float_array must be usable whenever int_array is.
  if (!f->struct_types || !v->int_array || !scr_in_range(v->struct_type, *f->struct_type_count))
    return {SCR_CELL_NONE, nullptr};
  const ScriptStructType& type = f->struct_types[v->struct_type];
  int words = type.byte_size / 4;
  if (!scr_in_range(member, type.member_count) || !scr_in_range(element, v->element_count))
    return {SCR_CELL_NONE, nullptr};
  // A member's length is the distance to the next member's offset, or to the end of the struct for
  // the last one. This relies on ascending offsets, and it gives a one-word member the single
  // valid subscript 0.
  int member_end = member + 1 < type.member_count ? type.member_offsets[member + 1] : words;
  if (!scr_in_range(member_element, member_end - type.member_offsets[member]))
    return {SCR_CELL_NONE, nullptr};
  // Everything is counted in 4-byte words. With a byte_size of 16, offsets 0 and 1, element 2,
  // member 1 and member_element 1, the word is 2 * 4 + 1 + 1 = 10.
  int word = element * words + type.member_offsets[member] + member_element;
  uint8_t kind = type.member_kinds[member];
  bool is_int = kind == SCR_KIND_INT || kind == SCR_KIND_INT_ARRAY;
  return is_int ? scr_cell(SCR_CELL_INT, &v->int_array[word])
                : scr_cell(SCR_CELL_FLOAT, &v->float_array[word]);
}

// Turns a variable and its already evaluated subscripts into a typed address. A subscript outside
// its bounds, or one on a plain int or float, gives SCR_CELL_NONE.
ScriptCell scr_variable_cell(ScriptFunction* f, const ScriptVariable* v, bool subscripted,
                             int32_t element, int member, int32_t member_element) {
  if (!v) return {SCR_CELL_NONE, nullptr};
  // The cell may be written through later, so the const of the parameter has to go for the scalar
  // fields.
  ScriptVariable* w = const_cast<ScriptVariable*>(v);
  if (v->kind == SCR_KIND_STRUCT)
    return scr_struct_cell(f, v, subscripted ? element : 0, member, member_element);
  if (!subscripted) {
    if (v->kind == SCR_KIND_FLOAT) return scr_cell(SCR_CELL_FLOAT, &w->float_value);
    return scr_cell(SCR_CELL_INT, &w->int_value);
  }
  switch (v->kind) {
    case SCR_KIND_INT_ARRAY:
      return scr_in_range(element, v->element_count)
                 ? scr_cell(SCR_CELL_INT, &v->int_array[element])
                 : ScriptCell{SCR_CELL_NONE, nullptr};
    case SCR_KIND_FLOAT_ARRAY:
      return scr_in_range(element, v->element_count)
                 ? scr_cell(SCR_CELL_FLOAT, &v->float_array[element])
                 : ScriptCell{SCR_CELL_NONE, nullptr};
    case SCR_KIND_STRING:
      // string_size leaves out the extra zero byte that scr_eval_malloc allocates. After malloc(8)
      // the valid subscripts are 0 to 7, and the terminator at 8 cannot be overwritten through a
      // cell.
      return scr_in_range(element, v->string_size)
                 ? scr_cell(SCR_CELL_BYTE, &v->string_value[element])
                 : ScriptCell{SCR_CELL_NONE, nullptr};
    default: return {SCR_CELL_NONE, nullptr};
  }
}

ScriptCell scr_host_cell(ScriptFunction* f, int index, bool subscripted, int32_t element) {
  if (!f->host_table || !scr_in_range(index, f->host_variable_count))
    return {SCR_CELL_NONE, nullptr};
  const ScriptHostEntry& row = f->host_table[index];
  if (subscripted) {
    if (!scr_in_range(element, row.element_count)) return {SCR_CELL_NONE, nullptr};
    // The address is tested before it is indexed, because the null test in scr_cell would see a
    // nonzero address for any element above 0.
    if (row.kind == SCR_HOST_INT_ARRAY)
      return row.int_address ? scr_cell(SCR_CELL_INT, &row.int_address[element]) : ScriptCell{};
    return row.float_address ? scr_cell(SCR_CELL_FLOAT, &row.float_address[element]) : ScriptCell{};
  }
  if (row.kind == SCR_HOST_INT) return scr_cell(SCR_CELL_INT, row.int_address);
  return scr_cell(SCR_CELL_FLOAT, row.float_address);
}

// The field's kind decides whether the record is read as ints or floats; both views use the same
// field index. Without a host record the operand gives no cell.
ScriptCell scr_context_cell(ScriptFunction* f, int index) {
  if (!f->host_record || !f->context_fields || !scr_in_range(index, f->context_field_count))
    return {SCR_CELL_NONE, nullptr};
  if (f->context_fields[index].kind == SCR_KIND_INT)
    return scr_cell(SCR_CELL_INT, &f->host_ints[index]);
  return scr_cell(SCR_CELL_FLOAT, &f->host_floats[index]);
}

// Bytes are read as unsigned, so a stored 200 comes back as 200 and not -56.
int32_t scr_cell_int(ScriptCell cell) {
  switch (cell.type) {
    case SCR_CELL_INT: return *static_cast<int32_t*>(cell.address);
    case SCR_CELL_FLOAT: return plat_float_to_int(*static_cast<float*>(cell.address));
    case SCR_CELL_BYTE: return *static_cast<unsigned char*>(cell.address);
    default: return 0;
  }
}

float scr_cell_float(ScriptCell cell) {
  if (cell.type == SCR_CELL_FLOAT) return *static_cast<float*>(cell.address);
  // Ints and bytes take the int route. Above 2^24 a float cannot hold each int, so 16777217 reads
  // as 16777216.
  return static_cast<float>(scr_cell_int(cell));
}

// Only non-float cells are handed to scr_cell_store_int, and that function writes float cells
// itself, so the pair cannot call each other in circles.
void scr_cell_store_float(ScriptCell cell, float value) {
  if (cell.type == SCR_CELL_FLOAT)
    *static_cast<float*>(cell.address) = value;
  else
    scr_cell_store_int(cell, plat_float_to_int(value));
}

void scr_cell_store_int(ScriptCell cell, int32_t value) {
  switch (cell.type) {
    case SCR_CELL_INT: *static_cast<int32_t*>(cell.address) = value; break;
    case SCR_CELL_FLOAT: *static_cast<float*>(cell.address) = static_cast<float>(value); break;
    // Keeps the low eight bits: storing 300 leaves 44.
    case SCR_CELL_BYTE:
      *static_cast<unsigned char*>(cell.address) = static_cast<unsigned char>(value);
      break;
    default: break;
  }
}

// ---- operand references -------------------------------------------------------------------------

void scr_parse_operand_ref(const char* text, int start, int length, ScriptOperandRef* ref) {
  // Splits an operand of the form letter, name character, optional ":(subscript)", optional
  // "~member" and optional ":subscript" of the member, without evaluating anything. Each look
  // ahead is checked against end, because the range may lie in the middle of a longer text.
  int end = start + length;
  *ref = {};
  ref->letter = length > 0 ? text[start] : 0;
  ref->index = length > 1 ? scr_index_of(text[start + 1]) : -1;
  int cursor = start + 2;
  if (cursor + 1 < end && text[cursor] == ':' && text[cursor + 1] == '(') {
    int close = scr_matching_paren(text, cursor + 1, end);
    ref->has_subscript = true;
    ref->subscript_start = cursor + 1;
    // The subscript keeps its parentheses, which scr_eval strips. In "Gx:(1)~y:2" it starts at 3
    // with length 3, the '~' is found at 6, and the member subscript starts at 9 with length 1.
    ref->subscript_length = (close < end ? close + 1 : end) - (cursor + 1);
    cursor = close + 1;
  }
  // Searching from behind the subscript keeps a '~' inside it from being taken for this operand's
  // member.
  int tilde = cursor < end ? scr_find_in_range('~', text, cursor, end - cursor) : -1;
  if (tilde >= 0 && tilde + 1 < end) {
    ref->has_member = true;
    ref->member = scr_index_of(text[tilde + 1]);
    if (tilde + 2 < end && text[tilde + 2] == ':') {
      ref->has_member_subscript = true;
      ref->member_subscript_start = tilde + 3;
      ref->member_subscript_length = end - (tilde + 3);
    }
  }
}

ScriptCell scr_operand_cell(ScriptFunction* f, const char* text, const ScriptOperandRef& ref,
                            bool force_subscript) {
  // Forcing without a written subscript addresses element 0.
  bool subscripted = ref.has_subscript || force_subscript;
  int32_t element =
      ref.has_subscript ? scr_eval_int(f, text, ref.subscript_start, ref.subscript_length) : 0;
  switch (ref.letter) {
    case SCR_OP_CONTEXT: return scr_context_cell(f, ref.index);
    case SCR_OP_HOST: return scr_host_cell(f, ref.index, subscripted, element);
    case SCR_OP_LOCAL:
    case SCR_OP_PARAM:
    case SCR_OP_GLOBAL: {
      // Only variables have members, so a member subscript is evaluated for these letters alone,
      // and after the element's own subscript.
      int32_t member_element =
          ref.has_member_subscript
              ? scr_eval_int(f, text, ref.member_subscript_start, ref.member_subscript_length)
              : 0;
      return scr_variable_cell(f, scr_operand_variable(f, ref.letter, ref.index), subscripted,
                               element, ref.has_member ? ref.member : 0, member_element);
    }
    default: return {SCR_CELL_NONE, nullptr};
  }
}

// ---- the evaluators -----------------------------------------------------------------------------

static bool scr_is_maths_letter(char c) {
  return c == 'U' || c == 'W' || c == 'Y' || c == 'Z' || c == 'w' || c == 'z';
}

// An operand's first letter, or the end of the text (which the operand reader takes as none).
static bool scr_is_operand_letter_or_end(char c) {
  // The zero is accepted so that an exhausted text becomes an operand without a letter, which
  // resolves to no cell and reads as 0.
  return c == 0 || c == 'C' || c == 'G' || c == 'P' || c == 'T' || c == 'V';
}

static float scr_apply_maths(char letter, float x) {
  switch (letter) {
    case 'U': return scr_abs_float(x);
    case 'W': return sinf(x);
    case 'Y': return sqrtf(x);
    case 'Z': return cosf(x);
    case 'w': return asinf(x);
    case 'z': return acosf(x);
    default: return 0.0f;
  }
}

static int32_t scr_int_divide(int32_t a, int32_t b) {
  // The smallest int divided by -1 does not fit an int32_t and is undefined in C++, so this
  // divisor becomes a wrapping negation. b must not be 0; the caller tests for that.
  if (b == -1) return plat_wrap_sub(0, a);
  return a / b;
}
static int32_t scr_int_remainder(int32_t a, int32_t b) {
  // Any int modulo -1 is 0, and answering directly avoids the same overflow as in the division. A
  // zero divisor gives 0 as well.
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// Declared ahead because the helpers below and scr_eval call each other. T is the type of the
// whole evaluation and passes down to the operands, so 7/2 is 3 as int32_t and 3.5 as float.
template <typename T>
static T scr_eval(ScriptFunction* f, const char* text, int start, int length);

template <typename T>
static T scr_add(T a, T b) {
  if constexpr (std::is_same_v<T, float>)
    return a + b;
  else
    return plat_wrap_add(a, b);
}
template <typename T>
static T scr_sub(T a, T b) {
  if constexpr (std::is_same_v<T, float>)
    return a - b;
  else
    return plat_wrap_sub(a, b);
}

template <typename T>
static T scr_eval_call(ScriptFunction* f, const char* text, int start, int length) {
  // A call needs at least the letter and the two index bytes. A call too short for that, or one
  // whose function is not found, evaluates to 0.
  if (length < 3) return 0;
  ScriptFunction* callee = scr_called_function(f, text[start + 1], text[start + 2]);
  if (!callee) return 0;
  int open = scr_find_in_range('(', text, start, length);
  char arguments[SCR_TEXT_SIZE * 2] = "";
  if (open >= 0) {
    // Takes what lies between the '(' and the range's last character, the ')'. For an 8-character
    // call with its '(' at 3, the count is 8 - 1 - 4 = 3, as in "5,6".
    int count = start + length - 1 - (open + 1);
    if (count < 0) count = 0;
    if (count > static_cast<int>(sizeof arguments) - 1) count = sizeof arguments - 1;
    memcpy(arguments, text + open + 1, static_cast<size_t>(count));
    arguments[count] = 0;
  }
  // Arguments are bound before the run and against f, the caller, whose variables they name. The
  // callee then runs on the caller's host record.
  scr_bind_arguments_from_text(f, arguments, callee);
  if constexpr (std::is_same_v<T, float>)
    return scr_run_function_float(callee, f->host_record);
  else
    return scr_run_function(callee, f->host_record);
}

template <typename T>
static T scr_eval_maths(ScriptFunction* f, const char* text, int start, int length) {
  char letter = text[start];
  if constexpr (std::is_same_v<T, float>) {
    return scr_apply_maths(letter, scr_eval<float>(f, text, start + 1, length - 1));
  } else {
    // The argument is itself evaluated as an int, so its fraction is gone before the function is
    // applied. The absolute value stays in ints throughout, which keeps large values exact.
    int32_t argument = scr_eval<int32_t>(f, text, start + 1, length - 1);
    if (letter == 'U') return argument < 0 ? plat_wrap_sub(0, argument) : argument;
    return plat_float_to_int(scr_apply_maths(letter, static_cast<float>(argument)));
  }
}

template <typename T>
static T scr_eval_operand(ScriptFunction* f, const char* text, int start, int length, bool force) {
  ScriptOperandRef ref;
  scr_parse_operand_ref(text, start, length, &ref);
  ScriptCell cell = scr_operand_cell(f, text, ref, force);
  if constexpr (std::is_same_v<T, float>)
    return scr_cell_float(cell);
  else
    return scr_cell_int(cell);
}

template <typename T>
static T scr_eval_number(const char* text, int start, int length) {
  // A '.' selects the decimal parser even for an int result, which is converted afterwards.
  bool decimal = scr_find_in_range('.', text, start, length) >= 0;
  if constexpr (std::is_same_v<T, float>)
    return decimal ? scr_parse_decimal(start, length, text)
                   : static_cast<float>(scr_parse_digits(length, text, start));
  else
    return decimal ? plat_float_to_int(scr_parse_decimal(start, length, text))
                   : scr_parse_digits(length, text, start);
}

// Finds the first '+' or '-' outside parentheses: in "a*(b-c)+d" it passes the '-' at 4 and
// returns 7.
int scr_find_additive(const char* text, int from, int end) {
  int depth = 0;
  for (int i = from; i < end; ++i) {
    if (text[i] == '(') depth++;
    if (text[i] == ')') depth--;
    if (depth == 0 && (text[i] == '+' || text[i] == '-')) return i;
  }
  return -1;
}

// a - b - c + d: left to right, a '+' taking the whole rest as its right side.
template <typename T>
static T scr_eval_subtraction(ScriptFunction* f, const char* text, int start, int minus, int end) {
  // A leading minus leaves nothing on its left, and scr_eval gives 0 for an empty range, so "-5"
  // is worked out as 0 - 5.
  T value = scr_eval<T>(f, text, start, minus - start);
  int cursor = minus + 1;
  // The loop is what keeps subtraction left to right; evaluating the rest as one right side would
  // turn 9-3-2 into 9-(3-2) = 8. For "9-3-2+1" value goes 9, 6, 4, and the '+' then adds 1 to give
  // 5.
  for (;;) {
    int next = scr_find_additive(text, cursor, end);
    if (next < 0) return scr_sub(value, scr_eval<T>(f, text, cursor, end - cursor));
    value = scr_sub(value, scr_eval<T>(f, text, cursor, next - cursor));
    if (text[next] == '+') return scr_add(value, scr_eval<T>(f, text, next + 1, end - next - 1));
    cursor = next + 1;
  }
}

template <typename T>
static T scr_eval_multiplicative(ScriptFunction* f, const char* text, int start, int at, int end) {
  int left_length = at - start, right_start = at + 1, right_length = end - at - 1;
  char op = text[at];
  if constexpr (std::is_same_v<T, float>) {
    if (op == '*') {
      // Operands go through locals to fix their order, which C++ leaves open for arithmetic
      // operators. It matters when one side calls a function that changes what the other side
      // reads.
      float right = scr_eval<float>(f, text, right_start, right_length);
      return scr_eval<float>(f, text, start, left_length) * right;
    }
    if (op == '/') {
      float left = scr_eval<float>(f, text, start, left_length);
      return left / scr_eval<float>(f, text, right_start, right_length);
    }
    // The remainder works on ints even in a float evaluation: both sides are evaluated as int32_t
    // and the result is converted back, so 7%4 gives 3.0.
    int32_t left = scr_eval<int32_t>(f, text, start, left_length);
    return static_cast<float>(
        scr_int_remainder(left, scr_eval<int32_t>(f, text, right_start, right_length)));
  } else {
    if (op == '*') {
      int32_t left = scr_eval<int32_t>(f, text, start, left_length);
      return plat_wrap_mul(left, scr_eval<int32_t>(f, text, right_start, right_length));
    }
    if (op == '/') {
      // The divisor is evaluated first, but the dividend is evaluated even when the divisor is 0,
      // so a call inside it still runs. A zero divisor gives SCR_DIV_ZERO_TEXT and never reaches
      // scr_int_divide.
      int32_t divisor = scr_eval<int32_t>(f, text, right_start, right_length);
      int32_t dividend = scr_eval<int32_t>(f, text, start, left_length);
      return divisor == 0 ? SCR_DIV_ZERO_TEXT : scr_int_divide(dividend, divisor);
    }
    int32_t left = scr_eval<int32_t>(f, text, start, left_length);
    return scr_int_remainder(left, scr_eval<int32_t>(f, text, right_start, right_length));
  }
}

// No operator at depth 0: calls and maths by their first letter, else a subscripted operand.
template <typename T>
static T scr_eval_nested(ScriptFunction* f, const char* text, int start, int length) {
  char first = text[start];
  // Calls and maths are recognised before the ':' search, since their arguments may contain
  // subscripts of their own. Text that fits none of the three forms gives 0.
  if (first == SCR_OP_CALL) return scr_eval_call<T>(f, text, start, length);
  if (scr_is_maths_letter(first)) return scr_eval_maths<T>(f, text, start, length);
  if (scr_find_in_range(':', text, start, length) >= 0)
    return scr_eval_operand<T>(f, text, start, length, true);
  return 0;
}

template <typename T>
static T scr_eval(ScriptFunction* f, const char* text, int start, int length) {
  if (length <= 0) return 0;
  int mask = scr_scan_operators(text, start, length);
  // The mask has to be taken again after each stripped pair, because both the group flag and the
  // range have changed. An empty pair "()" ends with length 0 and gives 0.
  while (mask & 1) {  // every enclosing pair, so that ((e)) is e
    start++;
    length -= 2;
    if (length <= 0) return 0;
    mask = scr_scan_operators(text, start, length);
  }
  int end = start + length;
  // With no operator at any depth the range is a single term, and its first character tells which
  // kind; what is not a letter known here is read as a number.
  if (mask < 2) {
    char first = text[start];
    if (scr_is_operand_letter_or_end(first))
      return scr_eval_operand<T>(f, text, start, length, false);
    if (first == SCR_OP_CALL) return scr_eval_call<T>(f, text, start, length);
    if (scr_is_maths_letter(first)) return scr_eval_maths<T>(f, text, start, length);
    return scr_eval_number<T>(text, start, length);
  }
  // '+' and '-' bind weakest, so the text is split at them first, which leaves products whole on
  // either side.
  int additive = scr_find_additive(text, start, end);
  if (additive >= 0) {
    if (text[additive] == '-') return scr_eval_subtraction<T>(f, text, start, additive, end);
    if constexpr (std::is_same_v<T, float>) {
      // The float version evaluates the right side first and the int version the left side first,
      // a difference that shows when the operands call functions with side effects.
      float right = scr_eval<float>(f, text, additive + 1, end - additive - 1);
      return scr_eval<float>(f, text, start, additive - start) + right;
    } else {
      int32_t left = scr_eval<int32_t>(f, text, start, additive - start);
      return plat_wrap_add(left, scr_eval<int32_t>(f, text, additive + 1, end - additive - 1));
    }
  }
  // Reached only when no '+' or '-' stands outside parentheses. In "(a+b)*c" the text before the
  // '*' is balanced, so the split falls there, at position 5.
  for (int i = start; i < end; ++i)
    if ((text[i] == '*' || text[i] == '/' || text[i] == '%') &&
        scr_is_balanced(i - start, start, text))
      return scr_eval_multiplicative<T>(f, text, start, i, end);
  return scr_eval_nested<T>(f, text, start, length);
}

int32_t scr_eval_int(ScriptFunction* function, const char* text, int start, int length) {
  // A null text counts as an expression worth 0.
  if (!text) return 0;
  return scr_eval<int32_t>(function, text, start, length);
}

float scr_eval_float(ScriptFunction* function, const char* text, int start, int length) {
  if (!text) return 0.0f;
  return scr_eval<float>(function, text, start, length);
}

// ---- stores -------------------------------------------------------------------------------------

char* scr_eval_malloc(const char* text, ScriptFunction* function, int length, int32_t* size) {
  *size = 0;
  if (!text || length < 7 || strncmp(text, "malloc(", 7) != 0) return nullptr;
  // Evaluation starts at 6, on the '(' itself, so the size arrives as one group: "malloc(10)" has
  // length 10 and leaves the 4 characters "(10)".
  int32_t bytes = scr_eval_int(function, text, 6, length - 6);
  // The size is held between 0 and SCR_MAX_TEXT_BLOCK, so a negative expression asks for an empty
  // text.
  if (bytes < 0) bytes = 0;
  if (bytes > SCR_MAX_TEXT_BLOCK) bytes = SCR_MAX_TEXT_BLOCK;
  *size = bytes;
  // The extra byte is zeroed with the rest and ends the text even when every character is filled;
  // *size does not count it. The caller owns the block and can hand it to scr_store_pointer.
  return static_cast<char*>(calloc(static_cast<size_t>(bytes) + 1, 1));
}

// Takes over pointer in every case: it is either stored in the variable or freed here, so the
// caller must not use it as its own afterwards.
void scr_store_pointer(const char* target, char* pointer, int32_t size, ScriptFunction* function) {
  ScriptVariable* variable = nullptr;
  // Only globals and locals can receive a block; a parameter or any other target leaves variable
  // null.
  if (target && (target[0] == SCR_OP_GLOBAL || target[0] == SCR_OP_LOCAL) && target[1])
    variable = scr_operand_variable(function, target[0], scr_index_of(target[1]));
  if (!variable) {
    free(pointer);
    return;
  }
  // The variable owned its previous block. The size is replaced together with the pointer because
  // scr_variable_cell checks subscripts against it.
  free(variable->string_value);
  variable->string_value = pointer;
  variable->string_size = size;
}

void scr_store_float(const char* text, ScriptFunction* function, float value) {
  if (text) scr_store_float_text(text, static_cast<int>(strlen(text)), function, value);
}

void scr_store_float_text(const char* text, int length, ScriptFunction* function, float value) {
  ScriptOperandRef ref;
  scr_parse_operand_ref(text, 0, length, &ref);
  // The zero letter needs its own test, since scr_is_operand_letter_or_end accepts it as the end
  // of the text.
  if (!ref.letter || !scr_is_operand_letter_or_end(ref.letter)) return;
  // The target's cell type decides the stored form, so an int or byte target gets the value
  // converted.
  scr_cell_store_float(scr_operand_cell(function, text, ref, false), value);
}

// Looks up a name as written in the script, not an encoded one. A local hides a global of the same
// name even when only the global is a char *.
bool scr_is_string_variable(ScriptFunction* function, const char* name) {
  int local = scr_find_local(function, name);
  if (local >= 0) return function->locals[local].kind == SCR_KIND_STRING;
  int global = scr_find_global(function, name);
  return global >= 0 && function->globals[global].kind == SCR_KIND_STRING;
}
