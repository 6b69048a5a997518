// Function execution (see run.h).
//
// Sections: run-wide limits; argument binding; memory built-ins; methods; the statement runner.
#include "script/internal/run.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/numeric.h"
#include "script/internal/compile.h"
#include "script/internal/eval.h"
#include "script/internal/scr_imports.h"
#include "script/internal/strings.h"
#include "script/internal/translate.h"
#include "script/internal/value.h"

// ---- run-wide limits ----------------------------------------------------------------------------

// Calls nest up to SCR_MAX_CALL_DEPTH; a deeper call, a loop nested past the run stacks, or loops
// that go round more than scr_loop_limit times, end every run in progress (a runaway recursion or
// loop would otherwise never finish) with one diagnostic (scr_call_depth, scr_runs_aborted and
// scr_loop_turns, run.h).

// A fault that ends the rules tick usually ends every tick after it, 60 a second: its line is
// printed once for its table and function, saying so, and again only after a run of the table's
// rules has ended clean (scr_quiet_functions counts the functions keeping quiet).
static void scr_abort_runs(const char* why, ScriptFunction* function) {
  // Only the first fault of a run in progress can print, and only if its function isn't already
  // quiet. Faults met while the callers unwind stay silent.
  if (!scr_runs_aborted && !function->abort_reported) {
    char label[32];
    scr_print(
        "table \"%s\" rules: %s in %s; the rules tick is abandoned, and every tick after it "
        "that meets it again, without a further line until a tick runs clean",
        scr_program_label(scr_program_of(function), label, sizeof label), why,
        function->name ? function->name : "?");
    // The flag and the count change together, here, in scr_end_quiet and in scr_delete_function,
    // so the count stays equal to the number of flagged functions.
    function->abort_reported = true;
    scr_quiet_functions++;
  }
  // Set even when nothing is printed: a quiet fault still ends the runs.
  scr_runs_aborted = true;
}

// A run that ended clean gives its own and its callees' faults their line back.
static void scr_end_quiet(ScriptFunction* outermost) {
  auto speak = [](ScriptFunction* f) {
    // Unused entries of the function table are null, so the test covers them too.
    if (!f || !f->abort_reported) return;
    f->abort_reported = false;
    scr_quiet_functions--;
  };
  speak(outermost);
  for (ScriptFunction* callee : outermost->function_table) {
    // Saves walking the rest of the table once no function is quiet.
    if (scr_quiet_functions == 0) return;
    speak(callee);
  }
}

// One more turn of a loop: false, with every run in progress ended, past the limit.
static bool scr_turn_loop(ScriptFunction* function) {
  // The counter is shared by every loop and callee under one outermost run, and scr_run resets it
  // at depth 0. With a limit of 1000, turns 1 to 1000 pass and the next one ends the runs.
  if (++scr_loop_turns <= scr_loop_limit) return true;
  char why[64];
  snprintf(why, sizeof why, "a loop past %d turns", static_cast<int>(scr_loop_limit));
  scr_abort_runs(why, function);
  return false;
}

// snprintf(out, size, "%.*s", count, text) without the formatter: at most count characters, cut
// to size - 1, always terminated. The rules tick copies texts like this on every method call.
static void scr_copy_prefix(char* out, size_t size, const char* text, size_t count) {
  // strnlen reads no more than count bytes, so the text needn't be terminated within them. The
  // size must be at least 1, or size - 1 would wrap. For size 8, count 20 and "abcdefghij", the
  // length goes from 10 to 7 and the terminator lands at index 7.
  size_t length = strnlen(text, count);
  if (length > size - 1) length = size - 1;
  memcpy(out, text, length);
  out[length] = 0;
}

// ---- argument binding ---------------------------------------------------------------------------

static void scr_clear_parameter_range(ScriptFunction* callee, int count) {
  // The empty text is one buffer shared by the parameters, so its first byte is set again in case
  // something was written there.
  scr_empty_text[0] = 0;
  for (int i = 0; i < count; ++i) {
    ScriptVariable& param = callee->params[i];
    param.int_value = 0;
    param.float_value = 0.0f;
    param.string_value = scr_empty_text;
    // A size of 0 marks a text without writable room, although the pointer isn't null.
    param.string_size = 0;
    // The blocks belong to the variable that was passed, so the references are dropped and nothing
    // is freed.
    if (param.kind == SCR_KIND_STRUCT) {
      param.int_array = nullptr;
      param.float_array = nullptr;
      param.element_count = 0;
    }
  }
}

void scr_clear_parameters(ScriptFunction* callee) {
  scr_clear_parameter_range(callee, SCR_MAX_PARAMS);
}

// What one argument gives its parameter, evaluated before any parameter changes, so that a call
// of a running function can pass its own parameters on.
struct ScriptArgument {
  int32_t int_value;
  float float_value;
  // Borrowed from the caller's variable, a literal or a local buffer. It has to live until
  // scr_assign_arguments has copied it.
  const char* text;
  // The struct variable whose block the parameter will share, or null if the argument wasn't a
  // usable struct.
  const ScriptVariable* block_owner;
};

static void scr_copy_work_string(ScriptVariable* param, const char* text) {
  char* work = scr_take_string_recycling();
  // The callee gets its own copy, so what it does to its parameter doesn't reach the caller's
  // text. A null text is copied as an empty one, and a longer one is cut to the buffer.
  scr_copy_prefix(work, SCR_WORK_STRING_SIZE, text ? text : "", SCR_WORK_STRING_SIZE);
  param->string_value = work;
  // This is the room in the buffer, not the length of the text.
  param->string_size = SCR_WORK_STRING_SIZE;
}

// Only the declared parameters are cleared: nothing writes the records past them once the link
// has cleared them, and a call binds many times a tick.
static void scr_assign_arguments(ScriptFunction* callee, const ScriptArgument* arguments,
                                 int count) {
  // Parameters beyond the arguments given keep what this sets: zero, the empty text and no struct
  // block.
  scr_clear_parameter_range(callee, callee->param_count);
  for (int i = 0; i < count; ++i) {
    ScriptVariable& param = callee->params[i];
    const ScriptArgument& argument = arguments[i];
    switch (param.kind) {
      case SCR_KIND_INT: param.int_value = argument.int_value; break;
      case SCR_KIND_FLOAT: param.float_value = argument.float_value; break;
      case SCR_KIND_STRING: scr_copy_work_string(&param, argument.text); break;
      case SCR_KIND_STRUCT:
        // A struct is passed by reference. Both array pointers lead to the owner's block, so a
        // member changed by the callee changes the caller's variable. Without an owner the
        // parameter keeps its null block.
        if (const ScriptVariable* owner = argument.block_owner) {
          param.struct_type = owner->struct_type;
          param.int_array = reinterpret_cast<int32_t*>(owner->float_array);
          param.float_array = owner->float_array;
          param.element_count = owner->element_count;
        }
        break;
      default: break;
    }
  }
}

static const ScriptVariable* scr_struct_argument(ScriptFunction* caller, const char* code) {
  // An operand needs two bytes, its letter and its index. Anything shorter can't name a variable.
  if (!code || !code[0] || !code[1]) return nullptr;
  const ScriptVariable* v = scr_operand_variable(caller, code[0], scr_index_of(code[1]));
  return v && v->kind == SCR_KIND_STRUCT && v->float_array ? v : nullptr;
}

static const char* scr_string_argument(ScriptFunction* caller, const char* code) {
  // Only globals and locals are looked up. Everything else, including a variable without a text,
  // reads as "", so the result is never null.
  if (!code || (code[0] != SCR_OP_GLOBAL && code[0] != SCR_OP_LOCAL) || !code[1]) return "";
  const ScriptVariable* v = scr_operand_variable(caller, code[0], scr_index_of(code[1]));
  return v && v->string_value ? v->string_value : "";
}

void scr_bind_arguments(ScriptExprNode* list, ScriptFunction* callee, ScriptFunction* caller) {
  // Only the entries bound are read, so only those are cleared (calls run many times a tick).
  ScriptArgument arguments[SCR_MAX_PARAMS];
  int count = 0;
  // Arguments beyond the declared parameters aren't evaluated at all: with two parameters and
  // three arguments, a call inside the third doesn't run.
  for (ScriptExprNode* node = list; node && count < callee->param_count;
       node = node->sub, ++count) {
    ScriptArgument& argument = arguments[count];
    // The array starts uninitialised, so each entry is cleared before the one field that fits the
    // parameter's kind is filled.
    argument = {};
    switch (callee->params[count].kind) {
      case SCR_KIND_INT: argument.int_value = scr_eval_tree_int(caller, node->right); break;
      case SCR_KIND_FLOAT: argument.float_value = scr_eval_tree_float(caller, node->right); break;
      case SCR_KIND_STRING:
        // A negative index means that the node's text is the value itself. Otherwise the text is
        // an operand code to look up.
        argument.text = node->index < 0 ? node->text : scr_string_argument(caller, node->text);
        break;
      case SCR_KIND_STRUCT: argument.block_owner = scr_struct_argument(caller, node->text); break;
      default: break;
    }
  }
  // Binding waits until the whole list is evaluated, as the callee may be the caller itself or may
  // be run by one of the arguments.
  scr_assign_arguments(callee, arguments, count);
}

void scr_bind_arguments_from_text(ScriptFunction* caller, const char* text,
                                  ScriptFunction* callee) {
  ScriptArgument arguments[SCR_MAX_PARAMS] = {};
  // One buffer per string argument, so that each text stays intact while later arguments are
  // evaluated, until the final copy into the parameters.
  char texts[SCR_MAX_PARAMS][SCR_WORK_STRING_SIZE];
  char rest[SCR_EDIT_SIZE];
  // A working copy, because the pieces are cut by writing a terminator over each comma. Text past
  // SCR_EDIT_SIZE - 1 characters is dropped.
  snprintf(rest, sizeof rest, "%s", text ? text : "");
  int count = 0;
  // An empty piece at the end isn't an argument: "1," binds one value, since the piece after the
  // comma starts at the terminator.
  for (char* piece = rest; *piece && count < callee->param_count; ++count) {
    int comma = scr_find_argument_comma(piece);
    if (comma >= 0) piece[comma] = 0;
    int length = static_cast<int>(strlen(piece));
    ScriptArgument& argument = arguments[count];
    switch (callee->params[count].kind) {
      case SCR_KIND_INT: argument.int_value = scr_eval_int(caller, piece, 0, length); break;
      case SCR_KIND_FLOAT: argument.float_value = scr_eval_float(caller, piece, 0, length); break;
      case SCR_KIND_STRING: {
        // A quote anywhere in the piece makes it a literal. Without one it is taken as a
        // variable's operand code.
        const char* literal = strchr(piece, '"') ? scr_string_literal_text(piece) : nullptr;
        snprintf(texts[count], sizeof texts[count], "%s",
                 literal ? literal : scr_string_argument(caller, piece));
        argument.text = texts[count];
        break;
      }
      case SCR_KIND_STRUCT: argument.block_owner = scr_struct_argument(caller, piece); break;
      default: break;
    }
    if (comma < 0) {
      // The break skips the loop's own increment, so the last argument is counted here.
      count++;
      break;
    }
    piece += comma + 1;
  }
  scr_assign_arguments(callee, arguments, count);
}

int scr_parse_float_list(float* values, const char* text, ScriptFunction* function) {
  // An empty list yields no values and leaves the array as it was, which is why callers zero it
  // first.
  if (!text || !*text) return 0;
  char rest[SCR_EDIT_SIZE];
  scr_copy_prefix(rest, sizeof rest, text, sizeof rest);
  int count = 0;
  // The array needs room for SCR_MAX_LIST_VALUES entries, and values past that are ignored.
  // "1,2,3" stores three values and returns 3. Unlike in scr_bind_arguments_from_text, an empty
  // piece after a last comma is still evaluated.
  for (char* piece = rest; count < SCR_MAX_LIST_VALUES;) {
    int comma = scr_find_argument_comma(piece);
    if (comma >= 0) piece[comma] = 0;
    const int length = comma >= 0 ? comma : static_cast<int>(strlen(piece));
    values[count++] = scr_eval_float(function, piece, 0, length);
    if (comma < 0) break;
    piece += comma + 1;
  }
  return count;
}

// ---- memory built-ins ---------------------------------------------------------------------------

static ScriptVariable* scr_text_variable(ScriptFunction* f, const char* code) {
  // Parameters are refused along with other operands, so the built-ins can't write to or free a
  // text that a parameter merely borrows.
  if ((code[0] != SCR_OP_GLOBAL && code[0] != SCR_OP_LOCAL) || !code[1]) return nullptr;
  ScriptVariable* v = scr_operand_variable(f, code[0], scr_index_of(code[1]));
  return v && v->kind == SCR_KIND_STRING ? v : nullptr;
}

void scr_call_memory_builtin(ScriptFunction* f, int code, const char* text) {
  char list[SCR_EDIT_SIZE];
  // The list may come with its opening parenthesis, which is skipped. The copy is needed because
  // the cuts are made in place.
  snprintf(list, sizeof list, "%s", text && text[0] == '(' ? text + 1 : text ? text : "");
  scr_cut_at(list, ')');
  // Zeroed, so an argument that wasn't given reads as an empty string.
  char arguments[SCR_MAX_LIST_VALUES][SCR_TEXT_SIZE] = {};
  int count = 0;
  for (char* piece = list; count < SCR_MAX_LIST_VALUES;) {
    int comma = scr_find_argument_comma(piece);
    if (comma >= 0) piece[comma] = 0;
    snprintf(arguments[count++], SCR_TEXT_SIZE, "%.255s", piece);
    if (comma < 0) break;
    piece += comma + 1;
  }
  ScriptVariable* target = scr_text_variable(f, arguments[0]);
  if (!target) return;
  // Evaluates an argument only when a branch asks for it.
  auto number = [&](int i) {
    return scr_eval_int(f, arguments[i], 0, static_cast<int>(strlen(arguments[i])));
  };
  // Code 0 fills the target: argument 1 is the byte value and argument 2 the number of bytes.
  if (code == 0 && target->string_value && count >= 3) {
    int32_t bytes = number(2);
    if (bytes > target->string_size) bytes = target->string_size;  // never past the block
    // Only the low eight bits of the value count, so 300 fills with 44. A negative size must not
    // reach memset, where the cast would make it huge.
    if (bytes > 0) memset(target->string_value, number(1) & 0xFF, static_cast<size_t>(bytes));
  } else if (code == 1 && count >= 3) {
    ScriptVariable* source = scr_text_variable(f, arguments[1]);
    if (!source || !target->string_value || !source->string_value) return;
    int32_t bytes = number(2);
    // Both blocks limit the copy: 100 bytes asked, with 64 in the target and 16 in the source,
    // become 64 and then 16. memmove allows source and target to be the same variable.
    if (bytes > target->string_size) bytes = target->string_size;
    if (bytes > source->string_size) bytes = source->string_size;
    if (bytes > 0) memmove(target->string_value, source->string_value, static_cast<size_t>(bytes));
  } else if (code == 2) {
    free(target->string_value);
    // With a null pointer and size 0, later fills and copies on this variable do nothing until it
    // gets a new block.
    target->string_value = nullptr;
    target->string_size = 0;
  }
}

// ---- methods ------------------------------------------------------------------------------------

static void scr_rotation(const float* angles, float* m) {
  float a = angles[0], b = angles[1], c = angles[2];
  float ca = cosf(a), sa = sinf(a), cb = cosf(b), sb = sinf(b), cc = cosf(c), sc = sinf(c);
  // Angles are in radians, and the matrix is laid out row by row. Three zero angles give the
  // identity. With only the third at a quarter turn, the first row becomes 0, -1, 0, 0 and the
  // second 1, 0, 0, 0.
  const float rows[16] = {cc * cb,
                          -cb * sc,
                          sb,
                          0,
                          sc * ca + cc * sb * sa,
                          cc * ca - sc * sb * sa,
                          -sa * cb,
                          0,
                          sc * sa - cc * sb * ca,
                          cc * sa + sc * sb * ca,
                          cb * ca,
                          0,
                          0,
                          0,
                          0,
                          1};
  memcpy(m, rows, sizeof rows);
}

// "M" or "N", the method byte, ':', the object operand, then the parenthesised list: where the
// object ends and the list's text. False where the text has no list.
static bool scr_method_list(const char* text, bool float_run, int* object_end, char* list) {
  const bool matrix = text[0] == SCR_OP_MATRIX_METHOD;
  if (text[2] != ':' || !text[3] || !text[4]) return false;
  *object_end = 5;  // letter and index byte, then an optional subscript group
  int length = static_cast<int>(strlen(text));
  // A subscript is a parenthesised group after a second colon. The object then ends just behind
  // its closing parenthesis, so the search below doesn't mistake the subscript for the list.
  if (text[*object_end] == ':' && text[*object_end + 1] == '(')
    *object_end = scr_matching_paren(text, *object_end + 1, length) + 1;
  int open = scr_find_in_range('(', text, *object_end, length - *object_end);
  if (open < 0) return false;
  // The two entry points end the list differently. For a matrix in an integer run, "(a(1),2)"
  // gives "a(1),2"; otherwise the first closing parenthesis ends it, giving "a(1". scr_plan_method
  // refuses a plan where the two results differ.
  int close = matrix && !float_run ? scr_matching_paren(text, open, length)
                                   : scr_find_in_range(')', text, open, length - open);
  // A list that isn't closed runs to the end of the text.
  if (close < 0) close = length;
  // A negative precision would print the whole text.
  int count_copied = close - open - 1;
  scr_copy_prefix(list, SCR_EDIT_SIZE, text + open + 1,
                  count_copied < 0 ? SCR_EDIT_SIZE : static_cast<size_t>(count_copied));
  return true;
}

// The members a method sets from its values, and how many: false for no such method.
static bool scr_method_members(bool matrix, int method, const float* values, float* members,
                               int* count) {
  *count = matrix ? 16 : 3;
  // The caller passes members already zeroed, and only those that differ from zero are set here.
  // Values missing from the list are zero as well, so scaling by the single value 2 gives a
  // diagonal of 2, 0, 0, 1.
  if (matrix) {
    switch (method) {
      case 0: members[0] = members[5] = members[10] = members[15] = 1; return true;
      case 1: scr_rotation(values, members); return true;
      case 2:
        members[0] = members[5] = members[10] = members[15] = 1;
        // The offsets go into the fourth row, a41 to a43 in the matrix type.
        members[12] = values[0], members[13] = values[1], members[14] = values[2];
        return true;
      case 3:
        members[0] = values[0], members[5] = values[1], members[10] = values[2], members[15] = 1;
        return true;
      default: return false;
    }
  }
  // Method 0 of a vector needs no code: the zeroed members are already its result. Any other
  // method returns false, and nothing is stored.
  if (method == 1) memcpy(members, values, 3 * sizeof(float));
  return method == 0 || method == 1;
}

// The member's operand: the object, '~', then the member byte, which alone changes.
static int scr_member_target(const char* text, int object_end, char* target) {
  // Skips the method letter, its index byte and the colon. For an object_end of 5, two bytes are
  // copied, '~' goes to index 2, the member byte belongs at 3 and the terminator is at 4. The
  // reduced size leaves room for these last bytes.
  scr_copy_prefix(target, SCR_EDIT_SIZE - 2, text + 3, static_cast<size_t>(object_end - 3));
  size_t member_at = strlen(target) + 1;
  target[member_at - 1] = '~';
  target[member_at + 1] = 0;
  return static_cast<int>(member_at);
}

static void scr_run_method(ScriptFunction* f, const char* text, bool float_run) {
  bool matrix = text[0] == SCR_OP_MATRIX_METHOD;
  int method = text[1] ? scr_index_of(text[1]) : -1;
  int object_end = 0;
  char list[SCR_EDIT_SIZE];
  if (!scr_method_list(text, float_run, &object_end, list)) return;
  float values[SCR_MAX_LIST_VALUES] = {};
  // The number of values isn't checked, because the zeroed array supplies those that weren't
  // given.
  scr_parse_float_list(values, list, f);
  float members[16] = {};
  int count = 0;
  if (!scr_method_members(matrix, method, values, members, &count)) return;
  char target[SCR_EDIT_SIZE];
  int member_at = scr_member_target(text, object_end, target);
  // Storing starts after all values are evaluated, so a list may read members of the very object
  // that the method changes.
  for (int k = 0; k < count; ++k) {
    // Member bytes count up from 128, so the fifteenth member, k = 14, is written as 142.
    target[member_at] = static_cast<char>(128 + k);
    scr_store_float_text(target, member_at + 1, f, members[k]);
  }
}

// A method called on a global or local vector or matrix without a subscript, with its list the
// same for both entry points, is run from a plan made once its statement is compiled: its list
// split into its values, each a leaf read in place or else a text evaluated as the list's piece
// is, and the members' cells, which stay where they are while the program lives.
struct ScriptMethodPlan {
  bool matrix;
  int method;
  // How many entries of leaves and pieces are filled. Both arrays use the same index.
  int value_count;
  // Null where the value can't be read in place; the piece at the same index is then evaluated as
  // text.
  ScriptExprNode* leaves[SCR_MAX_LIST_VALUES];
  // Copies owned by the plan and released by scr_free_method_plan.
  char* pieces[SCR_MAX_LIST_VALUES];
  // All sixteen are resolved, though a run on a vector uses just the first three.
  ScriptCell cells[16];
};

// A number or a plain operand whose bound tree reads its word as the text evaluator would.
static ScriptExprNode* scr_value_leaf(ScriptFunction* f, const char* piece, int length) {
  // The length test comes first because strchr also finds the terminator of its string, so a zero
  // byte would pass as allowed. A signed number such as "-1" is refused here and stays text.
  if (length <= 0 || !strchr("0123456789.CGPTV", piece[0])) return nullptr;
  // An operator, parenthesis or colon means more than a plain operand, as in "12+3", and the piece
  // is left to the text evaluator.
  for (int i = 0; i < length; ++i)
    if (strchr("+-*/%^|()~:", piece[i])) return nullptr;
  ScriptExprNode* leaf = scr_build_expression_tree(f, piece, 0, length);
  scr_bind_tree(f, leaf);
  // Only after binding is it known how the leaf reads its value. Kinds not listed are freed, and
  // null sends the caller back to the text.
  switch (leaf->access) {
    case SCR_ACCESS_INT_VARIABLE:
    case SCR_ACCESS_FLOAT_VARIABLE:
    case SCR_ACCESS_INT_CONSTANT:
    case SCR_ACCESS_FLOAT_CONSTANT:
    case SCR_ACCESS_CONTEXT_INT:
    case SCR_ACCESS_CONTEXT_FLOAT: return leaf;
    default: scr_free_node(leaf); return nullptr;
  }
}

void scr_free_method_plan(ScriptStatement& s) {
  if (ScriptMethodPlan* plan = s.method_plan) {
    for (int i = 0; i < plan->value_count; ++i) {
      scr_free_node(plan->leaves[i]);
      free(plan->pieces[i]);
    }
    free(plan);
  }
  // A statement without a plan still works, since scr_run_action then runs the method from its
  // text.
  s.method_plan = nullptr;
}

void scr_plan_method(ScriptFunction* f, ScriptStatement& s) {
  // The old plan goes first, so each early return below leaves the statement without one and never
  // with one made for other text.
  scr_free_method_plan(s);
  const char* text = s.text2;
  if (s.kind != TYPE_ACTION || !text) return;
  if (text[0] != SCR_OP_MATRIX_METHOD && text[0] != SCR_OP_VECTOR_METHOD) return;
  int object_end = 0, float_object_end = 0;
  char list[SCR_EDIT_SIZE], float_list[SCR_EDIT_SIZE];
  // One plan serves both entry points, so it is made only if both would cut the same list.
  if (!scr_method_list(text, false, &object_end, list) ||
      !scr_method_list(text, true, &float_object_end, float_list) || strcmp(list, float_list) != 0)
    return;
  // An end of 5 means no subscript, whose value could change between runs. Parameters are refused
  // because their block changes with each call, while the plan keeps fixed cells.
  if (object_end != 5 || (text[3] != SCR_OP_GLOBAL && text[3] != SCR_OP_LOCAL)) return;
  auto* plan = static_cast<ScriptMethodPlan*>(calloc(1, sizeof(ScriptMethodPlan)));
  plan->matrix = text[0] == SCR_OP_MATRIX_METHOD;
  plan->method = text[1] ? scr_index_of(text[1]) : -1;
  // The pieces as scr_parse_float_list cuts them.
  char rest[SCR_EDIT_SIZE];
  scr_copy_prefix(rest, sizeof rest, list, sizeof rest);
  // The test on the list makes an empty one yield no values, as in scr_parse_float_list.
  for (char* piece = rest; *list && plan->value_count < SCR_MAX_LIST_VALUES;) {
    int comma = scr_find_argument_comma(piece);
    if (comma >= 0) piece[comma] = 0;
    const int length = comma >= 0 ? comma : static_cast<int>(strlen(piece));
    plan->leaves[plan->value_count] = scr_value_leaf(f, piece, length);
    // The piece is kept even where a leaf was made. The count goes up here, once both arrays have
    // their entry.
    plan->pieces[plan->value_count++] = strdup(piece);
    if (comma < 0) break;
    piece += comma + 1;
  }
  char target[SCR_EDIT_SIZE];
  int member_at = scr_member_target(text, object_end, target);
  for (int k = 0; k < 16; ++k) {
    target[member_at] = static_cast<char>(128 + k);
    ScriptOperandRef ref;
    // The member's operand is resolved once per plan, which spares each run the parsing that
    // scr_run_method repeats.
    scr_parse_operand_ref(target, 0, member_at + 1, &ref);
    plan->cells[k] = scr_operand_cell(f, target, ref, false);
  }
  s.method_plan = plan;
}

static void scr_run_method_plan(ScriptFunction* f, const ScriptMethodPlan& plan) {
  float values[SCR_MAX_LIST_VALUES] = {};
  for (int i = 0; i < plan.value_count; ++i) {
    const char* piece = plan.pieces[i];
    // A leaf is read in place, and a null one falls back to evaluating its piece.
    values[i] = plan.leaves[i] ? scr_eval_tree_float(f, plan.leaves[i])
                               : scr_eval_float(f, piece, 0, static_cast<int>(strlen(piece)));
  }
  float members[16] = {};
  int count = 0;
  if (!scr_method_members(plan.matrix, plan.method, values, members, &count)) return;
  // As in scr_run_method, the stores follow the last evaluation, so the list sees the object's old
  // members.
  for (int k = 0; k < count; ++k) scr_cell_store_float(plan.cells[k], members[k]);
}

// ---- the statement runner -----------------------------------------------------------------------

struct ScriptRunState {
  int index;
  bool stop;
  int32_t result;
  // Holds the statement indexes of the for loops in progress, the innermost on top.
  int for_stack[SCR_FOR_STACK_SIZE];
  int for_depth;
  int while_stack[SCR_WHILE_STACK_SIZE];
  int while_depth;
  // The for depth plus 1 at which the current case was entered, or 0 outside a switch. A break
  // compares it with the depth to tell whether the switch or a loop is the nearer one.
  int switch_mark;
};

static void scr_reset_locals(ScriptFunction* f) {
  // Numbers go back to their initial values, and arrays get their initial data again. Texts,
  // structs and arrays without initial data keep what the last run left in them.
  for (int i = 0; i < f->local_count; ++i) {
    ScriptVariable& local = f->locals[i];
    if (local.kind == SCR_KIND_INT) local.int_value = local.initial_int;
    if (local.kind == SCR_KIND_FLOAT) local.float_value = local.initial_float;
    size_t bytes = static_cast<size_t>(local.initial_size);
    // Elements take four bytes, so the copy is held to the array's room: 40 bytes of data for 4
    // elements are cut to 16.
    if (bytes > static_cast<size_t>(local.element_count) * 4)
      bytes = static_cast<size_t>(local.element_count) * 4;
    if (!local.initial_data || !bytes) continue;
    if (local.kind == SCR_KIND_INT_ARRAY && local.int_array)
      memcpy(local.int_array, local.initial_data, bytes);
    if (local.kind == SCR_KIND_FLOAT_ARRAY && local.float_array)
      memcpy(local.float_array, local.initial_data, bytes);
  }
}

static int scr_scan_forward(const ScriptFunction* f, int from, int kind) {
  // Finds the nearest statement of the kind, whatever lies between, or returns -1.
  for (int j = from; j < f->statement_count; ++j)
    if (f->statements[j].kind == kind) return j;
  return -1;
}

static void scr_run_operation(ScriptFunction* f, ScriptStatement& s) {
  const uint8_t op = s.operation;
  if (op == SCR_ASSIGN) {
    // tree3 is the target and tree1 the value. scr_run handles this case itself before coming
    // here, so a change to one must be made to both.
    if (s.tree1) {
      scr_assign_tree_float(f, s.tree3, scr_eval_tree_float(f, s.tree1));
    } else if (s.vector_value) {
      ScriptValue value;
      scr_eval_value(f, &value, s.text3, 0, s.text3 ? static_cast<int>(strlen(s.text3)) : 0);
      scr_store_value(s.text1, f, value);
    } else {
      int32_t size = 0;
      char* block =
          scr_eval_malloc(s.text3, f, s.text3 ? static_cast<int>(strlen(s.text3)) : 0, &size);
      // An assignment with neither a tree nor a vector value is an allocation. If it yields no
      // block, the variable keeps what it had.
      if (block) scr_store_pointer(s.text1, block, size, f);
    }
  } else if (op == SCR_ADD_ASSIGN) {
    scr_add_tree_float(f, s.tree3, scr_eval_tree_float(f, s.tree1));
  } else if (op == SCR_SUBTRACT_ASSIGN) {
    scr_add_tree_float(f, s.tree3, -scr_eval_tree_float(f, s.tree1));
  } else if (op == SCR_INCREMENT) {
    scr_add_tree_float(f, s.tree3, 1.0f);
  } else if (op == SCR_DECREMENT) {
    scr_add_tree_float(f, s.tree3, -1.0f);
  }
}

static void scr_run_action(ScriptFunction* f, ScriptStatement& s, bool float_run) {
  const char* text = s.text2;
  if (!text) return;
  if (text[0] == SCR_OP_CALL && text[1] && text[2]) {
    ScriptFunction* callee = scr_called_function(f, text[1], text[2]);
    // A call whose function can't be found does nothing, and the run goes on.
    if (!callee) return;
    // Without arguments the parameters are cleared, so the callee can't see values from an earlier
    // call.
    if (s.tree1 && s.tree1->sub)
      scr_bind_arguments(s.tree1->sub, callee, f);
    else
      scr_clear_parameters(callee);
    // The callee works on the same host record as its caller. Its result is dropped, as a call
    // made as an action has no use for it.
    scr_run_function(callee, f->host_record);
  } else if (text[0] == SCR_OP_MEMORY && text[1]) {
    // The digit after the letter selects the built-in, so '1' becomes code 1, and the list starts
    // behind it.
    scr_call_memory_builtin(f, text[1] - '0', text + 2);
  } else if (text[0] == SCR_OP_MATRIX_METHOD || text[0] == SCR_OP_VECTOR_METHOD) {
    if (s.method_plan)
      scr_run_method_plan(f, *s.method_plan);
    else
      scr_run_method(f, text, float_run);
  }
}

static bool scr_push(int* stack, int* depth, int capacity, int value, ScriptFunction* f) {
  // A full stack ends every run. Callers needn't act on false beyond not jumping back, because
  // scr_run tests the abort flag before the next statement.
  if (*depth >= capacity) {
    scr_abort_runs("loops nested too deep", f);
    return false;
  }
  stack[(*depth)++] = value;
  return true;
}

static void scr_run_statement(ScriptFunction* f, ScriptRunState& run, bool float_run) {
  ScriptStatement& s = f->statements[run.index];
  // Falling through to the next statement is the default, and the cases below change it only where
  // control jumps.
  int next = run.index + 1;
  switch (s.kind) {
    case TYPE_OPERATION: scr_run_operation(f, s); break;
    case TYPE_CONDITION:
      if (!scr_eval_tree_condition(f, s.tree1)) next = s.jump;
      break;
    case TYPE_RETOUR:
      run.result = scr_eval_int(f, s.text3, 0, s.text3 ? static_cast<int>(strlen(s.text3)) : 0);
      run.stop = true;
      break;
    case TYPE_ACTION: scr_run_action(f, s, float_run); break;
    case TYPE_FOR:
      scr_assign_tree_int(f, s.tree1, scr_eval_tree_int(f, s.tree2));
      // The condition is tested before the first turn, so the body may not run at all. Only a loop
      // that is entered goes on the stack.
      if (!scr_eval_tree_condition(f, s.tree3))
        next = s.jump;
      else
        scr_push(run.for_stack, &run.for_depth, SCR_FOR_STACK_SIZE, run.index, f);
      break;
    case TYPE_NEXT: {
      // A next without a loop in progress is passed over.
      if (run.for_depth == 0) break;
      // The loop is taken off and put back only if it goes on, so a finished loop leaves the stack
      // as it was before. The condition stands first below, so the final, failing test isn't
      // counted as a turn.
      int top = run.for_stack[--run.for_depth];
      ScriptStatement& loop = f->statements[top];
      scr_add_tree_float(f, loop.tree1, static_cast<float>(loop.for_step));
      if (scr_eval_tree_condition(f, loop.tree3) && scr_turn_loop(f) &&
          scr_push(run.for_stack, &run.for_depth, SCR_FOR_STACK_SIZE, top, f))
        next = top + 1;
      break;
    }
    case TYPE_SWITCH: {
      int32_t value = scr_eval_tree_int(f, s.tree1);
      // Used when neither a matching case nor an end of the switch follows: the run then ends.
      next = f->statement_count;
      for (int j = run.index + 1; j < f->statement_count; ++j) {
        const ScriptStatement& candidate = f->statements[j];
        if (candidate.kind == TYPE_ENDSWITCH) {
          next = j + 1;
          break;
        }
        // Cases are evaluated in order and the first match wins, so later ones aren't evaluated.
        // If none matches, control goes behind the end of the switch.
        if (candidate.kind == TYPE_CASE && scr_eval_tree_int(f, candidate.tree1) == value) {
          next = j + 1;
          // With one for loop around the switch the mark is 2. A break at depth 1 leaves the
          // switch, as 2 > 1, while inside a further loop the depth is 2 and the break leaves that
          // loop.
          run.switch_mark = run.for_depth + 1;
          break;
        }
      }
      break;
    }
    case TYPE_BREAK:
      if (run.switch_mark > run.for_depth) {
        int end = scr_scan_forward(f, run.index + 1, TYPE_ENDSWITCH);
        run.switch_mark = 0;
        next = end < 0 ? f->statement_count : end + 1;
      } else if (run.for_depth > 0) {
        int end = scr_scan_forward(f, run.index + 1, TYPE_NEXT);
        // Jumping past the next skips its pop, so the loop is taken off the stack here.
        run.for_depth--;
        next = end < 0 ? f->statement_count : end + 1;
      }
      break;
    // Reached when a case runs to its end without a break. Clearing the mark lets a later break
    // refer to a loop again.
    case TYPE_ENDSWITCH: run.switch_mark = 0; break;
    case TYPE_ELSE: next = s.jump; break;
    case TYPE_WHILE:
      if (!scr_eval_tree_condition(f, s.tree1))
        next = s.jump;
      else
        scr_push(run.while_stack, &run.while_depth, SCR_WHILE_STACK_SIZE, run.index, f);
      break;
    case TYPE_ENDWHILE: {
      if (run.while_depth == 0) break;
      // Handled like the for loop: popped, tested, counted, and pushed again only for another
      // turn.
      int top = run.while_stack[--run.while_depth];
      if (scr_eval_tree_condition(f, f->statements[top].tree1) && scr_turn_loop(f) &&
          scr_push(run.while_stack, &run.while_depth, SCR_WHILE_STACK_SIZE, top, f))
        next = top + 1;
      break;
    }
    default: break;
  }
  run.index = next;
}

// Every exit of scr_run from a non-null function passes here, so no parameter is left pointing at
// a text or block that may be gone by the next call. The references are dropped, not freed.
static void scr_release_parameters(ScriptFunction* f) {
  for (int i = 0; i < f->param_count; ++i) {
    ScriptVariable& param = f->params[i];
    param.string_value = nullptr;
    param.string_size = 0;
    param.int_array = nullptr;
    param.float_array = nullptr;
    param.element_count = 0;
  }
}

// A numeric parameter's blocks stay null (only a struct parameter's are bound), and its text is
// the empty one during the call and none after it, as scr_assign_arguments and
// scr_release_parameters leave them.
int32_t scr_call_native(const ScriptExprNode* call, ScriptFunction* caller, float* float_result) {
  ScriptFunction* callee = call->callee;
  ScriptVariable* params = callee->params;
  const int count = callee->param_count;
  int given = 0;
  if (call->arguments_call_nothing) {
    // Nothing the arguments read can be a parameter of a built-in: they go straight in.
    for (const ScriptExprNode* node = call->sub; node && given < count; node = node->sub, ++given) {
      ScriptVariable& param = params[given];
      // Any kind other than int is treated as a float. The unused field is zeroed so that nothing
      // of the last call remains.
      if (param.kind == SCR_KIND_INT) {
        param.int_value = scr_eval_tree_int(caller, node->right);
        param.float_value = 0.0f;
      } else {
        param.int_value = 0;
        param.float_value = scr_eval_tree_float(caller, node->right);
      }
    }
  } else {
    // All are evaluated before any is bound: an argument may call this built-in too.
    int32_t ints[SCR_MAX_PARAMS];
    float floats[SCR_MAX_PARAMS];
    for (const ScriptExprNode* node = call->sub; node && given < count; node = node->sub, ++given) {
      if (params[given].kind == SCR_KIND_INT) {
        ints[given] = scr_eval_tree_int(caller, node->right);
        floats[given] = 0.0f;
      } else {
        ints[given] = 0;
        floats[given] = scr_eval_tree_float(caller, node->right);
      }
    }
    // Only the first given entries of the two arrays were filled, so only those are copied.
    for (int i = 0; i < given; ++i) {
      params[i].int_value = ints[i];
      params[i].float_value = floats[i];
    }
  }
  // Arguments left out count as zero.
  for (int i = given; i < count; ++i) {
    params[i].int_value = 0;
    params[i].float_value = 0.0f;
  }
  scr_empty_text[0] = 0;
  for (int i = 0; i < count; ++i) {
    params[i].string_value = scr_empty_text;
    params[i].string_size = 0;
  }
  int32_t result = 0;
  if (callee->native_kind == 1 && callee->int_callback) {
    result = callee->int_callback(params);
    if (float_result) *float_result = static_cast<float>(result);
  } else if (callee->native_kind == 2 && callee->float_callback) {
    const float value = callee->float_callback(params);
    // The integer result is converted from the float one, while float_result gets the value
    // unconverted. Where no callback is set, float_result isn't written and 0 is returned.
    result = plat_float_to_int(value);
    if (float_result) *float_result = value;
  }
  for (int i = 0; i < count; ++i) {
    params[i].string_value = nullptr;
    params[i].string_size = 0;
  }
  return result;
}

// Runs a function; float_run selects the float entry point's differences.
static int32_t scr_run(ScriptFunction* f, void* host_record, bool float_run, float* float_result) {
  if (!f) return 0;
  // A native function runs with the parameters its caller has bound. It doesn't count towards the
  // call depth and isn't stopped by an abort.
  if (f->native_kind != 0) {
    int32_t result = 0;
    if (f->native_kind == 1 && f->int_callback) {
      result = f->int_callback(f->params);
      if (float_result) *float_result = static_cast<float>(result);
    } else if (f->native_kind == 2 && f->float_callback) {
      float value = f->float_callback(f->params);
      result = plat_float_to_int(value);
      if (float_result) *float_result = value;
    }
    scr_release_parameters(f);
    return result;
  }
  if (!f->compiled || scr_runs_aborted || scr_call_depth >= SCR_MAX_CALL_DEPTH) {
    // Only a compiled function hitting the depth limit is a fault. One that isn't compiled just
    // gives 0.
    if (f->compiled && scr_call_depth >= SCR_MAX_CALL_DEPTH)
      scr_abort_runs("calls nested too deep", f);
    scr_release_parameters(f);
    return 0;
  }
  // Done for the outermost run alone, so nested calls share one allowance of loop turns.
  if (scr_call_depth == 0) scr_loop_turns = 0;
  scr_call_depth++;
  // The same record is kept under three types, so that its fields can be read as integers or
  // floats without a cast each time.
  f->host_record = host_record;
  f->host_ints = static_cast<int32_t*>(host_record);
  f->host_floats = static_cast<float*>(host_record);
  scr_reset_locals(f);
  // The loop stacks are read only below their depths: only the scalars need clearing, and the
  // function runs many times a tick.
  ScriptRunState run;
  run.index = 0;
  run.stop = false;
  run.result = 0;
  run.for_depth = run.while_depth = run.switch_mark = 0;
  // A run changes no statement: the list and its length are read once. Conditions, plain
  // assignments and the ends of conditional blocks, most of a tick's statements, are run here.
  const ScriptStatement* statements = f->statements;
  const int statement_count = f->statement_count;
  // Tested before each statement, so an abort raised in a callee or an expression also stops this
  // run and, in turn, its callers.
  while (!scr_runs_aborted) {
    const int index = run.index;
    // Running past the last statement, or a jump outside the list, ends the function normally.
    if (index < 0 || index >= statement_count) break;
    const ScriptStatement& s = statements[index];
    // These three cases repeat what scr_run_statement does for them, so both places must agree.
    if (s.kind == TYPE_CONDITION) {
      run.index = scr_eval_tree_condition(f, s.tree1) ? index + 1 : s.jump;
      continue;
    }
    if (s.kind == TYPE_OPERATION && s.operation == SCR_ASSIGN && s.tree1) {
      scr_assign_tree_float(f, s.tree3, scr_eval_tree_float(f, s.tree1));
      run.index = index + 1;
      continue;
    }
    if (s.kind == TYPE_FINCONDITION) {
      run.index = index + 1;
      continue;
    }
    scr_run_statement(f, run, float_run);
    if (run.stop) break;
  }
  scr_release_parameters(f);
  // Pairs with the increment above. Nothing returns in between, so the depth is right again even
  // after an abort.
  if (--scr_call_depth == 0) {
    // The abort flag must be read before it is cleared: quiet functions may speak again only if
    // the outermost run ended without a fault.
    if (!scr_runs_aborted && scr_quiet_functions > 0) scr_end_quiet(f);
    scr_runs_aborted = false;
  }
  if (float_result) *float_result = static_cast<float>(run.result);
  return run.result;
}

int32_t scr_run_function(ScriptFunction* function, void* host_record) {
  return scr_run(function, host_record, false, nullptr);
}

float scr_run_function_float(ScriptFunction* function, void* host_record) {
  // Starts at zero because scr_run returns without writing it for a null function, one that isn't
  // compiled or one refused after an abort.
  float result = 0.0f;
  scr_run(function, host_record, true, &result);
  return result;
}
