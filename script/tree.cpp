// Expression trees: builders, binder, evaluators and l-value writers (see tree.h).
//
// Sections: building; binding; places; evaluation; writing.
#include "script/internal/tree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/numeric.h"
#include "script/internal/compile.h"
#include "script/internal/eval.h"
#include "script/internal/run.h"
#include "script/internal/translate.h"

// Declared ahead of their definitions because scr_new_node installs the evaluators at creation,
// while the functions they point to come near the end. A node can therefore be evaluated as soon
// as it is built; binding swaps in faster evaluators that must give the same results.
static void scr_set_default_evaluators(ScriptExprNode* node);
static void scr_choose_evaluators(ScriptExprNode* node);

// ---- building -----------------------------------------------------------------------------------

ScriptExprNode* scr_new_node() {
  // The zero fill matters as much as the memory: null children, null int_ref and float_ref and an
  // index of 0 are what the builders, the binder and the evaluators take to mean "not there".
  ScriptExprNode* node = static_cast<ScriptExprNode*>(calloc(1, sizeof(ScriptExprNode)));
  node->kind = SCR_NODE_NONE;
  scr_set_default_evaluators(node);
  return node;
}

static ScriptExprNode* scr_build(ScriptFunction* f, const char* text, int start, int length) {
  return scr_build_expression_tree(f, text, start, length);
}

// Node kinds of variable operands: {int, float, int array, float array, string byte} and the
// first struct-member kind, for locals, parameters and globals.
struct ScriptOperandKinds {
  // The scalar, element and byte numbers are also tested as plain literals by the binder,
  // scr_letter_of_kind and scr_node_cell, so a change to a row has to be carried through all of
  // them.
  char letter;
  int32_t scalar_int, scalar_float, int_element, float_element, string_byte, struct_member;
};
static const ScriptOperandKinds scr_operand_kinds[] = {
    {SCR_OP_LOCAL, 6, 15, 20, 38, 25, 48},
    {SCR_OP_PARAM, 9, 18, 23, 41, 28, 52},
    {SCR_OP_GLOBAL, 7, 16, 21, 39, 26, 44},
};

// Gives null for the host and context letters, which have no row here; scr_build_operand deals
// with those two before it asks.
static const ScriptOperandKinds* scr_kinds_of(char letter) {
  for (const ScriptOperandKinds& kinds : scr_operand_kinds)
    if (kinds.letter == letter) return &kinds;
  return nullptr;
}

// Turns a member's type into a step from the first struct-member kind of its operand letter. A
// float member of a global gives 44 + 1 = 45, and a float array member of a local gives 48 + 3 =
// 51. A missing struct table, or a struct type or member number out of range, gives -1.
static int32_t scr_member_kind_offset(ScriptFunction* f, const ScriptVariable* v, int member) {
  if (!f->struct_types || v->struct_type < 0 || v->struct_type >= *f->struct_type_count) return -1;
  const ScriptStructType& type = f->struct_types[v->struct_type];
  if (member < 0 || member >= type.member_count) return -1;
  switch (type.member_kinds[member]) {
    case SCR_KIND_INT: return 0;
    case SCR_KIND_FLOAT: return 1;
    case SCR_KIND_INT_ARRAY: return 2;
    default: return 3;
  }
}

// Chooses the node kind from the variable's declared type as well as from how the text uses it. A
// struct is settled by its member alone, whether or not it is subscripted. An array named without
// a subscript has no kind of its own and gives SCR_NODE_NONE.
static int32_t scr_variable_node_kind(ScriptFunction* f, const ScriptOperandKinds& kinds,
                                      const ScriptVariable* v, bool subscripted, bool forced,
                                      int member) {
  if (!v) return SCR_NODE_NONE;
  if (v->kind == SCR_KIND_STRUCT) {
    int32_t offset = scr_member_kind_offset(f, v, member);
    return offset < 0 ? SCR_NODE_NONE : kinds.struct_member + offset;
  }
  if (subscripted) {
    if (v->kind == SCR_KIND_INT_ARRAY) return kinds.int_element;
    if (v->kind == SCR_KIND_FLOAT_ARRAY) return kinds.float_element;
    // The array types are tested first, so forced matters just for the types left over: a forced
    // int or float variable becomes a string byte node, where an ordinary subscript on it gives
    // SCR_NODE_NONE.
    if (v->kind == SCR_KIND_STRING || forced) return kinds.string_byte;
    return SCR_NODE_NONE;
  }
  if (v->kind == SCR_KIND_INT) return kinds.scalar_int;
  if (v->kind == SCR_KIND_FLOAT) return kinds.scalar_float;
  return SCR_NODE_NONE;
}

// Fills a node from a variable reference. The subscripts are built as full expression trees of
// their own, before the kind is known, and they stay attached even when the operand turns out to
// be unknown and the kind is left as scr_new_node set it.
static void scr_build_operand(ScriptFunction* f, ScriptExprNode* node, const char* text, int start,
                              int length, bool forced) {
  ScriptOperandRef ref;
  scr_parse_operand_ref(text, start, length, &ref);
  node->index = ref.index;
  if (ref.has_subscript) node->sub = scr_build(f, text, ref.subscript_start, ref.subscript_length);
  if (ref.has_member) node->member = ref.member;
  if (ref.has_member_subscript)
    node->member_sub = scr_build(f, text, ref.member_subscript_start, ref.member_subscript_length);
  // A forced operand counts as subscripted even if the text holds no subscript; its sub then stays
  // null, which the readers take as element 0.
  bool subscripted = ref.has_subscript || forced;
  if (ref.letter == SCR_OP_HOST) {
    const ScriptHostEntry* row =
        ref.index >= 0 && ref.index < f->host_variable_count ? &f->host_table[ref.index] : nullptr;
    if (!row) return;
    // With a subscript every host row that is not an int array is taken as a float array (40), and
    // without one every row that is not an int is taken as a float (17).
    if (subscripted)
      node->kind = row->kind == SCR_HOST_INT_ARRAY ? 22 : 40;
    else
      node->kind = row->kind == SCR_HOST_INT ? 8 : 17;
  } else if (ref.letter == SCR_OP_CONTEXT) {
    if (forced || ref.index < 0 || ref.index >= f->context_field_count) return;
    node->kind = f->context_fields[ref.index].kind == SCR_KIND_INT ? 10 : 19;
  } else if (const ScriptOperandKinds* kinds = scr_kinds_of(ref.letter)) {
    node->kind = scr_variable_node_kind(f, *kinds, scr_operand_variable(f, ref.letter, ref.index),
                                        subscripted, forced, ref.has_member ? ref.member : 0);
  }
}

static void scr_build_call(ScriptFunction* f, ScriptExprNode* node, const char* text, int start,
                           int length) {
  // A call needs its letter and the two characters that encode the function index; anything
  // shorter keeps the kind given by scr_new_node. A call with no opening parenthesis is still a
  // call, with no argument nodes.
  if (length < 3) return;
  node->kind = SCR_NODE_CALL;
  node->index = scr_call_index(text[start + 1], text[start + 2]);
  int open = scr_find_in_range('(', text, start, length);
  if (open < 0) return;
  int close = scr_matching_paren(text, open, start + length);
  // The argument text is copied out so that it can end in a zero of its own. Both clamps protect
  // the copy: a closing position at or before the opening one gives an empty list, and a text
  // longer than the buffer is cut to leave room for the final zero.
  char arguments[SCR_TEXT_SIZE * 2];
  int count = close - open - 1;
  if (count < 0) count = 0;
  if (count > static_cast<int>(sizeof arguments) - 1) count = sizeof arguments - 1;
  memcpy(arguments, text + open + 1, static_cast<size_t>(count));
  arguments[count] = 0;
  node->sub = scr_build_argument_nodes(arguments, f, scr_function_at(f, node->index));
}

// These letters must match the cases of scr_apply_maths: a letter added here alone would build a
// node that evaluates to 0, and one added there alone would never be built.
static bool scr_is_maths_letter(char c) {
  return c == 'U' || c == 'W' || c == 'Y' || c == 'Z' || c == 'w' || c == 'z';
}

static void scr_build_maths(ScriptFunction* f, ScriptExprNode* node, const char* text, int start,
                            int length) {
  node->kind = SCR_NODE_MATHS;
  // The letter is kept as a two-byte heap string belonging to this node. The rest of the text,
  // parentheses included, is the argument, and scr_build_expression_tree peels the parentheses
  // off.
  node->text = static_cast<char*>(malloc(2));
  node->text[0] = text[start];
  node->text[1] = 0;
  node->sub = scr_build(f, text, start + 1, length - 1);
}

// a - b - c + d: the head holds a, links hold the terms before each further operator, and the
// node without a link holds the last term (subtracted, or added when a '+' ended the chain).
static void scr_build_subtraction(ScriptFunction* f, ScriptExprNode* head, const char* text,
                                  int start, int minus, int end) {
  head->kind = SCR_NODE_SUBTRACT;
  head->left = scr_build(f, text, start, minus - start);
  ScriptExprNode* current = head;
  // For 10-3-2+4 the head takes 10 on its left, the first link takes 3, and the second link takes
  // 2, becomes SCR_NODE_ADD because of the '+', and takes 4 on its right. For plain 10-3 no link
  // is made and the head's right holds 3.
  for (int cursor = minus + 1;;) {
    int next = scr_find_additive(text, cursor, end);
    if (next < 0) {
      current->right = scr_build(f, text, cursor, end - cursor);
      return;
    }
    ScriptExprNode* link = scr_new_node();
    link->kind = SCR_NODE_SUBTRACT;
    link->left = scr_build(f, text, cursor, next - cursor);
    current->sub = link;
    current = link;
    // A '+' ends the chain, since whatever follows can be built as one expression and added whole:
    // in a-b+c-d the right side is the tree of c-d, and (a-b)+(c-d) has the same value.
    if (text[next] == '+') {
      link->kind = SCR_NODE_ADD;
      link->right = scr_build(f, text, next + 1, end - next - 1);
      return;
    }
    cursor = next + 1;
  }
}

// Finds the first multiplicative operator outside parentheses, or -1. The caller makes everything
// after it, further operators included, the right operand. The closing parenthesis is counted
// before the test, so the depth is back to 0 for the character that follows it.
static int scr_find_multiplicative(const char* text, int start, int end) {
  int depth = 0;
  for (int i = start; i < end; ++i) {
    if (text[i] == '(') depth++;
    if (text[i] == ')') depth--;
    if (depth == 0 && (text[i] == '*' || text[i] == '/' || text[i] == '%')) return i;
  }
  return -1;
}

// Splits the text at its loosest operator and builds each side by recursion, so the operator
// applied last ends up at the root. The result is a tree that can already be evaluated but is not
// bound; a text it can't place still yields a node, not null.
ScriptExprNode* scr_build_expression_tree(ScriptFunction* f, const char* text, int start,
                                          int length) {
  ScriptExprNode* node = scr_new_node();
  if (!text || length <= 0) {
    // The index is already 0 from the zero fill, so empty text stands for the constant 0.
    node->kind = SCR_NODE_INT_CONSTANT;
    return node;
  }
  int mask = scr_scan_operators(text, start, length);
  // The lowest mask bit is treated as one pair of parentheses around the whole text. Each round
  // drops a character at both ends and scans again, so ((7)) reaches 7 in two rounds, and () runs
  // out of text and becomes the constant 0.
  while (mask & 1) {
    start++;
    length -= 2;
    if (length <= 0) {
      node->kind = SCR_NODE_INT_CONSTANT;
      return node;
    }
    mask = scr_scan_operators(text, start, length);
  }
  int end = start + length;
  char first = text[start];
  if (mask >= 2) {
    // Additive operators are tried before multiplicative ones so that they bind more loosely:
    // 2+3*4 splits at the '+', and 3*4 becomes the right operand. A mask of 2 or more doesn't
    // promise an operator at this level, so the later branches handle texts such as a call with a
    // sum among its arguments.
    int additive = scr_find_additive(text, start, end);
    if (additive >= 0 && text[additive] == '+') {
      node->kind = SCR_NODE_ADD;
      node->left = scr_build(f, text, start, additive - start);
      node->right = scr_build(f, text, additive + 1, end - additive - 1);
    } else if (additive >= 0) {
      scr_build_subtraction(f, node, text, start, additive, end);
    } else if (int at = scr_find_multiplicative(text, start, end); at >= 0) {
      node->kind = text[at] == '*'   ? SCR_NODE_MULTIPLY
                   : text[at] == '/' ? SCR_NODE_DIVIDE
                                     : SCR_NODE_MODULO;
      node->left = scr_build(f, text, start, at - start);
      node->right = scr_build(f, text, at + 1, end - at - 1);
    } else if (first == SCR_OP_CALL) {  // calls and maths are known by their first letter
      scr_build_call(f, node, text, start, length);
    } else if (scr_is_maths_letter(first)) {
      scr_build_maths(f, node, text, start, length);
    } else if (scr_find_in_range(':', text, start, length) >= 0) {
      scr_build_operand(f, node, text, start, length, true);
    } else {
      node->kind = 0;
    }
    return node;
  }
  if ((first >= '0' && first <= '9') || first == '.') {
    // A decimal point anywhere makes the constant a float; without one the digits go into index,
    // which scr_bind_node later uses as the constant's own storage. A sign is not part of a number
    // here, as the text has to start with a digit or a point.
    if (scr_find_in_range('.', text, start, length) >= 0) {
      node->kind = SCR_NODE_FLOAT_CONSTANT;
      node->float_value = scr_parse_decimal(start, length, text);
    } else {
      node->kind = SCR_NODE_INT_CONSTANT;
      node->index = scr_parse_digits(length, text, start);
    }
  } else if (scr_is_maths_letter(first)) {
    scr_build_maths(f, node, text, start, length);
  } else if (first == SCR_OP_CALL) {
    scr_build_call(f, node, text, start, length);
  } else if (strchr("CGPTV", first)) {
    scr_build_operand(f, node, text, start, length, false);
  }
  return node;
}

// Builds the logical tree down to single comparisons, whose two sides are handed to the expression
// builder. Null comes back for null text, or when the scan reports a connective but none is found
// outside parentheses.
ScriptExprNode* scr_build_condition_tree(ScriptFunction* f, const char* text, int start,
                                         int length) {
  if (!text) return nullptr;
  ScriptExprNode* node = scr_new_node();
  int mask = scr_scan_connectives(start, text, length);
  // The outer parentheses have to go before the search below, which takes connectives at depth 0
  // alone and would find nothing inside them.
  if (mask & 1) {
    start++;
    length -= 2;
    mask = scr_scan_connectives(start, text, length);
  }
  int end = start + length;
  if (mask & 6) {
    int depth = 0;
    for (int i = start; i < end; ++i) {
      if (text[i] == '(') depth++;
      if (text[i] == ')') depth--;
      if (depth != 0 || (text[i] != '|' && text[i] != '&')) continue;
      // The first connective met splits the text, whichever of the two it is, and all that follows
      // goes to the right. Both therefore rank alike: p&q|r is built as p&(q|r).
      node->kind = text[i] == '|' ? SCR_NODE_OR : SCR_NODE_AND;
      node->left = scr_build_condition_tree(f, text, start, i - start);
      node->right = scr_build_condition_tree(f, text, i + 1, end - i - 1);
      return node;
    }
    scr_free_node(node);
    return nullptr;
  }
  // Indexed by letter, with the meaning of the numbers fixed by scr_test_by_kind: c is <= (34), d
  // is >= (33), e is < (36) and f is > (35), while a and b are the two equality tests. A text with
  // none of these letters keeps its initial kind and tests false.
  static const int32_t comparison_kinds[] = {37, 32, 34, 33, 36, 35};  // letters a to f
  for (int i = start; i < end; ++i) {
    if (text[i] < 'a' || text[i] > 'f') continue;
    node->kind = comparison_kinds[text[i] - 'a'];
    node->left = scr_build(f, text, start, i - start);
    node->right = scr_build(f, text, i + 1, end - i - 1);
    break;
  }
  return node;
}

// ---- binding ------------------------------------------------------------------------------------

// A host record field is read straight from its word when its index is known good and no
// subscript (which would still be evaluated) hangs from it.
static uint8_t scr_context_access(const ScriptFunction* f, const ScriptExprNode* node) {
  if (node->sub || !f->context_fields || node->index < 0 || node->index >= f->context_field_count)
    return SCR_ACCESS_BY_KIND;
  return f->context_fields[node->index].kind == SCR_KIND_INT ? SCR_ACCESS_CONTEXT_INT
                                                             : SCR_ACCESS_CONTEXT_FLOAT;
}

// The subscript a bound tree gives for good: none (element 0) or a whole-number constant.
static bool scr_fixed_subscript(const ScriptExprNode* sub, int32_t* element) {
  if (!sub) return *element = 0, true;
  if (sub->access != SCR_ACCESS_INT_CONSTANT) return false;
  *element = *sub->int_ref;
  return true;
}

// The reference and the access are set together, as the evaluators chosen from the access follow
// the pointer without testing it. A cell of any other type, such as SCR_CELL_NONE, leaves the node
// to be resolved by kind.
static void scr_bind_cell(ScriptExprNode* node, ScriptCell cell) {
  if (cell.type == SCR_CELL_INT) {
    node->int_ref = static_cast<int32_t*>(cell.address);
    node->access = SCR_ACCESS_INT_VARIABLE;
  } else if (cell.type == SCR_CELL_FLOAT) {
    node->float_ref = static_cast<float*>(cell.address);
    node->access = SCR_ACCESS_FLOAT_VARIABLE;
  }
}

// An element of a block that stays where it is while the program lives (a host array, an array
// or struct of a global or a local; a parameter's block is bound call by call, a text's is
// reallocated) is read and written there: with a fixed subscript at its own address, else
// through the block. Out of range it stays resolved by kind, which reads 0 and writes nothing.
static void scr_bind_fixed_element(ScriptFunction* f, ScriptExprNode* node) {
  const int32_t kind = node->kind;
  void* base = nullptr;
  int32_t count = 0;
  bool is_int = true;
  if (kind == 22 || kind == 40) {
    if (node->index < 0 || node->index >= f->host_variable_count) return;
    const ScriptHostEntry& row = f->host_table[node->index];
    // The type comes from the host row, not from the node kind, so the address taken and the way
    // it is read can't disagree.
    is_int = row.kind == SCR_HOST_INT_ARRAY;
    base = is_int ? static_cast<void*>(row.int_address) : static_cast<void*>(row.float_address);
    count = row.element_count;
  } else if (kind == 20 || kind == 21 || kind == 38 || kind == 39) {
    if (node->member_sub) return;  // read by the resolution by kind, whatever it holds
    const ScriptVariable* v = scr_operand_variable(
        f, kind == 20 || kind == 38 ? SCR_OP_LOCAL : SCR_OP_GLOBAL, node->index);
    if (!v) return;
    is_int = kind == 20 || kind == 21;
    base = is_int ? static_cast<void*>(v->int_array) : static_cast<void*>(v->float_array);
    // The string byte kinds and the parameter kinds appear in none of these branches, and so they
    // keep being looked up on each access.
    count = v->element_count;
  } else if (kind >= 44 && kind <= 51) {
    const ScriptVariable* v =
        scr_operand_variable(f, kind <= 47 ? SCR_OP_GLOBAL : SCR_OP_LOCAL, node->index);
    int32_t element = 0, member_element = 0;
    // A struct member is bound just when both subscripts are fixed, because one address then
    // serves for good. If either varies, the whole lookup through scr_variable_cell is repeated at
    // each access.
    if (v && scr_fixed_subscript(node->sub, &element) &&
        scr_fixed_subscript(node->member_sub, &member_element))
      scr_bind_cell(node, scr_variable_cell(f, v, true, element, node->member, member_element));
    return;
  } else {
    return;
  }
  if (!base) return;
  int32_t element = 0;
  // With 10 elements, a subscript of 3 binds the node straight to base + 3 and it becomes an
  // ordinary variable to all readers, while 12 leaves it unbound. No subscript at all counts as
  // element 0.
  if (scr_fixed_subscript(node->sub, &element)) {
    if (element >= 0 && element < count)
      scr_bind_cell(node, {is_int ? SCR_CELL_INT : SCR_CELL_FLOAT,
                           is_int ? static_cast<void*>(static_cast<int32_t*>(base) + element)
                                  : static_cast<void*>(static_cast<float*>(base) + element)});
    return;
  }
  // For a varying subscript the block and its length are kept, and scr_element_cell checks the
  // range each time.
  node->element_base = base;
  node->element_count = count;
  node->access = is_int ? SCR_ACCESS_INT_ELEMENT : SCR_ACCESS_FLOAT_ELEMENT;
}

// Follows all four links, so a call is found at any depth, including one inside a subscript or a
// later link of a subtraction chain.
static bool scr_holds_call(const ScriptExprNode* node) {
  if (!node) return false;
  return node->kind == SCR_NODE_CALL || scr_holds_call(node->left) || scr_holds_call(node->right) ||
         scr_holds_call(node->sub) || scr_holds_call(node->member_sub);
}

// A call of a built-in whose parameters are all numbers goes straight to its callback. The
// callee is the one the function index table names at run time: the chain's function there.
static void scr_bind_native_call(ScriptFunction* f, ScriptExprNode* node) {
  if (node->index < 0 || node->index >= SCR_FUNCTION_TABLE_SIZE) return;
  ScriptFunction* callee = scr_function_at(f, node->index);
  if (!callee || callee->native_kind == 0) return;
  // One parameter that is neither an int nor a float sends the call back to the general path,
  // which binds the arguments and runs the callee.
  for (int i = 0; i < callee->param_count; ++i)
    if (callee->params[i].kind != SCR_KIND_INT && callee->params[i].kind != SCR_KIND_FLOAT) return;
  node->callee = callee;
  node->access = SCR_ACCESS_NATIVE_CALL;
  // Arguments hang in a chain through sub, each with its expression in right. The flag survives
  // only if none of those expressions contains a call.
  node->arguments_call_nothing = true;
  for (const ScriptExprNode* argument = node->sub; argument; argument = argument->sub)
    if (scr_holds_call(argument->right)) node->arguments_call_nothing = false;
}

// Settles where a node's value lives. Scalars and constants get a direct pointer and return early;
// the rest have their children bound first and are then tried as a native call or a fixed element.
// An operand with no variable behind it passes through unchanged and is resolved by kind.
static void scr_bind_node(ScriptFunction* f, ScriptExprNode* node) {
  ScriptVariable* v = nullptr;
  switch (node->kind) {
    case 6:
    case 15: v = scr_operand_variable(f, SCR_OP_LOCAL, node->index); break;
    case 9:
    case 18: v = scr_operand_variable(f, SCR_OP_PARAM, node->index); break;
    case 7:
    case 16: v = scr_operand_variable(f, SCR_OP_GLOBAL, node->index); break;
    case 8:
    case 17:
      if (node->index >= 0 && node->index < f->host_variable_count) {
        // Just the pointer that fits the node's kind is filled. A host row with a null address
        // thus leaves both null and the access falls back to SCR_ACCESS_BY_KIND.
        node->int_ref = node->kind == 8 ? f->host_table[node->index].int_address : nullptr;
        node->float_ref = node->kind == 17 ? f->host_table[node->index].float_address : nullptr;
      }
      node->access = node->int_ref     ? SCR_ACCESS_INT_VARIABLE
                     : node->float_ref ? SCR_ACCESS_FLOAT_VARIABLE
                                       : SCR_ACCESS_BY_KIND;
      return;
    case SCR_NODE_INT_CONSTANT:
      // The pointer leads into the node itself, so a bound constant must not be copied or moved in
      // memory. Readers then treat it like a variable, and the writers have to stop at the
      // constant accesses to keep it from being changed.
      node->int_ref = &node->index;
      node->access = SCR_ACCESS_INT_CONSTANT;
      return;
    case SCR_NODE_FLOAT_CONSTANT:
      node->float_ref = &node->float_value;
      node->access = SCR_ACCESS_FLOAT_CONSTANT;
      return;
    case 10:
    case 19: node->access = scr_context_access(f, node); break;
    default: break;
  }
  if (v) {
    bool is_int = node->kind == 6 || node->kind == 9 || node->kind == 7;
    // The tree keeps the address of the variable's value word, not a copy, so later changes show
    // at the next evaluation, and the variable must stay in place as long as the bound tree is
    // used.
    if (is_int)
      node->int_ref = &v->int_value;
    else
      node->float_ref = &v->float_value;
    node->access = is_int ? SCR_ACCESS_INT_VARIABLE : SCR_ACCESS_FLOAT_VARIABLE;
    return;
  }
  // Children come first because the parent's choices depend on them: a subscript counts as fixed
  // only once its access says it is a constant, and scr_choose_evaluators looks at the int_ref of
  // both operands.
  scr_bind_tree(f, node->left);
  scr_bind_tree(f, node->right);
  scr_bind_tree(f, node->sub);
  scr_bind_tree(f, node->member_sub);
  if (node->kind == SCR_NODE_CALL)
    scr_bind_native_call(f, node);
  else
    scr_bind_fixed_element(f, node);
}

// Binding and choosing must stay in this order, since the evaluators are picked from the access
// that scr_bind_node leaves. Null is accepted, so the recursion needs no checks of its own.
void scr_bind_tree(ScriptFunction* f, ScriptExprNode* node) {
  if (!node) return;
  scr_bind_node(f, node);
  scr_choose_evaluators(node);
}

// ---- places -------------------------------------------------------------------------------------

static char scr_letter_of_kind(int32_t kind) {
  switch (kind) {
    case 6:
    case 15:
    case 20:
    case 38:
    case 25:
    case 48:
    case 49:
    case 50:
    case 51: return SCR_OP_LOCAL;
    case 9:
    case 18:
    case 23:
    case 41:
    case 28:
    case 52:
    case 53:
    case 54:
    case 55: return SCR_OP_PARAM;
    case 7:
    case 16:
    case 21:
    case 39:
    case 26:
    case 44:
    case 45:
    case 46:
    case 47: return SCR_OP_GLOBAL;
    case 8:
    case 17:
    case 22:
    case 40: return SCR_OP_HOST;
    case 10:
    case 19: return SCR_OP_CONTEXT;
    default: return 0;
  }
}

// An element bound through its block (SCR_ACCESS_INT_ELEMENT or _FLOAT_ELEMENT).
static ScriptCell scr_element_cell(ScriptFunction* f, const ScriptExprNode* node) {
  const int32_t element = node->sub ? scr_eval_tree_int(f, node->sub) : 0;
  // This check has to run on every access because the subscript is evaluated afresh. With 10
  // elements, subscripts -1 and 10 both give the empty cell.
  if (element < 0 || element >= node->element_count) return {SCR_CELL_NONE, nullptr};
  if (node->access == SCR_ACCESS_INT_ELEMENT)
    return {SCR_CELL_INT, static_cast<int32_t*>(node->element_base) + element};
  return {SCR_CELL_FLOAT, static_cast<float*>(node->element_base) + element};
}

// Finds the place a node stands for, for reading and for writing. The bound forms are tried first;
// otherwise the subscripts are evaluated, the outer one before the member's, and the operand is
// looked up again, which is what lets it follow blocks that move or change.
static ScriptCell scr_node_cell(ScriptFunction* f, ScriptExprNode* node) {
  if (node->int_ref) return {SCR_CELL_INT, node->int_ref};
  if (node->float_ref) return {SCR_CELL_FLOAT, node->float_ref};
  if (node->access == SCR_ACCESS_INT_ELEMENT || node->access == SCR_ACCESS_FLOAT_ELEMENT)
    return scr_element_cell(f, node);
  char letter = scr_letter_of_kind(node->kind);
  // Lists the element and string byte kinds, with every struct-member kind taken in by the final
  // >= 44. A new element kind below 44 has to be added by hand or it is resolved as a scalar.
  bool subscripted = node->kind == 20 || node->kind == 38 || node->kind == 25 || node->kind == 23 ||
                     node->kind == 41 || node->kind == 28 || node->kind == 21 || node->kind == 39 ||
                     node->kind == 26 || node->kind == 22 || node->kind == 40 || node->kind >= 44;
  // Evaluated before the letter is examined, so a call inside the subscript of a context field
  // still runs although its value goes unused.
  int32_t element = node->sub ? scr_eval_tree_int(f, node->sub) : 0;
  switch (letter) {
    case SCR_OP_HOST: return scr_host_cell(f, node->index, subscripted, element);
    case SCR_OP_CONTEXT: return scr_context_cell(f, node->index);
    case 0: return {SCR_CELL_NONE, nullptr};
    default: {
      int32_t member_element = node->member_sub ? scr_eval_tree_int(f, node->member_sub) : 0;
      return scr_variable_cell(f, scr_operand_variable(f, letter, node->index), subscripted,
                               element, node->member, member_element);
    }
  }
}

// ---- evaluation ---------------------------------------------------------------------------------
//
// Each node carries its three evaluators. The ones by kind resolve any node; those chosen when
// the tree is bound read a leaf straight from its word, or combine their operands as the ones by
// kind do, in the same order.

static float scr_apply_maths(char letter, float x) {
  switch (letter) {
    case 'U': return fabsf(x);
    case 'W': return sinf(x);
    case 'Y': return sqrtf(x);
    case 'Z': return cosf(x);
    case 'w': return asinf(x);
    case 'z': return acosf(x);
    default: return 0.0f;
  }
}

// Looked up at each call rather than stored, so a call through this path follows the table as it
// stands at that moment; an index outside the table and an empty slot both give null.
static ScriptFunction* scr_callee(ScriptFunction* f, int32_t index) {
  return index >= 0 && index < SCR_FUNCTION_TABLE_SIZE ? f->function_table[index] : nullptr;
}

template <typename T>
static T scr_eval_chain(ScriptFunction* f, ScriptExprNode* head,
                        T (*eval)(ScriptFunction*, ScriptExprNode*), T (*sub)(T, T),
                        T (*add)(T, T)) {
  // Walks the links in a loop and works strictly from left to right: for 10-3-2+4 the value goes
  // 10, 7, 5 and then 9. The links belong to the head's chain and are not evaluated as expressions
  // of their own, since those in the middle have no right operand.
  T value = eval(f, head->left);
  ScriptExprNode* node = head;
  while (node->sub) {
    node = node->sub;
    value = sub(value, eval(f, node->left));
  }
  // The last node's kind says how the final term joins; with no links that node is the head, so
  // plain a-b ends here at once.
  return node->kind == SCR_NODE_ADD ? add(value, eval(f, node->right))
                                    : sub(value, eval(f, node->right));
}

static float scr_float_sub(float a, float b) { return a - b; }
static float scr_float_add(float a, float b) { return a + b; }

// The host record's words; a run without a record reads 0.
static float scr_context_float(const ScriptFunction* f, const ScriptExprNode* node) {
  // The record can differ or be absent from run to run, which is why it is tested here and not at
  // binding.
  if (!f->host_record) return 0.0f;
  return node->access == SCR_ACCESS_CONTEXT_INT ? static_cast<float>(f->host_ints[node->index])
                                                : f->host_floats[node->index];
}

static int32_t scr_context_int(const ScriptFunction* f, const ScriptExprNode* node) {
  if (!f->host_record) return 0;
  return node->access == SCR_ACCESS_CONTEXT_INT ? f->host_ints[node->index]
                                                : plat_float_to_int(f->host_floats[node->index]);
}

// Leaves read in place, every other node through its evaluator.
static inline float scr_value_float(ScriptFunction* f, ScriptExprNode* node) {
  if (node) {
    if (node->int_ref) return static_cast<float>(*node->int_ref);
    if (node->float_ref) return *node->float_ref;
  }
  return scr_eval_tree_float(f, node);
}

static inline int32_t scr_value_int(ScriptFunction* f, ScriptExprNode* node) {
  if (node) {
    if (node->int_ref) return *node->int_ref;
    if (node->float_ref) return plat_float_to_int(*node->float_ref);
  }
  return scr_eval_tree_int(f, node);
}

// An int taken through float and truncated back, as == and != compare: exact up to 2^24.
static inline int32_t scr_int_through_float(int32_t value) {
  constexpr int32_t exact = 1 << 24;
  return value >= -exact && value <= exact ? value : plat_float_to_int(static_cast<float>(value));
}

static inline int32_t scr_value_truncated(ScriptFunction* f, ScriptExprNode* node) {
  if (node && node->int_ref) return scr_int_through_float(*node->int_ref);
  return plat_float_to_int(scr_value_float(f, node));
}

// Works for any node, bound or not, by trying the direct pointers, then the access, then the kind.
// The specialised evaluators further down must give what this one gives.
static float scr_float_by_kind(ScriptFunction* f, ScriptExprNode* node) {
  if (node->int_ref) return static_cast<float>(*node->int_ref);
  if (node->float_ref) return *node->float_ref;
  switch (node->access) {
    case SCR_ACCESS_CONTEXT_INT:
    case SCR_ACCESS_CONTEXT_FLOAT: return scr_context_float(f, node);
    case SCR_ACCESS_INT_ELEMENT:
    case SCR_ACCESS_FLOAT_ELEMENT: return scr_cell_float(scr_element_cell(f, node));
    case SCR_ACCESS_NATIVE_CALL: {
      float result = 0.0f;
      scr_call_native(node, f, &result);
      return result;
    }
    default: break;
  }
  switch (node->kind) {
    case SCR_NODE_ADD: {
      // The right operand is evaluated before the left, and held in a variable because C++ leaves
      // the order within a single sum open. It matters when both sides hold calls that change the
      // same variable.
      float right = scr_value_float(f, node->right);
      return scr_value_float(f, node->left) + right;
    }
    case SCR_NODE_SUBTRACT:
      return scr_eval_chain<float>(f, node, scr_eval_tree_float, scr_float_sub, scr_float_add);
    case SCR_NODE_MULTIPLY: {
      float right = scr_value_float(f, node->right);
      return scr_value_float(f, node->left) * right;
    }
    case SCR_NODE_DIVIDE: {
      // Division takes the left operand first, unlike addition and multiplication. A zero divisor
      // is not singled out: under IEEE rules the result is an infinity or NaN.
      float left = scr_value_float(f, node->left);
      return left / scr_value_float(f, node->right);
    }
    case SCR_NODE_MODULO: {
      int32_t divisor = plat_float_to_int(scr_value_float(f, node->right));
      // A remainder by -1 is 0 for every int, yet computing it for the lowest int overflows, so it
      // is answered without dividing. In both these cases the left operand is not evaluated and a
      // call within it doesn't run.
      if (divisor == 0 || divisor == -1) return 0.0f;
      return static_cast<float>(plat_float_to_int(scr_value_float(f, node->left)) % divisor);
    }
    case SCR_NODE_CALL: {
      ScriptFunction* callee = scr_callee(f, node->index);
      if (!callee) return 0.0f;
      // Arguments are evaluated in the caller f and handed to the callee before it starts; the
      // callee then runs with the caller's host record.
      scr_bind_arguments(node->sub, callee, f);
      return scr_run_function_float(callee, f->host_record);
    }
    case SCR_NODE_MATHS:
      return scr_apply_maths(node->text ? node->text[0] : 0, scr_eval_tree_float(f, node->sub));
    default: return scr_letter_of_kind(node->kind) ? scr_cell_float(scr_node_cell(f, node)) : 0.0f;
  }
}

static int32_t scr_int_sub(int32_t a, int32_t b) { return plat_wrap_sub(a, b); }
static int32_t scr_int_add(int32_t a, int32_t b) { return plat_wrap_add(a, b); }

// Each operand is turned into an int before the operator is applied, so the result can differ from
// truncating the float one: 1.5+1.5 gives 2 here and 3 in scr_float_by_kind.
static int32_t scr_int_by_kind(ScriptFunction* f, ScriptExprNode* node) {
  if (node->int_ref) return *node->int_ref;
  if (node->float_ref) return plat_float_to_int(*node->float_ref);
  switch (node->access) {
    case SCR_ACCESS_CONTEXT_INT:
    case SCR_ACCESS_CONTEXT_FLOAT: return scr_context_int(f, node);
    case SCR_ACCESS_INT_ELEMENT:
    case SCR_ACCESS_FLOAT_ELEMENT: return scr_cell_int(scr_element_cell(f, node));
    case SCR_ACCESS_NATIVE_CALL: return scr_call_native(node, f, nullptr);
    default: break;
  }
  switch (node->kind) {
    case SCR_NODE_ADD: {
      int32_t right = scr_value_int(f, node->right);
      return plat_wrap_add(scr_value_int(f, node->left), right);
    }
    case SCR_NODE_SUBTRACT:
      return scr_eval_chain<int32_t>(f, node, scr_eval_tree_int, scr_int_sub, scr_int_add);
    case SCR_NODE_MULTIPLY: {
      int32_t right = scr_value_int(f, node->right);
      return plat_wrap_mul(scr_value_int(f, node->left), right);
    }
    case SCR_NODE_DIVIDE: {
      int32_t divisor = scr_value_int(f, node->right);
      // The zero divisor is caught before the dividend is evaluated, so a call in the dividend
      // doesn't run and the result is the fixed value SCR_DIV_ZERO_TREE.
      if (divisor == 0) return SCR_DIV_ZERO_TREE;
      int32_t dividend = scr_value_int(f, node->left);
      // Dividing the lowest int by -1 overflows, so -1 is done as a wrapping negation, which
      // returns that int unchanged. Other divisors truncate toward zero: 7 / -2 is -3.
      return divisor == -1 ? plat_wrap_sub(0, dividend) : dividend / divisor;
    }
    case SCR_NODE_MODULO: {
      int32_t divisor = scr_value_int(f, node->right);
      int32_t dividend = scr_value_int(f, node->left);
      // Both operands have been evaluated by now, even for a zero divisor, which differs from the
      // float version. The sign follows the dividend: -7 % 3 is -1.
      return divisor == 0 || divisor == -1 ? 0 : dividend % divisor;
    }
    case SCR_NODE_CALL: {
      ScriptFunction* callee = scr_callee(f, node->index);
      if (!callee) return 0;
      scr_bind_arguments(node->sub, callee, f);
      return scr_run_function(callee, f->host_record);
    }
    case SCR_NODE_MATHS: {
      char letter = node->text ? node->text[0] : 0;
      // The absolute value stays in ints so that large values remain exact: -16777217 gives
      // 16777217, where the float route would give 16777216. The lowest int has no positive
      // counterpart and wraps to itself.
      if (letter == 'U') {
        int32_t argument = scr_eval_tree_int(f, node->sub);
        return argument < 0 ? plat_wrap_sub(0, argument) : argument;
      }
      return plat_float_to_int(scr_apply_maths(letter, scr_eval_tree_float(f, node->sub)));
    }
    default: return scr_letter_of_kind(node->kind) ? scr_cell_int(scr_node_cell(f, node)) : 0;
  }
}

static bool scr_test_by_kind(ScriptFunction* f, ScriptExprNode* node) {
  switch (node->kind) {
    case SCR_NODE_AND:
      // The right side is left alone once the left one decides, so calls in it may not run;
      // scr_test_and and scr_test_or keep this.
      return scr_eval_tree_condition(f, node->left) && scr_eval_tree_condition(f, node->right);
    case SCR_NODE_OR:
      return scr_eval_tree_condition(f, node->left) || scr_eval_tree_condition(f, node->right);
    case SCR_NODE_EQUAL:
    case SCR_NODE_NOT_EQUAL: {
      // == and != compare the values truncated to ints.
      int32_t left = scr_value_truncated(f, node->left);
      int32_t right = scr_value_truncated(f, node->right);
      return node->kind == SCR_NODE_EQUAL ? left == right : left != right;
    }
    // Ordering compares floats untruncated, unlike equality, so 2.7 == 2 and 2.7 > 2 both hold. If
    // either side is NaN, all four tests are false.
    case 33:
    case 34:
    case 35:
    case 36: {
      float left = scr_value_float(f, node->left);
      float right = scr_value_float(f, node->right);
      if (node->kind == 33) return left >= right;
      if (node->kind == 34) return left <= right;
      if (node->kind == 35) return left > right;
      return left < right;
    }
    default: return false;
  }
}

// -- the evaluators made for a bound node: leaves --

static float scr_float_of_int_word(ScriptFunction*, ScriptExprNode* node) {
  return static_cast<float>(*node->int_ref);
}
static float scr_float_of_float_word(ScriptFunction*, ScriptExprNode* node) {
  return *node->float_ref;
}
static int32_t scr_int_of_int_word(ScriptFunction*, ScriptExprNode* node) { return *node->int_ref; }
static int32_t scr_int_of_float_word(ScriptFunction*, ScriptExprNode* node) {
  return plat_float_to_int(*node->float_ref);
}
static float scr_float_of_context(ScriptFunction* f, ScriptExprNode* node) {
  return scr_context_float(f, node);
}
static int32_t scr_int_of_context(ScriptFunction* f, ScriptExprNode* node) {
  return scr_context_int(f, node);
}
static float scr_float_of_element(ScriptFunction* f, ScriptExprNode* node) {
  return scr_cell_float(scr_element_cell(f, node));
}
static int32_t scr_int_of_element(ScriptFunction* f, ScriptExprNode* node) {
  return scr_cell_int(scr_element_cell(f, node));
}
static float scr_float_of_native_call(ScriptFunction* f, ScriptExprNode* node) {
  // Starts at 0, so that is the answer if the call stores no float. The int version passes null
  // instead and takes the returned value.
  float result = 0.0f;
  scr_call_native(node, f, &result);
  return result;
}
static int32_t scr_int_of_native_call(ScriptFunction* f, ScriptExprNode* node) {
  return scr_call_native(node, f, nullptr);
}

// -- operators whose two operands are there --

static float scr_float_add_node(ScriptFunction* f, ScriptExprNode* node) {
  float right = scr_value_float(f, node->right);
  return scr_value_float(f, node->left) + right;
}
static float scr_float_multiply_node(ScriptFunction* f, ScriptExprNode* node) {
  float right = scr_value_float(f, node->right);
  return scr_value_float(f, node->left) * right;
}
static int32_t scr_int_add_node(ScriptFunction* f, ScriptExprNode* node) {
  int32_t right = scr_value_int(f, node->right);
  return plat_wrap_add(scr_value_int(f, node->left), right);
}
static int32_t scr_int_multiply_node(ScriptFunction* f, ScriptExprNode* node) {
  int32_t right = scr_value_int(f, node->right);
  return plat_wrap_mul(scr_value_int(f, node->left), right);
}
static int32_t scr_int_modulo_node(ScriptFunction* f, ScriptExprNode* node) {
  int32_t divisor = scr_value_int(f, node->right);
  int32_t dividend = scr_value_int(f, node->left);
  return divisor == 0 || divisor == -1 ? 0 : dividend % divisor;
}

// Calls the children's evaluators directly without checking for null, which holds because it is
// installed only when both operands exist.
static bool scr_test_and(ScriptFunction* f, ScriptExprNode* node) {
  return node->left->eval_test(f, node->left) && node->right->eval_test(f, node->right);
}
static bool scr_test_or(ScriptFunction* f, ScriptExprNode* node) {
  return node->left->eval_test(f, node->left) || node->right->eval_test(f, node->right);
}
static bool scr_test_equal(ScriptFunction* f, ScriptExprNode* node) {
  // The left value is stored first to fix the order, as C++ doesn't say which side of a comparison
  // is evaluated first.
  int32_t left = scr_value_truncated(f, node->left);
  return left == scr_value_truncated(f, node->right);
}
static bool scr_test_not_equal(ScriptFunction* f, ScriptExprNode* node) {
  int32_t left = scr_value_truncated(f, node->left);
  return left != scr_value_truncated(f, node->right);
}
// Both sides int words (variables or constants).
static bool scr_test_int_words_equal(ScriptFunction*, ScriptExprNode* node) {
  return scr_int_through_float(*node->left->int_ref) ==
         scr_int_through_float(*node->right->int_ref);
}
static bool scr_test_int_words_not_equal(ScriptFunction*, ScriptExprNode* node) {
  return scr_int_through_float(*node->left->int_ref) !=
         scr_int_through_float(*node->right->int_ref);
}
static bool scr_test_at_least(ScriptFunction* f, ScriptExprNode* node) {
  float left = scr_value_float(f, node->left);
  return left >= scr_value_float(f, node->right);
}
static bool scr_test_at_most(ScriptFunction* f, ScriptExprNode* node) {
  float left = scr_value_float(f, node->left);
  return left <= scr_value_float(f, node->right);
}
static bool scr_test_above(ScriptFunction* f, ScriptExprNode* node) {
  float left = scr_value_float(f, node->left);
  return left > scr_value_float(f, node->right);
}
static bool scr_test_below(ScriptFunction* f, ScriptExprNode* node) {
  float left = scr_value_float(f, node->left);
  return left < scr_value_float(f, node->right);
}

static void scr_set_default_evaluators(ScriptExprNode* node) {
  node->eval_float = scr_float_by_kind;
  node->eval_int = scr_int_by_kind;
  node->eval_test = scr_test_by_kind;
}

// Chosen once the node's access is settled; its operands are bound before it.
static void scr_choose_evaluators(ScriptExprNode* node) {
  // Starting from the defaults clears any earlier choice and covers what the switches below leave
  // alone, such as the test of a leaf, which stays scr_test_by_kind and gives false.
  scr_set_default_evaluators(node);
  switch (node->access) {
    case SCR_ACCESS_INT_VARIABLE:
    case SCR_ACCESS_INT_CONSTANT:
      node->eval_float = scr_float_of_int_word;
      node->eval_int = scr_int_of_int_word;
      return;
    case SCR_ACCESS_FLOAT_VARIABLE:
    case SCR_ACCESS_FLOAT_CONSTANT:
      node->eval_float = scr_float_of_float_word;
      node->eval_int = scr_int_of_float_word;
      return;
    case SCR_ACCESS_CONTEXT_INT:
    case SCR_ACCESS_CONTEXT_FLOAT:
      node->eval_float = scr_float_of_context;
      node->eval_int = scr_int_of_context;
      return;
    case SCR_ACCESS_INT_ELEMENT:
    case SCR_ACCESS_FLOAT_ELEMENT:
      node->eval_float = scr_float_of_element;
      node->eval_int = scr_int_of_element;
      return;
    case SCR_ACCESS_NATIVE_CALL:
      node->eval_float = scr_float_of_native_call;
      node->eval_int = scr_int_of_native_call;
      return;
    default: break;
  }
  // The specialised evaluators assume two operands. Calls, maths nodes and chained subtractions
  // lack one or both, so they keep the defaults, as does a condition with a side that could not be
  // built.
  if (!node->left || !node->right) return;
  const bool int_words = node->left->int_ref && node->right->int_ref;
  switch (node->kind) {
    case SCR_NODE_ADD:
      node->eval_float = scr_float_add_node;
      node->eval_int = scr_int_add_node;
      break;
    case SCR_NODE_MULTIPLY:
      node->eval_float = scr_float_multiply_node;
      node->eval_int = scr_int_multiply_node;
      break;
    // Just the int form is specialised; the float remainder stays with scr_float_by_kind, which
    // evaluates its left side only for a usable divisor. Plain subtraction and division likewise
    // keep the defaults.
    case SCR_NODE_MODULO: node->eval_int = scr_int_modulo_node; break;
    case SCR_NODE_AND: node->eval_test = scr_test_and; break;
    case SCR_NODE_OR: node->eval_test = scr_test_or; break;
    case SCR_NODE_EQUAL:
      node->eval_test = int_words ? scr_test_int_words_equal : scr_test_equal;
      break;
    case SCR_NODE_NOT_EQUAL:
      node->eval_test = int_words ? scr_test_int_words_not_equal : scr_test_not_equal;
      break;
    case 33: node->eval_test = scr_test_at_least; break;
    case 34: node->eval_test = scr_test_at_most; break;
    case 35: node->eval_test = scr_test_above; break;
    case 36: node->eval_test = scr_test_below; break;
    default: break;
  }
}

// ---- writing ------------------------------------------------------------------------------------

static bool scr_is_lvalue(const ScriptExprNode* node) {
  return node && scr_letter_of_kind(node->kind) != 0;
}

// The host record's word of a field node, or null without a record.
static void* scr_context_word(const ScriptFunction* f, const ScriptExprNode* node) {
  return f->host_record ? &f->host_ints[node->index] : nullptr;
}

void scr_assign_tree_float(ScriptFunction* f, ScriptExprNode* node, float value) {
  if (!node) return;
  switch (node->access) {
    case SCR_ACCESS_INT_VARIABLE: *node->int_ref = plat_float_to_int(value); return;
    case SCR_ACCESS_FLOAT_VARIABLE: *node->float_ref = value; return;
    case SCR_ACCESS_INT_CONSTANT:
    case SCR_ACCESS_FLOAT_CONSTANT: return;
    case SCR_ACCESS_CONTEXT_INT:
      if (void* word = scr_context_word(f, node))
        *static_cast<int32_t*>(word) = plat_float_to_int(value);
      return;
    case SCR_ACCESS_CONTEXT_FLOAT:
      if (void* word = scr_context_word(f, node)) *static_cast<float*>(word) = value;
      return;
    default: break;
  }
  // Reached by array elements and by operands resolved by kind. The subscript is evaluated now,
  // and one out of range gives an empty cell, so nothing is written.
  if (scr_is_lvalue(node)) scr_cell_store_float(scr_node_cell(f, node), value);
}

void scr_assign_tree_int(ScriptFunction* f, ScriptExprNode* node, int32_t value) {
  if (!node) return;
  switch (node->access) {
    case SCR_ACCESS_INT_VARIABLE: *node->int_ref = value; return;
    case SCR_ACCESS_FLOAT_VARIABLE: *node->float_ref = static_cast<float>(value); return;
    case SCR_ACCESS_INT_CONSTANT:
    case SCR_ACCESS_FLOAT_CONSTANT: return;
    // Host record fields have no case of their own here: they go on to scr_node_cell, which finds
    // them through scr_context_cell.
    default: break;
  }
  if (scr_is_lvalue(node)) scr_cell_store_int(scr_node_cell(f, node), value);
}

static void scr_add_to_float(float* place, float value) {
  *place = static_cast<float>(static_cast<double>(*place) + value);
}

// The value is added before truncation, in double, which holds every 32-bit int exactly. Adding
// -0.6 to 7 gives 6.4 and stores 6, where truncating the -0.6 first would have left 7.
static void scr_add_to_int(int32_t* place, float value) {
  *place = plat_float_to_int(static_cast<double>(*place) + value);
}

// Adds in place so that the target is worked out once. Doing it as a read followed by
// scr_assign_tree_float would evaluate the subscript twice and run any call inside it twice.
void scr_add_tree_float(ScriptFunction* f, ScriptExprNode* node, float value) {
  if (!node) return;
  switch (node->access) {
    case SCR_ACCESS_INT_VARIABLE: scr_add_to_int(node->int_ref, value); return;
    case SCR_ACCESS_FLOAT_VARIABLE: scr_add_to_float(node->float_ref, value); return;
    case SCR_ACCESS_INT_CONSTANT:
    case SCR_ACCESS_FLOAT_CONSTANT: return;
    case SCR_ACCESS_CONTEXT_INT:
      if (void* word = scr_context_word(f, node))
        scr_add_to_int(static_cast<int32_t*>(word), value);
      return;
    case SCR_ACCESS_CONTEXT_FLOAT:
      if (void* word = scr_context_word(f, node))
        scr_add_to_float(static_cast<float*>(word), value);
      return;
    default: break;
  }
  if (!scr_is_lvalue(node)) return;
  // One cell serves for both the read and the write, which keeps them on the same element even if
  // evaluating the subscript changes the variables it is made of.
  ScriptCell cell = scr_node_cell(f, node);
  if (cell.type == SCR_CELL_FLOAT) {
    scr_add_to_float(static_cast<float*>(cell.address), value);
  } else if (cell.type != SCR_CELL_NONE) {
    // Cells that are neither float nor empty are read and stored through the int helpers, not
    // through a raw int pointer, so each cell type keeps its own width and conversion.
    double sum = static_cast<double>(scr_cell_int(cell)) + value;
    scr_cell_store_int(cell, plat_float_to_int(sum));
  }
}
