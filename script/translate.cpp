// The translator from expression text to EncodedExpression (see translate.h).
//
// Sections: work-string pool; name lookups; operand decomposition; expressions; conditions and
// argument lists; methods, character literals and value targets.
#include "script/internal/translate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "script/internal/parser.h"
#include "script/internal/strings.h"

// ---- work-string pool ---------------------------------------------------------------------------

// Strings are taken in order and all given back at once, so the busy ones are always the first
// scr_work_used; a call binding a char * argument takes one every time. The block is taken on
// first use and freed by the reset.
void scr_init_string_pool() {
  if (!scr_work_strings)
    scr_work_strings = static_cast<char(*)[SCR_WORK_STRING_SIZE]>(
        calloc(SCR_WORK_STRING_COUNT, SCR_WORK_STRING_SIZE));
  // Every string handed out before this becomes free for reuse, so a translation result must be
  // consumed or copied before the pool starts over.
  scr_work_used = 0;
}

char* scr_take_string() {
  if (!scr_work_strings) scr_init_string_pool();
  // Strings are not given back one by one, so a full pool stays full until scr_init_string_pool
  // runs.
  if (scr_work_used == SCR_WORK_STRING_COUNT) return nullptr;
  char* string = scr_work_strings[scr_work_used++];
  // A reused string still holds its old text; scr_join appends with strcat and needs it empty.
  string[0] = 0;
  return string;
}

// When the pool is full it starts over from the first string, which overwrites texts taken
// earlier. It suits only a caller that no longer needs those.
char* scr_take_string_recycling() {
  char* string = scr_take_string();
  if (string) return string;
  scr_init_string_pool();
  return scr_take_string();
}

// Joins pieces into a new work string; a result over 127 characters or an empty pool fails the
// translation and gives an empty text.
static char* scr_join(std::initializer_list<const char*> pieces) {
  size_t length = 0;
  // Measuring before taking a string keeps an oversized result from using up a pool entry and
  // guarantees that the appends below fit.
  for (const char* piece : pieces) length += strlen(piece);
  char* out = length < SCR_WORK_STRING_SIZE ? scr_take_string() : nullptr;
  if (!out) {
    // The failure is recorded in a flag and a valid empty text is returned, so nested joins need
    // no null checks. Whoever uses the translation has to look at the flag.
    scr_translation_failed = true;
    scr_empty_piece[0] = 0;
    return scr_empty_piece;
  }
  for (const char* piece : pieces) strcat(out, piece);
  return out;
}

char* scr_concat(const char* left, const char* right) { return scr_join({left, right}); }

static const char* scr_index_text(int index, char* out) {
  // The offset makes index 0 to 127 the bytes 128 to 255, so an index can neither end the text as
  // a zero byte nor look like an ASCII operator. Index 3 becomes 131. `out` needs two bytes.
  out[0] = static_cast<char>(index + 128);
  out[1] = 0;
  return out;
}

// ---- name lookups -------------------------------------------------------------------------------

static int scr_find_variable(const ScriptVariable* variables, int count, const char* name) {
  // The search stops at 128 rows because an encoded index has room for no more. Rows without a
  // name are passed over.
  for (int i = 0; i < count && i < 128; ++i)
    if (variables[i].name && strcmp(variables[i].name, name) == 0) return i;
  return -1;
}

int scr_find_host_variable(const ScriptFunction* function, const char* name) {
  const ScriptHostEntry* rows = function->host_table;
  // The table has no count: the row with kind SCR_HOST_END closes it. A null table gives -1.
  for (int i = 0; rows && rows[i].kind != SCR_HOST_END && i < 128; ++i)
    if (rows[i].name && strcmp(rows[i].name, name) == 0) return i;
  return -1;
}

int scr_find_context_field(const ScriptFunction* function, const char* name) {
  const ScriptContextField* fields = function->context_fields;
  // Here a kind of -1 closes the table, and again 128 rows are the limit.
  for (int i = 0; fields && fields[i].kind != -1 && i < 128; ++i)
    if (fields[i].name && strcmp(fields[i].name, name) == 0) return i;
  return -1;
}

int scr_find_local(const ScriptFunction* function, const char* name) {
  return scr_find_variable(function->locals, function->local_count, name);
}
int scr_find_parameter(const ScriptFunction* function, const char* name) {
  return scr_find_variable(function->params, function->param_count, name);
}
int scr_find_global(const ScriptFunction* function, const char* name) {
  return function->globals ? scr_find_variable(function->globals, function->global_count, name)
                           : -1;
}

int scr_find_function(const ScriptFunction* function, const char* name) {
  int index = 0;
  // The index is the function's position in the linked list, which scr_function_at walks again, so
  // reordering the list invalidates encoded calls. A function behind the table size counts as not
  // found.
  for (const ScriptFunction* f = function->function_list; f; f = f->next, ++index)
    if (f->name && strcmp(f->name, name) == 0) return index < SCR_FUNCTION_TABLE_SIZE ? index : -1;
  return -1;
}

ScriptFunction* scr_function_at(const ScriptFunction* function, int index) {
  ScriptFunction* f = function->function_list;
  for (int i = 0; f && i < index; ++i) f = f->next;
  // A negative index skips the loop and would otherwise give the first function. An index past the
  // end gives null from the walk itself.
  return index >= 0 ? f : nullptr;
}

int scr_classify_memory_builtin(const char* name) {
  char work[SCR_EDIT_SIZE];
  snprintf(work, sizeof work, "%s", name);
  // Blanks are removed from a copy, so "memset " still matches and the caller's text is untouched.
  scr_strip_blanks(work);
  if (strcmp(work, "memset") == 0) return 0;
  if (strcmp(work, "memcpy") == 0) return 1;
  if (strcmp(work, "free") == 0) return 2;
  return -1;
}

// ---- operand decomposition ----------------------------------------------------------------------

struct ScriptMaths {
  const char* name;
  char letter;
};
// Longer names first, so that acos is not taken for cos.
static const ScriptMaths scr_maths[] = {{"acos", 'z'}, {"cos", 'Z'}, {"sqrt", 'Y'},
                                        {"asin", 'w'}, {"sin", 'W'}, {"abs", 'U'}};

static char scr_maths_letter_exact(const char* name) {
  // Needs the whole name to match, for a name already cut off before its '('.
  for (const ScriptMaths& m : scr_maths)
    if (strcmp(m.name, name) == 0) return m.letter;
  return 0;
}

static char scr_maths_letter_within(const char* text) {
  // Finds a name anywhere in the text, which is why the order of the table matters here.
  for (const ScriptMaths& m : scr_maths)
    if (strstr(text, m.name)) return m.letter;
  return 0;
}

static bool scr_has_top_operator(const char* text) {
  int depth = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '(') depth++;
    if (*p == ')') depth--;
    // Square brackets do not raise the depth, so the '+' in "a[i+1]" counts. scr_infix_split then
    // finds no balanced split and the text goes to scr_translate_bracketed. A leading sign counts
    // as an operator too.
    if (depth == 0 && strchr("^|+-*/%", *p)) return true;
  }
  return false;
}

static void scr_copy_bounded(char* out, size_t size, const char* from, size_t count) {
  // A cut text would translate to something else than was written, so the cut marks the whole
  // translation as failed.
  if (count >= size) {
    count = size - 1;
    scr_translation_failed = true;
  }
  memcpy(out, from, count);
  out[count] = 0;
}

// An operand split into its variable name, the encoded subscript and the encoded member suffix.
struct ScriptOperand {
  char base[SCR_EDIT_SIZE];  // the text without its subscript, member still attached
  char name[SCR_EDIT_SIZE];  // the variable name
  const char* subscript;     // encoded subscript, or null
  const char* member;        // encoded member suffix ("~" m [":(" s ")"]), or null
  int member_dot;            // index of the member '.' in base, or -1
};

static void scr_decompose_operand(ScriptFunction* f, const char* text, ScriptOperand* operand) {
  int sub = -1, dot = -1;
  // For "a[2].x" the offsets are 1 and 4. The subscript becomes "2", base becomes "a.x" and
  // member_dot becomes 1.
  scr_split_operand(text, &sub, &dot);
  operand->subscript = nullptr;
  operand->member = nullptr;
  operand->member_dot = -1;
  int close = sub >= 0 ? scr_matching_bracket(text, sub) : -1;
  if (sub >= 0 && close > sub) {
    char inner[SCR_EDIT_SIZE];
    // The subscript is a full expression and is translated recursively, into a work string that
    // outlives this buffer.
    scr_copy_bounded(inner, sizeof inner, text + sub + 1, static_cast<size_t>(close - sub - 1));
    operand->subscript = scr_translate_expression(f, inner);
    scr_copy_bounded(operand->base, sizeof operand->base, text, static_cast<size_t>(sub));
    strncat(operand->base, text + close + 1, sizeof operand->base - strlen(operand->base) - 1);
    // Cutting out the subscript moved the dot, so its offset is looked up again in the shortened
    // base.
    const char* after = strchr(operand->base + sub, '.');
    operand->member_dot = after ? static_cast<int>(after - operand->base) : -1;
  } else {
    // A text such as "P.b[1]" also comes here: base keeps the brackets, and scr_encode_member
    // handles them as the member's own.
    scr_copy_bounded(operand->base, sizeof operand->base, text, strlen(text));
    operand->member_dot = dot;
  }
  // The name still includes the member at this point; scr_encode_member cuts it off, so name
  // lookups for a member access must come after that call.
  snprintf(operand->name, sizeof operand->name, "%s", operand->base);
}

// Cuts the member off the name and encodes it against the variable's struct type.
static void scr_encode_member(ScriptFunction* f, ScriptOperand* operand) {
  if (operand->member_dot < 0) return;
  operand->name[operand->member_dot] = 0;
  char member_name[SCR_EDIT_SIZE];
  snprintf(member_name, sizeof member_name, "%s", operand->base + operand->member_dot + 1);
  const char* member_subscript = nullptr;
  if (char* bracket = strchr(member_name, '[')) {
    int close = scr_matching_bracket(member_name, static_cast<int>(bracket - member_name));
    // An unclosed bracket is dropped and the member is encoded without a subscript.
    if (close > 0) {
      member_name[close] = 0;
      member_subscript = scr_translate_expression(f, bracket + 1);
    }
    *bracket = 0;
  }
  // -1 stands for a variable without a struct type or one that is in none of the three tables; the
  // member search is then skipped.
  int type = -1;
  int local = scr_find_local(f, operand->name), param = scr_find_parameter(f, operand->name),
      global = scr_find_global(f, operand->name);
  if (local >= 0) type = f->locals[local].struct_type;
  if (param >= 0) type = f->params[param].struct_type;
  if (global >= 0) type = f->globals[global].struct_type;
  int member = -1;
  if (type >= 0 && f->struct_types && type < *f->struct_type_count)
    member = scr_find_member(&f->struct_types[type], member_name);
  // A member that was not found keeps index -1 and is encoded as byte 127, just below the range of
  // real indexes.
  char index[2];
  scr_index_text(member, index);
  operand->member = member_subscript ? scr_join({"~", index, ":(", member_subscript, ")"})
                                     : scr_join({"~", index});
}

// Builds letter, index byte, optional ":(" subscript ")" and optional member. A variable at index
// 3 with subscript "2" gives its letter, byte 131 and ":(2)".
static char* scr_variable_form(char letter, int index, const char* subscript, const char* member) {
  char letter_text[2] = {letter, 0}, index_text[2];
  scr_index_text(index, index_text);
  if (subscript)
    return scr_join({letter_text, index_text, ":(", subscript, ")", member ? member : ""});
  return scr_join({letter_text, index_text, member ? member : ""});
}

static char* scr_wrap(const char* text, bool wrapped) {
  // The unwrapped case is joined as well, because the text is often a caller's local buffer and
  // the result must live on in the pool.
  return wrapped ? scr_join({"(", text, ")"}) : scr_join({text});
}

static char* scr_call_form(ScriptFunction* f, int index, const char* call_text) {
  char high[2], low[2];
  // One byte cannot number all functions, so the index is split in base 127: 130 becomes 1 and 3,
  // written as bytes 129 and 131.
  scr_index_text(index / 127, high);
  scr_index_text(index % 127, low);
  char* inside = scr_inside_parens(call_text);
  char arguments[SCR_EDIT_SIZE] = "";
  // The arguments are copied out of scr_enclosed because translating them may call
  // scr_inside_parens again for a nested call.
  if (inside) snprintf(arguments, sizeof arguments, "%s", inside);
  // The argument list comes back in a shared buffer, and the join copies it before another list
  // can replace it.
  return scr_join({"F", high, low, "(", scr_translate_argument_list(arguments, f), ")"});
}

static char* scr_maths_form(ScriptFunction* f, char letter, const char* text, bool wrapped) {
  char* inside = scr_inside_parens(text);
  // A maths name without brackets behind it is no call; null lets the caller go on to its next
  // case.
  if (!inside) return nullptr;
  char argument[SCR_EDIT_SIZE];
  // Copied for the same reason as in scr_call_form: the argument may hold a call of its own, as in
  // sin(cos(x)).
  snprintf(argument, sizeof argument, "%s", inside);
  char letter_text[2] = {letter, 0};
  return scr_wrap(scr_join({letter_text, "(", scr_translate_expression(f, argument), ")"}),
                  wrapped);
}

// The name before the first '(' of a text, or an empty name.
static void scr_call_name(const char* text, char* name, size_t size) {
  const char* open = strchr(text, '(');
  // Without a '(' the precision is 0 and the name comes out empty.
  snprintf(name, size, "%.*s", open ? static_cast<int>(open - text) : 0, text);
}

// ---- expressions --------------------------------------------------------------------------------

static char* scr_translate_operand(ScriptFunction* f, const char* text, bool wrapped) {
  ScriptOperand operand;
  scr_decompose_operand(f, text, &operand);
  // Host variables and context fields are compared with the base, member included, so a dotted
  // name can match one of their rows as a whole.
  int host = scr_find_host_variable(f, operand.base);
  int context = scr_find_context_field(f, operand.base);
  int function = -1;
  bool maths = false, number = false;
  if (strchr(operand.base, '(')) {
    char name[SCR_EDIT_SIZE];
    scr_call_name(operand.base, name, sizeof name);
    function = scr_find_function(f, name);
    // A script function hides a maths function of the same name, since the maths table is
    // consulted only when the function lookup fails.
    maths = function < 0 && scr_maths_letter_exact(name);
  } else {
    number = operand.base[0] >= '0' && operand.base[0] <= '9';
  }
  // The member is cut only from what can be a variable. Cutting "1.5" at its dot would leave the
  // name "1", and a dot in a call may belong to an argument.
  if (host < 0 && context < 0 && function < 0 && !maths && !number) scr_encode_member(f, &operand);
  int local = scr_find_local(f, operand.name), param = scr_find_parameter(f, operand.name),
      global = scr_find_global(f, operand.name);
  // No member is passed, because the host row was found with the member as part of its name.
  if (host >= 0) return scr_variable_form(SCR_OP_HOST, host, operand.subscript, nullptr);
  // Taking both branches together, a name resolves as host, context, local, function, parameter,
  // then global. This branch holds the cases where no local, global or function matches.
  if (local < 0 && global < 0 && function < 0) {
    if (context >= 0) return scr_variable_form(SCR_OP_CONTEXT, context, nullptr, nullptr);
    if (param >= 0)
      return scr_variable_form(SCR_OP_PARAM, param, operand.subscript, operand.member);
    if (char letter = scr_maths_letter_within(text))
      if (char* form = scr_maths_form(f, letter, text, wrapped)) return form;
    // A number goes out as written. Any other unknown text is reported, yet it is still returned
    // unchanged, so the report alone does not stop the translation.
    if (!number) scr_report_error(text, "unknown operand or variable not initialized...");
    return scr_wrap(text, wrapped);
  }
  if (context >= 0) return scr_variable_form(SCR_OP_CONTEXT, context, nullptr, nullptr);
  if (local >= 0) return scr_variable_form(SCR_OP_LOCAL, local, operand.subscript, operand.member);
  // The arguments come from the operand's own text: the decomposition took the first subscript
  // of the whole operand, which belongs to an argument.
  if (function >= 0) return scr_call_form(f, function, text);
  if (param >= 0) return scr_variable_form(SCR_OP_PARAM, param, operand.subscript, operand.member);
  return scr_variable_form(SCR_OP_GLOBAL, global, operand.subscript, operand.member);
}

// The index of the operator that splits an infix text, or -1: the leftmost '-' or '+' with both
// sides balanced, else the leftmost of the others.
static int scr_infix_split(const char* text) {
  // In "a*(b+c)" the '+' is tried first but leaves "a*(b" unbalanced on its left, so the second
  // round splits at the '*', index 1.
  int length = static_cast<int>(strlen(text));
  for (const char* operators : {"-+", "%*/^|"})
    for (int i = 0; i < length; ++i)
      if (strchr(operators, text[i]) && scr_is_balanced_text(text, i) &&
          scr_is_balanced_text(text + i + 1, length - i - 1))
        return i;
  return -1;
}

// An operator stands only inside brackets: a subscripted operand resolved globals first.
static char* scr_translate_bracketed(ScriptFunction* f, const char* text, bool wrapped) {
  if (!strchr(text, '[')) {
    // Without a '[' the text is tried as a maths call, then as a script function call, and
    // otherwise passed on as it stands.
    if (char letter = scr_maths_letter_within(text))
      if (char* form = scr_maths_form(f, letter, text, wrapped)) return form;
    char name[SCR_EDIT_SIZE];
    scr_call_name(text, name, sizeof name);
    int function = strchr(text, '(') ? scr_find_function(f, name) : -1;
    if (function >= 0) return scr_wrap(scr_call_form(f, function, text), wrapped);
    return scr_wrap(text, wrapped);
  }
  ScriptOperand operand;
  // For "a[i+1]" this translates "i+1" as the subscript and leaves "a" as the name.
  scr_decompose_operand(f, text, &operand);
  scr_encode_member(f, &operand);
  // Without a subscript of its own the brackets are an array member's ("P.b[i+1]").
  if (!operand.subscript && !operand.member) return scr_wrap(text, wrapped);
  // These lookups need the name without its member, so they follow scr_encode_member.
  int global = scr_find_global(f, operand.name), local = scr_find_local(f, operand.name),
      param = scr_find_parameter(f, operand.name), host = scr_find_host_variable(f, operand.name);
  if (global >= 0)
    return scr_variable_form(SCR_OP_GLOBAL, global, operand.subscript, operand.member);
  if (local >= 0) return scr_variable_form(SCR_OP_LOCAL, local, operand.subscript, operand.member);
  if (param >= 0)
    return scr_variable_form(SCR_OP_PARAM, param, operand.subscript,
                             operand.subscript ? nullptr : operand.member);
  // A host variable is accepted here only with a subscript of its own.
  if (host >= 0 && operand.subscript)
    return scr_variable_form(SCR_OP_HOST, host, operand.subscript, nullptr);
  return scr_wrap(text, wrapped);
}

// Removes the outer pair of a parenthesised text; true when it did.
static bool scr_unwrap(char* text) {
  if (!scr_is_parenthesized(text)) return false;
  size_t length = strlen(text);
  // The last character goes only when it closes the outer pair: "(a+b)" becomes "a+b". A pair that
  // does not close loses just its '(', so "(a" becomes "a".
  if (length >= 2 && text[length - 1] == ')' &&
      scr_find_top_level_char(')', text) == static_cast<int>(length) - 1)
    text[length - 1] = 0;
  // The length is taken after the cut above, and the count includes the terminating zero.
  memmove(text, text + 1, strlen(text));
  return true;
}

// Removes every enclosing pair, as the evaluators do, so that ((g)) is g; true when it removed
// one. The result is wrapped once again where the translation wraps it.
static bool scr_unwrap_all(char* text) {
  bool wrapped = false;
  while (text[0] && scr_unwrap(text)) wrapped = true;
  // The number of pairs is not kept: ((g)) and (g) both report true and are wrapped once.
  return wrapped;
}

char* scr_translate_expression(ScriptFunction* function, const char* text) {
  // The empty result also serves a leading sign: "-5" splits at index 0 into an empty left side
  // and "5", and is joined again as "-5".
  if (!text || !*text) return scr_join({""});
  char source[SCR_EDIT_SIZE];
  // The split below writes a zero into the text, so it works on a copy.
  scr_copy_bounded(source, sizeof source, text, strlen(text));
  bool wrapped = scr_unwrap_all(source);
  // String texts are handled before the operator search, or a '-' or '/' inside the quotes would
  // split them.
  if (source[0] == '"') {
    scr_strip_blanks_outside_quotes(source);
    return scr_join({source});
  }
  // Operators inside call brackets do not count, so "f(a+b)" is a single operand here and its
  // argument is translated by the call form.
  if (!scr_has_top_operator(source)) return scr_translate_operand(function, source, wrapped);
  int split = scr_infix_split(source);
  if (split < 0) return scr_translate_bracketed(function, source, wrapped);
  char op[2] = {source[split], 0};
  source[split] = 0;
  // Both sides are separate work strings, so translating the right one leaves the left one intact
  // unless the pool is reset in between.
  char* left = scr_translate_expression(function, source);
  char* right = scr_translate_expression(function, source + split + 1);
  // The parts are joined in source order without new brackets, so "a-b+c" keeps its flat form
  // although it was split at the '-'. The grouping is left to whoever evaluates the text.
  return wrapped ? scr_join({"(", left, op, right, ")"}) : scr_join({left, op, right});
}

// ---- conditions and argument lists --------------------------------------------------------------

static const char scr_comparison_letters[] = "abcdef";

char* scr_translate_condition(ScriptFunction* function, const char* text) {
  if (!text) return nullptr;
  char source[SCR_EDIT_SIZE];
  scr_copy_bounded(source, sizeof source, text, strlen(text));
  // One pair is removed here, and it is put back around the result.
  bool wrapped = scr_unwrap(source);
  if (!strchr(source, '&') && !strchr(source, '|')) {
    // The kind is the index into the letters: 'a' for "!=", 'b' for "==", 'c' for "<=", 'd' for
    // ">=", 'e' for "<" and 'f' for ">".
    char letter[2] = {scr_comparison_letters[scr_comparison_kind(source)], 0};
    char* left_text = scr_condition_left(source);
    char* right_text = scr_condition_right(source);
    if (!source[strcspn(source, "!<=>")]) {  // no comparison at all: a != 0
      // The right side is an allocated empty text at this point and has to be freed before it is
      // replaced.
      free(right_text);
      right_text = scr_copy_text("0");
      letter[0] = 'a';
    }
    char* left = scr_translate_expression(function, left_text);
    char* right = scr_translate_expression(function, right_text);
    // The translations are work strings that do not point into these copies, so the copies can go
    // before the join.
    free(left_text);
    free(right_text);
    return wrapped ? scr_join({"(", left, letter, right, ")"}) : scr_join({left, letter, right});
  }
  int length = static_cast<int>(strlen(source));
  for (int i = 0; i + 1 < length; ++i) {
    char connective = 0;
    if (source[i] == '|' && source[i + 1] == '|')
      connective = '|';
    else if (source[i] == '&' && source[i + 1] == '&')
      connective = '&';
    // Both sides must be balanced, which skips a connective inside brackets. The leftmost one that
    // passes splits the text, with no precedence of && over ||.
    if (!connective || !scr_is_balanced_text(source, i) ||
        !scr_is_balanced_text(source + i + 2, length - i - 2))
      continue;
    // The zero ends the left side at the first connective character and i + 2 steps over both:
    // "a==1&&b==2" splits at 4 and the right side starts at 6.
    source[i] = 0;
    char* left = scr_translate_condition(function, source);
    char* right = scr_translate_condition(function, source + i + 2);
    // A side that cannot be translated makes the whole condition null, so callers have to check
    // for that besides the failure flag.
    if (!left || !right) return nullptr;
    char op[2] = {connective, 0};
    return wrapped ? scr_join({"(", left, op, right, ")"}) : scr_join({left, op, right});
  }
  // Reached when no doubled connective splits the text evenly, for example with a single '&'
  // alone.
  return nullptr;
}

char* scr_translate_argument_list(const char* text, ScriptFunction* function) {
  // The list is collected in a local buffer because an argument can be a call, whose own list
  // overwrites scr_argument_result in the middle of this loop.
  char result[SCR_EDIT_SIZE] = "";
  if (text && *text) {
    char rest[SCR_EDIT_SIZE];
    scr_copy_bounded(rest, sizeof rest, text, strlen(text));
    scr_strip_blanks_outside_quotes(rest);
    for (char* piece = rest;;) {
      // The comma must be outside brackets and quotes, so "f(a,b),c" is two arguments: "f(a,b)"
      // and "c".
      int comma = scr_find_argument_comma(piece);
      if (comma >= 0) piece[comma] = 0;
      const char* code = scr_translate_expression(function, piece);
      // The two extra bytes are for the comma and the terminating zero. A piece that does not fit
      // is left out and the translation is marked as failed.
      if (strlen(result) + strlen(code) + 2 > sizeof result)
        scr_translation_failed = true;
      else {
        strcat(result, code);
        if (comma >= 0) strcat(result, ",");
      }
      if (comma < 0) break;
      piece += comma + 1;
    }
  }
  // The shared buffer is filled last; the result holds until the next list is translated. A null
  // or empty text gives an empty list.
  memcpy(scr_argument_result, result, sizeof result);
  return scr_argument_result;
}

// ---- methods, character literals and value targets ----------------------------------------------

char* scr_translate_method(ScriptFunction* function, const char* text) {
  const char* dot = strchr(text, '.');
  const char* open = strchr(text, '(');
  // A method call needs a dot ahead of its first '('; in "f(a.x)" the bracket comes first and the
  // answer is null.
  if (!dot || !open || open < dot) return nullptr;
  char word[SCR_EDIT_SIZE];
  snprintf(word, sizeof word, "%.*s", static_cast<int>(open - dot - 1), dot + 1);
  static const char* const matrix_methods[] = {"Id", "Rotation", "Translation", "Scaling"};
  static const char* const vector_methods[] = {"Zero", "Init"};
  const char* letter = nullptr;
  int method = -1;
  // The method number is the position in its table, so the order of the names is part of the
  // encoding: "Translation" is 2 and goes out as byte 130.
  for (int k = 0; k < 4; ++k)
    if (strcmp(word, matrix_methods[k]) == 0) letter = "M", method = k;
  for (int k = 0; k < 2; ++k)
    if (strcmp(word, vector_methods[k]) == 0) letter = "N", method = k;
  if (!letter) return nullptr;
  char object[SCR_EDIT_SIZE];
  snprintf(object, sizeof object, "%.*s", static_cast<int>(dot - text), text);
  scr_strip_blanks(object);
  char* object_code = scr_translate_expression(function, object);
  // Fetched after the object has been translated, since that may use the same enclosed-text
  // buffer.
  char* inside = scr_inside_parens(text);
  char arguments[SCR_EDIT_SIZE] = "";
  if (inside) snprintf(arguments, sizeof arguments, "%s", inside);
  char method_text[2];
  scr_index_text(method, method_text);
  char* form = scr_join({letter, method_text, ":", object_code, "(",
                         scr_translate_argument_list(arguments, function), ")"});
  // The copy frees the result from the work-string pool; it stays valid until the next method is
  // translated.
  snprintf(scr_method_result, sizeof scr_method_result, "%s", form);
  return scr_method_result;
}

static int scr_char_literal_code(const char* inner) {
  // The inner text here is a backslash and a '0'; the next test is for a lone backslash. Anything
  // else gives its first character as a signed value, so byte 200 becomes -56.
  if (strcmp(inner, "\\0") == 0) return 0;
  if (strcmp(inner, "\\") == 0) return 92;
  if (strcmp(inner, "\"") == 0) return 34;
  return static_cast<signed char>(inner[0]);
}

// Character literals outside double-quoted texts become their decimal codes.
void scr_replace_char_literals(char* text, int size) {
  char out[SCR_EDIT_SIZE];
  int kept = 0;
  bool quoted = false;
  // The margin of 12 leaves room for one more decimal code, at most four characters such as
  // "-128", and the zero.
  for (int i = 0; text[i] && kept < SCR_EDIT_SIZE - 12;) {
    char c = text[i];
    if (c == '"') quoted = !quoted;
    // An apostrophe inside a quoted text is copied like any other character; outside, x='A'
    // becomes x=65.
    if (c != '\'' || quoted) {
      out[kept++] = c;
      i++;
      continue;
    }
    const char* close = strchr(text + i + 1, '\'');
    if (!close) break;  // an unclosed quote drops the rest
    char inner[SCR_EDIT_SIZE];
    snprintf(inner, sizeof inner, "%.*s", static_cast<int>(close - text - i - 1), text + i + 1);
    printf(">>>%s<<<\n", inner);
    kept += snprintf(out + kept, sizeof out - static_cast<size_t>(kept), "%d",
                     scr_char_literal_code(inner));
    // Continues behind the closing apostrophe, which would otherwise be read as the start of
    // another literal.
    i = static_cast<int>(close - text) + 1;
  }
  out[kept] = 0;
  // The text can grow, as a three-character literal may become "-128", so the caller's buffer size
  // is checked before copying back.
  if (kept >= size) {
    scr_translation_failed = true;
    kept = size - 1;
    out[kept] = 0;
  }
  memcpy(text, out, static_cast<size_t>(kept) + 1);
}

static bool scr_operand_is_value(ScriptFunction* f, const char* text) {
  // A value here is a whole variable with a struct type, with or without a subscript. Calls and
  // member accesses are not, whatever their type.
  if (strchr(text, '(')) return false;
  char name[SCR_EDIT_SIZE];
  snprintf(name, sizeof name, "%s", text);
  int sub = -1, dot = -1;
  scr_split_operand(name, &sub, &dot);
  if (dot >= 0) return false;
  // The subscript is cut off because the tables hold the bare variable name.
  if (sub >= 0) name[sub] = 0;
  int local = scr_find_local(f, name), param = scr_find_parameter(f, name),
      global = scr_find_global(f, name);
  if (local >= 0) return f->locals[local].struct_type >= 0;
  if (param >= 0) return f->params[param].struct_type >= 0;
  if (global >= 0) return f->globals[global].struct_type >= 0;
  return false;
}

bool scr_is_value_target(ScriptFunction* function, const char* text) {
  if (!text || !*text) return false;
  char source[SCR_EDIT_SIZE];
  snprintf(source, sizeof source, "%s", text);
  scr_unwrap_all(source);
  if (!scr_has_top_operator(source)) return scr_operand_is_value(function, source);
  int split = scr_infix_split(source);
  // Operators that stand only in a subscript, as in "v[i+1]", leave a single operand.
  if (split < 0) return scr_operand_is_value(function, source);
  source[split] = 0;
  // One struct operand on either side is enough: with a struct variable v, "2*v" is a value target
  // through its right side.
  return scr_is_value_target(function, source) || scr_is_value_target(function, source + split + 1);
}
