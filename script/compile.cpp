// The statement compiler and program linking (see compile.h).
#include "script/internal/compile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "script/internal/eval.h"
#include "script/internal/parser.h"
#include "script/internal/run.h"
#include "script/internal/scr_imports.h"
#include "script/internal/strings.h"
#include "script/internal/translate.h"

// ---- trees --------------------------------------------------------------------------------------

void scr_free_node(ScriptExprNode* node) {
  // A node owns its text and its four children, so no node may hang in two trees or it would be
  // freed twice. Argument lists chain through sub, so freeing the first argument node frees the
  // whole list, one recursion level deeper per argument.
  if (!node) return;
  scr_free_node(node->left);
  scr_free_node(node->right);
  scr_free_node(node->sub);
  scr_free_node(node->member_sub);
  free(node->text);
  free(node);
}

// Drops what compiling attached to each statement, the trees and the method plan; the statement
// texts and jumps stay as they are.
void scr_free_function_trees(ScriptFunction* function) {
  if (!function->statements) return;  // a built-in, or a body never read
  for (int i = 0; i < function->statement_count; ++i) {
    ScriptStatement& statement = function->statements[i];
    scr_free_node(statement.tree1);
    scr_free_node(statement.tree2);
    scr_free_node(statement.tree3);
    // Cleared because scr_compile_function frees these same pointers before it builds new trees,
    // and a stale one would be freed twice.
    statement.tree1 = statement.tree2 = statement.tree3 = nullptr;
    scr_free_method_plan(statement);
  }
}

// Expects text that is already encoded, so callers translate first. The returned tree belongs to
// the caller.
static ScriptExprNode* scr_bound_tree(ScriptFunction* f, const char* text) {
  ScriptExprNode* tree =
      scr_build_expression_tree(f, text, 0, text ? static_cast<int>(strlen(text)) : 0);
  scr_bind_tree(f, tree);
  return tree;
}

static ScriptExprNode* scr_bound_condition(ScriptFunction* f, const char* text) {
  // An empty condition gets no tree, the same outcome as a condition that failed to translate.
  if (!text || !*text) return nullptr;
  ScriptExprNode* tree = scr_build_condition_tree(f, text, 0, static_cast<int>(strlen(text)));
  scr_bind_tree(f, tree);
  return tree;
}

// A char * argument takes a global's or a local's text, or a quoted one; a parameter passed on
// arrives as "", as the language has it, and the log says so.
static void scr_warn_parameter_passed_on(const ScriptFunction* callee, int argument) {
  char what[192];
  // argument is a zero-based position, so the first argument is reported as 1.
  snprintf(what, sizeof what,
           "passes a char * parameter on as argument %d: it arrives as \"\", as only a global "
           "or local char * or a quoted text is passed",
           argument + 1);
  // The name logged is the callee's, while the line comes from scr_compile_line, which
  // scr_compile_function sets for the statement being compiled.
  scr_log_line_warning(scr_compile_line, callee->name, what);
}

// Builds one node per comma-separated argument, chained through sub in call order; text is the
// encoded list without its parentheses. The callee's parameter kind decides what a node carries: a
// tree in right for a number, text and index for a char *, text alone for a struct. The caller
// owns the list.
ScriptExprNode* scr_build_argument_nodes(const char* text, ScriptFunction* function,
                                         ScriptFunction* callee) {
  if (!text || !*text) return nullptr;
  ScriptExprNode *first = nullptr, *last = nullptr;
  // A private copy, because each separating comma is overwritten with a terminator to cut the list
  // into pieces.
  char rest[SCR_EDIT_SIZE];
  snprintf(rest, sizeof rest, "%s", text);
  char* piece = rest;
  for (int i = 0;; ++i) {
    int comma = scr_find_argument_comma(piece);
    if (comma >= 0) piece[comma] = 0;
    ScriptExprNode* node = scr_new_node();
    // An argument beyond the callee's parameters, or one for a null callee, gets kind 0 and so an
    // empty node, which still keeps its place in the chain.
    int kind = callee && i < callee->param_count ? callee->params[i].kind : 0;
    if (kind == SCR_KIND_INT || kind == SCR_KIND_FLOAT) {
      node->right = scr_bound_tree(function, piece);
    } else if (kind == SCR_KIND_STRING) {
      if (piece[0] == SCR_OP_GLOBAL || piece[0] == SCR_OP_LOCAL) {
        // The character after the operand letter encodes which variable is meant; -1 marks a
        // letter with nothing after it.
        node->index = piece[1] ? scr_index_of(piece[1]) : -1;
        node->text = strdup(piece);
      } else {
        if (piece[0] == SCR_OP_PARAM) scr_warn_parameter_passed_on(callee, i);
        const char* literal = scr_string_literal_text(piece);
        node->text = strdup(literal ? literal : "");
        // Whatever is neither a global nor a local ends here, so an argument without quoted text
        // carries "" and counts as a literal too.
        node->index = SCR_STRING_LITERAL_INDEX;
      }
    } else if (kind == SCR_KIND_STRUCT) {
      node->text = strdup(piece);
    }
    if (last)
      last->sub = node;
    else
      first = node;
    last = node;
    if (comma < 0) break;
    piece += comma + 1;
  }
  return first;
}

// ---- statements ---------------------------------------------------------------------------------

static void scr_write_back(char* block, const char* text) {
  // block must have room for SCR_TEXT_SIZE bytes and text must not overlap it, since snprintf
  // copies between them. A null block is skipped, so callers need not test for a missing statement
  // text; a null text empties the block.
  if (block) snprintf(block, SCR_TEXT_SIZE, "%s", text ? text : "");
}

// Each kind's closer, and the kind of statement that opens another level of it.
static int scr_scan_block(const ScriptFunction* f, int from, int opener, int closer, int* else_at) {
  // Statement from has already opened depth 1. Inner blocks of the same kind raise the depth and
  // their closers lower it again, so an else seen at depth 1 belongs to this block, while those of
  // nested ifs sit deeper and are passed over.
  int depth = 1;
  if (else_at) *else_at = -1;
  for (int j = from + 1; j < f->statement_count; ++j) {
    int kind = f->statements[j].kind;
    if (kind == opener) depth++;
    if (kind == closer && --depth == 0) return j;
    if (else_at && kind == TYPE_ELSE && depth == 1 && *else_at < 0) *else_at = j;
  }
  return f->statement_count - 1;  // no closer: continue at the end of the function
}

// Why a statement is made inert: its translation does not fit its buffers, unless the compile
// of its kind gives its own reason.
static const char* const SCR_DOES_NOT_FIT = "it does not fit its buffers";
static const char* const SCR_TEXT_NEEDS_MALLOC = "a char * takes only malloc(size)";

static const char* scr_compile_operation(ScriptFunction* f, ScriptStatement& s) {
  // A whole char * variable, as opposed to one character picked with '[', can be assigned only
  // from malloc(size). The lookup needs the name as written, so it comes before text1 is
  // translated.
  if (s.text1 && !strchr(s.text1, '[') && scr_is_string_variable(f, s.text1)) {
    char* size_text = s.text3 ? scr_parens_text(s.text3) : nullptr;
    if (!size_text) {
      scr_report_error(s.text1, "syntax error...");
      return SCR_TEXT_NEEDS_MALLOC;
    }
    char size[SCR_EDIT_SIZE];
    snprintf(size, sizeof size, "%s", size_text);
    char* target = scr_translate_expression(f, s.text1);
    // scr_eval_malloc matches the seven characters "malloc(" literally and evaluates what follows
    // as an encoded expression, so only the size is translated.
    char* value = scr_concat(scr_concat("malloc(", scr_translate_expression(f, size)), ")");
    scr_write_back(s.text1, target);
    scr_write_back(s.text3, value);
    return nullptr;
  }
  if (scr_is_value_target(f, s.text3)) {
    // A value target is left with its encoded texts and this mark; no trees are built for it.
    s.vector_value = 1;
    char* target = scr_translate_expression(f, s.text1);
    char* value = scr_translate_expression(f, s.text3);
    scr_write_back(s.text1, target);
    scr_write_back(s.text3, value);
    return nullptr;
  }
  char* target = scr_translate_expression(f, s.text1);
  char* value = scr_translate_expression(f, s.text3);
  scr_write_back(s.text1, target);
  scr_write_back(s.text3, value);
  // Built after the write-back, so trees and texts come from the same encoded expression. tree1 is
  // the value and tree3 the target; tree2 stays null.
  s.tree1 = scr_bound_tree(f, s.text3);
  s.tree3 = scr_bound_tree(f, s.text1);
  return nullptr;
}

// Encodes block in place and then hangs its tree on *tree, which must be null on entry because a
// failed translation leaves it untouched.
static void scr_compile_condition_text(ScriptFunction* f, char* block, ScriptExprNode** tree) {
  char* condition = scr_translate_condition(f, block);
  if (!condition) {
    scr_report_error(block, "syntax error...");
    scr_write_back(block, "");
    return;  // no tree: the condition is false
  }
  scr_write_back(block, condition);
  *tree = scr_bound_condition(f, block);
}

// Resolves the call in a fixed order: a function that scr_find_function knows, then a memory
// built-in, then a method. A function therefore hides a memory built-in of the same name.
static void scr_compile_action(ScriptFunction* f, ScriptStatement& s) {
  if (!s.text2) return;
  scr_strip_blanks_outside_quotes(s.text2);
  char name[SCR_EDIT_SIZE];
  // The name is everything before the first '(', or the whole text when there is none.
  snprintf(name, sizeof name, "%.*s", static_cast<int>(strcspn(s.text2, "(")), s.text2);
  char* inside = scr_inside_parens(s.text2);
  char arguments[SCR_EDIT_SIZE] = "";
  if (inside) snprintf(arguments, sizeof arguments, "%s", inside);
  int index = scr_find_function(f, name);
  if (index >= 0) {
    char code[SCR_EDIT_SIZE];
    snprintf(code, sizeof code, "%s", scr_translate_argument_list(arguments, f));
    // The index is split into two base-127 digits, each raised by 128, so neither byte can be a
    // terminator or be mistaken for a parenthesis or an operator. Index 300 gives 300 / 127 = 2
    // and 300 % 127 = 46, hence the bytes 130 and 174.
    char high[2] = {static_cast<char>(index / 127 + 128), 0};
    char low[2] = {static_cast<char>(index % 127 + 128), 0};
    char* call =
        scr_concat(scr_concat(scr_concat("F", high), scr_concat(low, "(")), scr_concat(code, ")"));
    // A function call gets a tree besides its text; its argument nodes are built from the same
    // encoded list that goes between the parentheses of the text.
    s.tree1 = scr_new_node();
    s.tree1->kind = SCR_NODE_CALL;
    s.tree1->index = index;
    s.tree1->sub = scr_build_argument_nodes(code, f, scr_function_at(f, index));
    scr_bind_tree(f, s.tree1);
    scr_write_back(s.text2, call);
    return;
  }
  int memory = scr_classify_memory_builtin(name);
  if (memory >= 0) {
    // The class becomes one character after the X, so 3 gives "X3(". This works only while the
    // classes stay below 10.
    char digit[2] = {static_cast<char>('0' + memory), 0};
    char* code =
        scr_concat(scr_concat("X", digit),
                   scr_concat(scr_concat("(", scr_translate_argument_list(arguments, f)), ")"));
    scr_write_back(s.text2, code);
    return;
  }
  if (char* method = scr_translate_method(f, s.text2)) {
    // The local copy keeps source and destination of the write-back apart, whichever buffer
    // scr_translate_method returns.
    char copy[SCR_TEXT_SIZE];
    snprintf(copy, sizeof copy, "%s", method);
    scr_write_back(s.text2, copy);
    return;
  }
  scr_report_error(s.text2, "unknown use of function...");
}

// The statement as its texts spell it before translation, for the log.
static void scr_describe_statement(const ScriptStatement& s, char* out, size_t size) {
  // A missing text prints as nothing, because passing null to %s is undefined.
  auto text = [](const char* t) { return t ? t : ""; };
  switch (s.kind) {
    case TYPE_OPERATION:
      snprintf(out, size, "%s%s%s", text(s.text1), text(s.text2), text(s.text3));
      break;
    case TYPE_CONDITION: snprintf(out, size, "if(%s)", text(s.text2)); break;
    case TYPE_RETOUR: snprintf(out, size, "return %s", text(s.text3)); break;
    case TYPE_FOR:
      // With text2 "i", text3 "0", text4 "i<3" and text1 "++" this prints "for(i=0;i<3;i++)".
      snprintf(out, size, "for(%s=%s;%s;%s%s)", text(s.text2), text(s.text3), text(s.text4),
               text(s.text2), text(s.text1));
      break;
    case TYPE_WHILE: snprintf(out, size, "while(%s)", text(s.text2)); break;
    case TYPE_SWITCH: snprintf(out, size, "switch(%s)", text(s.text2)); break;
    case TYPE_CASE: snprintf(out, size, "case %s:", text(s.text2)); break;
    default: snprintf(out, size, "%s", text(s.text2)); break;
  }
}

// A statement that cannot be compiled does nothing; the log names it (the function is the log
// line's own prefix) with its line in the rules file and why.
static void scr_make_inert(ScriptStatement& s, const char* source, int line, const char* why) {
  // Reported while text2 still holds its text, as all four texts are emptied below.
  scr_report_error(s.text2 ? s.text2 : "", "syntax error...");
  char what[128];
  snprintf(what, sizeof what, "does nothing: %s", why);
  scr_log_line_warning(line, source, what);
  scr_free_node(s.tree1);
  scr_free_node(s.tree2);
  scr_free_node(s.tree3);
  s.tree1 = s.tree2 = s.tree3 = nullptr;
  s.vector_value = 0;
  // jump is left as computed, so a block opener that failed still knows where its block ends.
  for (char* text : {s.text1, s.text2, s.text3, s.text4}) scr_write_back(text, "");
}

// Null, or why the statement must be made inert besides a translation that did not fit.
static const char* scr_compile_statement(ScriptFunction* f, int i) {
  ScriptStatement& s = f->statements[i];
  switch (s.kind) {
    case TYPE_OPERATION: return scr_compile_operation(f, s);
    case TYPE_CONDITION: {
      scr_compile_condition_text(f, s.text2, &s.tree1);
      int else_at = -1;
      int end = scr_scan_block(f, i, TYPE_CONDITION, TYPE_FINCONDITION, &else_at);
      // A false condition continues after its else, or after its closer when it has none. With the
      // if at 3, its else at 5 and its closer at 7, the if gets 6; without the else it would get
      // 8.
      s.jump = static_cast<int16_t>((else_at >= 0 ? else_at : end) + 1);
      break;
    }
    case TYPE_RETOUR: scr_write_back(s.text3, scr_translate_expression(f, s.text3)); break;
    case TYPE_ACTION: scr_compile_action(f, s); break;
    case TYPE_FOR:
      scr_compile_condition_text(f, s.text4, &s.tree3);
      scr_write_back(s.text3, scr_translate_expression(f, s.text3));
      scr_write_back(s.text2, scr_translate_expression(f, s.text2));
      // In a for statement tree1 is the counter, tree2 its start value and tree3 the condition
      // compiled above.
      s.tree1 = scr_bound_tree(f, s.text2);
      s.tree2 = scr_bound_tree(f, s.text3);
      // Just the first character counts: "++" steps by 1, and anything else, a missing text
      // included, steps by -1.
      s.for_step = static_cast<int16_t>(s.text1 && s.text1[0] == '+' ? 1 : -1);
      s.jump = static_cast<int16_t>(scr_scan_block(f, i, TYPE_FOR, TYPE_NEXT, nullptr) + 1);
      break;
    case TYPE_NEXT: scr_write_back(s.text2, scr_translate_expression(f, s.text2)); break;
    case TYPE_SWITCH:
    case TYPE_CASE:
      scr_write_back(s.text2, scr_translate_expression(f, s.text2));
      s.tree1 = scr_bound_tree(f, s.text2);
      break;
    case TYPE_ELSE:
      // Starting from the else, the scan is already at depth 1 of the if, so the first closer at
      // that level is the if's own. An else at 5 with the closer at 7 gets 8.
      s.jump = static_cast<int16_t>(
          scr_scan_block(f, i, TYPE_CONDITION, TYPE_FINCONDITION, nullptr) + 1);
      break;
    case TYPE_WHILE:
      scr_compile_condition_text(f, s.text2, &s.tree1);
      // If the closer is missing, scr_scan_block returns the last statement, so jump becomes
      // statement_count, one past the end.
      s.jump = static_cast<int16_t>(scr_scan_block(f, i, TYPE_WHILE, TYPE_ENDWHILE, nullptr) + 1);
      break;
    default: break;
  }
  return nullptr;
}

// Matches exact spellings only. The one-character case is settled before op[2] is read, so the
// lookup never runs past the terminator of a short text.
static ScriptOperationKind scr_operation_of(const char* op) {
  if (!op || !op[0]) return SCR_NO_OPERATOR;
  if (op[1] == 0) return op[0] == '=' ? SCR_ASSIGN : SCR_NO_OPERATOR;
  if (op[2] != 0) return SCR_NO_OPERATOR;
  if (op[1] == '=')
    return op[0] == '+' ? SCR_ADD_ASSIGN : op[0] == '-' ? SCR_SUBTRACT_ASSIGN : SCR_NO_OPERATOR;
  if (op[0] == '+' && op[1] == '+') return SCR_INCREMENT;
  if (op[0] == '-' && op[1] == '-') return SCR_DECREMENT;
  return SCR_NO_OPERATOR;
}

void scr_compile_function(ScriptFunction* function) {
  // Built-ins carry a nonzero native_kind and run through a callback, so there is nothing to
  // translate.
  if (!function || function->native_kind != 0) return;
  scr_init_string_pool();
  for (int i = 0; i < function->statement_count; ++i) {
    ScriptStatement& s = function->statements[i];
    scr_set_log_function(function->name);
    // Freed before the pointers are overwritten, and then nulled so that statement kinds which
    // build no tree do not keep an old one.
    scr_free_node(s.tree1);
    scr_free_node(s.tree2);
    scr_free_node(s.tree3);
    s.tree1 = s.tree2 = s.tree3 = nullptr;
    // This flag is shared state: it is cleared here and read once the statement is compiled, so a
    // failure counts only against the statement that caused it.
    scr_translation_failed = false;
    for (char* text : {s.text1, s.text2, s.text3})
      if (text && *text) scr_replace_char_literals(text, SCR_TEXT_SIZE);
    char source[2 * SCR_TEXT_SIZE];
    // Taken now because compiling replaces the texts with their encoded form, and the log needs
    // the readable one.
    scr_describe_statement(s, source, sizeof source);
    scr_init_string_pool();
    // A stored line of 11 is logged as 12; 0 means that no line is known. It must be set before
    // the statement is compiled, since warnings raised on the way read it.
    scr_compile_line = function->source_lines ? function->source_lines[i] + 1 : 0;
    const char* inert = scr_compile_statement(function, i);
    if (!inert && scr_translation_failed) inert = SCR_DOES_NOT_FIT;
    if (inert) scr_make_inert(s, source, scr_compile_line, inert);
    // An operation's text2 is not translated, so it still spells the operator here. For an inert
    // statement it is empty by now, which gives SCR_NO_OPERATOR.
    s.operation = scr_operation_of(s.text2);
    scr_plan_method(function, s);
  }
  scr_compile_line = 0;
  function->compiled = true;
}

// ---- linking ------------------------------------------------------------------------------------

static void scr_add_builtins(ScriptProgram* program) {
  const ScriptHostEntry* rows = scr_imports.rules_host_table;
  if (!rows) return;
  int row = 0;
  while (rows[row].kind != SCR_HOST_END) row++;
  // The host table holds two runs of rows, each closed by SCR_HOST_END. The loop above passes the
  // first, and this one steps over its end mark and reads the callbacks of the second.
  for (row++; rows[row].kind != SCR_HOST_END; ++row) {
    const char* prototype = rows[row].name ? rows[row].name : "";
    const char* open = strchr(prototype, '(');
    // The name ends at the '(' or, without one, at the end of the text. In "int rnd(int n)" end is
    // 7, and a start of 4 makes the copy below take 3 characters, "rnd".
    int end = open ? static_cast<int>(open - prototype) : static_cast<int>(strlen(prototype));
    int start = scr_name_start_at(prototype, end);
    char name[SCR_TEXT_SIZE];
    snprintf(name, sizeof name, "%.*s", end - start, prototype + start);
    // Only this row is dropped and the loop goes on, so each built-in that finds no room is named
    // in the log.
    if (scr_chain_length(program) >= SCR_FUNCTION_TABLE_SIZE) {
      scr_print("script: function table full, built-in %s left out", name);
      continue;
    }
    ScriptFunction* function = scr_add_function(name, program, 1);
    char* parameters = scr_inside_parens(prototype);
    // A parameter list that fails to parse leaves the built-in with no parameters rather than with
    // part of them.
    if (parameters && *parameters && !scr_parse_parameters(function, parameters))
      function->param_count = 0;
    // 1 selects the int callback and 2 the float one; a row with both counts as int.
    function->native_kind = rows[row].int_callback ? 1 : 2;
    function->int_callback = rows[row].int_callback;
    function->float_callback = rows[row].float_callback;
    scr_clear_parameters(function);  // a callback may read records past its prototype's
  }
}

bool scr_link_program(ScriptProgram* program) {
  scr_construct_programs();
  // After a successful link the call returns at once, since another pass would add the built-ins
  // again.
  if (program->linked) return true;
  // Built-ins and host tables have to be in place before anything is compiled, because compiling
  // resolves names against them.
  scr_add_builtins(program);
  scr_bind_host_tables(program);
  if (!program->loop_function) {
    char label[32];
    // The link's own line, not one of the parse log's, which are printed as 'table "X" rules: '
    // followed by the problem.
    scr_print("script: the program of table \"%s\" has no LOOP function and is not run",
              scr_program_label(program, label, sizeof label));
    return false;
  }
  scr_compile_function(program->loop_function);
  scr_compile_function(program->open_function);
  scr_compile_function(program->close_function);
  int index = 0;
  // Table positions follow list order, and functions beyond SCR_FUNCTION_TABLE_SIZE get no entry.
  for (ScriptFunction* f = program->function_list; f && index < SCR_FUNCTION_TABLE_SIZE;
       f = f->next)
    program->function_table[index++] = f;
  for (int k = 0; k < index; ++k) scr_compile_function(program->function_table[k]);
  ScriptFunction* entries[] = {program->open_function, program->loop_function,
                               program->close_function};
  // The entry functions receive the table through their own pointers, whether or not the function
  // list holds them too.
  for (ScriptFunction* entry : entries)
    if (entry)
      memcpy(entry->function_table, program->function_table, sizeof program->function_table);
  // Each function works from its own copy, taken once the table is complete; a later change to the
  // program's table would not reach it.
  for (int k = 0; k < index; ++k)
    memcpy(program->function_table[k]->function_table, program->function_table,
           sizeof program->function_table);
  // Only int and float globals have a start value to copy; the other kinds are left as they are.
  for (int g = 0; g < program->global_count; ++g) {
    ScriptVariable& global = program->globals[g];
    if (global.kind == SCR_KIND_INT) global.int_value = global.initial_int;
    if (global.kind == SCR_KIND_FLOAT) global.float_value = global.initial_float;
  }
  program->linked = true;
  return true;
}
