// The function body parser: statements are read one at a time, sorted by the words they contain
// and appended as flat records, with a stack of open blocks turning nesting into pairs of opening
// and closing statements (see parser.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/internal/parser.h"
#include "script/internal/strings.h"

// ---- statement reading --------------------------------------------------------------------------

void scr_read_statement(TextStream* stream, char* destination) {
  // The mark stays at the start of this statement, and the helpers below go back to it to read a
  // head again. A statement ends at a line break or ';' outside parentheses, so "for
  // (i=0;i<3;i++)" comes out whole. The ';' is kept in the text, the line break is not.
  scr_stream_set_mark(stream);
  int depth = 0, kept = 0;
  while (scr_stream_has_text(stream)) {
    char c = stream->data[stream->position];
    if (depth == 0 && (c == '\r' || c == '\n')) {
      scr_stream_get_char(stream);
      break;
    }
    if (c == '(') depth++;
    if (c == ')') depth--;
    // Characters beyond the buffer are dropped but still read, so the stream ends up behind the
    // whole statement either way.
    if (kept < SCR_TEXT_SIZE - 1) destination[kept++] = c;
    scr_stream_get_char(stream);
    if (depth == 0 && c == ';') break;
  }
  destination[kept] = 0;
}

// Decides by which comes first after the mark, outside parentheses: ';' means a braceless body,
// '{' a braced one, and neither gives false. "if (a) b=1;" is true, "if (a) {" is false, and the
// semicolons of a for header are passed over. The scan uses its own index, so the stream is left
// at the mark.
bool scr_body_is_single_statement(TextStream* stream) {
  scr_stream_to_mark(stream);
  int depth = 0;
  bool single = false;
  for (int32_t p = stream->position; p < stream->end; ++p) {
    char c = stream->data[p];
    if (c == '(') depth++;
    if (c == ')') depth--;
    if (depth != 0) continue;
    if (c == ';') {
      single = true;
      break;
    }
    if (c == '{') break;
  }
  return single;
}

// Starts from the mark and leaves the stream just behind the ')' that matches the first '(',
// nested pairs included, which is where the body of a head begins.
void scr_skip_parenthesized(TextStream* stream) {
  scr_stream_to_mark(stream);
  scr_stream_skip_to('(', stream);
  int depth = 0;
  while (scr_stream_has_text(stream)) {
    char c = scr_stream_get_char(stream);
    if (c == '(') depth++;
    if (c == ')' && --depth == 0) return;
  }
}

// Leaves the stream just behind the first "else" after the mark, or at its end when there is none.
void scr_skip_past_else(TextStream* stream) {
  scr_stream_to_mark(stream);
  while (scr_stream_has_text(stream)) {
    if (stream->end - stream->position >= 4 &&
        memcmp(stream->data + stream->position, "else", 4) == 0) {
      stream->position += 4;
      return;
    }
    scr_stream_get_char(stream);
  }
}

// ---- statement texts ----------------------------------------------------------------------------

static bool scr_copy_until(const char* from, char stop, char* out) {
  // Without the stop character, out is left untouched and the caller must not read it.
  const char* at = strchr(from, stop);
  if (!at) return false;
  snprintf(out, SCR_TEXT_SIZE, "%.*s", static_cast<int>(at - from), from);
  return true;
}

// Splits a header whose blanks are already removed: "i=0;i<3;i++" gives variable "i", start "0",
// condition "i<3" and step "++". The condition needs its own ';' behind it. Each output must hold
// SCR_TEXT_SIZE characters, and the later ones may be unset when this returns false.
bool scr_split_for_header(const char* text, char* variable, char* start, char* condition,
                          char* step) {
  step[0] = 0;
  if (strstr(text, "++")) strcpy(step, "++");
  if (strstr(text, "--")) strcpy(step, "--");
  const char* equals = strchr(text, '=');
  if (!equals || !scr_copy_until(text, '=', variable)) return false;
  const char* first = strchr(equals + 1, ';');
  if (!first || !scr_copy_until(equals + 1, ';', start)) return false;
  if (!scr_copy_until(first + 1, ';', condition)) return false;
  return step[0] != 0;  // a step without ++ or -- is refused like a broken header
}

// The word must stand at the start or behind a blank, and be followed by a blank, so the "int" of
// "print x" does not count, nor does a word that ends the text.
static bool scr_is_word_at(const char* text, const char* word) {
  size_t length = strlen(word);
  for (const char* at = strstr(text, word); at; at = strstr(at + 1, word)) {
    bool starts = at == text || at[-1] == ' ' || at[-1] == '\t';
    bool ends = at[length] == ' ' || at[length] == '\t';
    if (starts && ends) return true;
  }
  return false;
}

// Looks for a literal "()", so "void run()" is a head while "void run(int a)" is not. Inside a
// body, scr_parse_statements takes a match as the sign of a missing '}'.
bool scr_is_function_head(const char* text) {
  return strstr(text, "()") && (scr_is_word_at(text, "void") || scr_is_word_at(text, "int"));
}

// Returns 6 to 10 for ++, --, +=, -= and =, or -1 without an operator or a ';'. The plain "=" is
// tried last because "+=" and "-=" contain it: "a+=2;" gives 8.
int scr_assignment_operator(const char* text) {
  if (!strchr(text, ';')) return -1;
  static const char* const operators[] = {"++", "--", "+=", "-=", "="};
  for (int i = 0; i < 5; ++i)
    if (strstr(text, operators[i])) return 6 + i;
  return -1;
}

// Quoted text is dropped first, so s="a++"; is found to be a plain assignment (10) and not an
// increment (6).
int scr_assignment_operator_outside_quotes(const char* text) {
  char work[SCR_EDIT_SIZE];
  snprintf(work, sizeof work, "%s", text);
  scr_drop_quoted_text(work);
  return scr_assignment_operator(work);
}

// The inverse of scr_assignment_operator: code 8 gives "+=". Both tables must keep the same order;
// a code outside 6 to 10, such as -1, gives an empty text.
static const char* scr_operator_text(int code) {
  static const char* const texts[] = {"++", "--", "+=", "-=", "="};
  return code >= 6 && code <= 10 ? texts[code - 6] : "";
}

// Takes the text before the operator. A single '+' or '-' does not stop the scan, so "t[i-1]=4;"
// gives "t[i-1]", while "n+=2;" and "n++;" give "n". The caller frees the result.
char* scr_assignment_target(const char* text) {
  int end = 0;
  for (; text[end]; ++end) {
    char c = text[end], next = text[end + 1];
    if (c == '=' || c == '<' || c == '>') break;
    if (c == '+' && (next == '=' || next == '+')) break;
    if (c == '-' && (next == '=' || next == '-')) break;
  }
  return scr_copy_range_text(text, 0, end);
}

// Takes the text from behind the first '<', '=' or '>' (and a second '=' next to it) up to the
// ';': "n+=2;" gives "2". Without such a character the result is empty. The caller frees it.
char* scr_assignment_value(const char* text) {
  int start = static_cast<int>(strcspn(text, "<=>"));
  if (text[start]) {
    start++;
    if (text[start] == '=') start++;
  }
  return scr_copy_range_text(text, start, static_cast<int>(strcspn(text + start, ";")));
}

// The texts are copied, so callers may pass local buffers; a null text stays null. False means no
// room could be reserved, and nothing was added.
bool scr_append_statement(ScriptFunction* function, const char* text1, int kind, const char* text2,
                          const char* text3) {
  if (!scr_reserve_statements(function, function->statement_count + 1)) return false;
  ScriptStatement& statement = function->statements[function->statement_count++];
  // Clearing the slot leaves text4 null and single_body 0; scr_parse_for and scr_close_top_block
  // set them afterwards where they apply.
  memset(&statement, 0, sizeof statement);
  statement.kind = static_cast<uint8_t>(kind);
  statement.text1 = text1 ? scr_copy_text(text1) : nullptr;
  statement.text2 = text2 ? scr_copy_text(text2) : nullptr;
  statement.text3 = text3 ? scr_copy_text(text3) : nullptr;
  return true;
}

// ---- log lines ----------------------------------------------------------------------------------

static void scr_log_statement(ScriptBodyParse* parse, const char* text, const char* suffix) {
  char clean[SCR_TEXT_SIZE];
  snprintf(clean, sizeof clean, "%s", text);
  // A statement can span lines inside its parentheses; without this the message would too.
  scr_remove_newlines(clean);
  char message[SCR_TEXT_SIZE + 64];
  snprintf(message, sizeof message, "Warning ligne n\xB0%d [%s]%s", parse->statements_read, clean,
           suffix);
  scr_add_parse_error(message);
}

// The format must take exactly one int.
static void scr_log_numbered(const char* format, int number) {
  char message[96];
  snprintf(message, sizeof message, format, number);
  scr_add_parse_error(message);
}

// ---- blocks -------------------------------------------------------------------------------------

static bool scr_append(ScriptBodyParse* parse, const char* text1, int kind, const char* text2,
                       const char* text3) {
  // Setting failed is what stops the parse: scr_parse_statements checks it after each statement
  // and returns false.
  if (scr_append_statement(parse->function, text1, kind, text2, text3)) return true;
  scr_log_numbered("Erreur too many statements n\xB0%d", parse->statements_read);
  parse->failed = true;
  return false;
}

// The block owns its copy of the saved text until scr_close_top_block or scr_free_blocks frees it.
// At the depth limit nothing is pushed and the parse fails.
static void scr_push_block(ScriptBodyParse* parse, uint8_t closing_kind, const char* saved,
                           uint8_t single) {
  if (parse->depth >= SCR_MAX_BLOCK_DEPTH) {
    scr_log_numbered("Erreur blocks nested too deep n\xB0%d", parse->statements_read);
    parse->failed = true;
    return;
  }
  ScriptBlock& block = parse->blocks[parse->depth++];
  block.closing_kind = closing_kind;
  block.saved_text = saved ? scr_copy_text(saved) : nullptr;
  block.single = single;
}

// Needs at least one open block. The closing statement of a for repeats its variable and that of a
// while its condition, both in text2; other closers carry no text.
static void scr_close_top_block(ScriptBodyParse* parse) {
  ScriptBlock& block = parse->blocks[--parse->depth];
  const char* saved = block.closing_kind == TYPE_NEXT || block.closing_kind == TYPE_ENDWHILE
                          ? block.saved_text
                          : nullptr;
  // The closer of an if remembers whether its body was braceless, which scr_parse_else needs to
  // find the if that an else belongs to.
  if (scr_append(parse, nullptr, block.closing_kind, saved, nullptr) &&
      block.closing_kind == TYPE_FINCONDITION)
    parse->function->statements[parse->function->statement_count - 1].single_body = block.single;
  free(block.saved_text);
  block.saved_text = nullptr;
}

// One finished statement ends every braceless body it stands in: in "if (a) while (b) x=1;" the
// assignment closes the while and then the if. The loop stops at the first braced block.
static void scr_close_single_blocks(ScriptBodyParse* parse) {
  while (parse->depth > 0 && parse->blocks[parse->depth - 1].single && !parse->failed)
    scr_close_top_block(parse);
}

// The source line of the slot about to be filled: the line the statement text starts on.
static void scr_note_source_line(ScriptBodyParse* parse) {
  ScriptFunction* function = parse->function;
  if (scr_reserve_statements(function, function->statement_count + 1))
    function->source_lines[function->statement_count] = static_cast<int16_t>(parse->stream->line);
}

static void scr_read_fresh(ScriptBodyParse* parse, char* text) {
  scr_note_source_line(parse);
  parse->statements_read++;
  scr_read_statement(parse->stream, text);
}

// Reads one statement ahead into the single carried slot, which scr_parse_statements takes before
// reading anything new. Call it after the head has been appended, so that the line is noted for
// the body's slot and not the head's. The mark moves to the carried text, which may therefore be a
// head itself.
static void scr_carry_next(ScriptBodyParse* parse) {
  scr_note_source_line(parse);
  scr_read_statement(parse->stream, parse->carried);
  parse->has_carried = true;
}

// A braced body opens at the next '{', so a head standing between this head and that brace
// ("else if (b) {", "if (a) for (...) {") is skipped as the language defines; the log says so.
static void scr_warn_swallowed_head(ScriptBodyParse* parse, bool past_else) {
  // Only looks ahead: the stream is back at the mark on return, as scr_open_body expects.
  TextStream* stream = parse->stream;
  if (past_else)
    scr_skip_past_else(stream);
  else
    scr_skip_parenthesized(stream);
  char between[SCR_TEXT_SIZE];
  int kept = 0;
  for (int32_t p = stream->position; p < stream->end && stream->data[p] != '{'; ++p)
    if (kept < SCR_TEXT_SIZE - 1) between[kept++] = stream->data[p];
  between[kept] = 0;
  if (strstr(between, "if") || strstr(between, "for") || strstr(between, "while")) {
    scr_strip_blanks(between);
    scr_log_statement(parse, between, " skipped before its braces");
  }
  scr_stream_to_mark(stream);
}

// Whether the body behind the head (its parentheses, or else) is a switch. A switch always has
// braces, and its block is the whole braceless body of the head: its '}' closes both.
static bool scr_body_is_switch(TextStream* stream, bool past_else) {
  if (past_else)
    scr_skip_past_else(stream);
  else
    scr_skip_parenthesized(stream);
  int32_t p = stream->position;
  while (p < stream->end && (stream->data[p] == ' ' || stream->data[p] == '\t' ||
                             stream->data[p] == '\r' || stream->data[p] == '\n'))
    p++;
  // The blank is part of the word here, as it is in scr_classify_statement, so both agree on what
  // a switch is.
  bool is_switch = stream->end - p >= 7 && memcmp(stream->data + p, "switch ", 7) == 0;
  scr_stream_to_mark(stream);
  return is_switch;
}

// The body of if, for, while and else: one statement without braces, or a braced block.
static void scr_open_body(ScriptBodyParse* parse, uint8_t closing_kind, const char* saved,
                          bool past_else) {
  // The switch test is needed because the '{' of a switch comes before any ';', which makes the
  // body look braced. Treated as braced, the skip to '{' would lose the switch head. Carried
  // instead, the switch pushes its own block on top of this one.
  if (scr_body_is_single_statement(parse->stream) || scr_body_is_switch(parse->stream, past_else)) {
    if (past_else)
      scr_skip_past_else(parse->stream);
    else
      scr_skip_parenthesized(parse->stream);
    scr_carry_next(parse);
    scr_push_block(parse, closing_kind, saved, 1);
  } else {
    scr_warn_swallowed_head(parse, past_else);
    scr_push_block(parse, closing_kind, saved, 0);
    scr_stream_to_mark(parse->stream);
    // Reading resumes right behind the brace, so in "if (a) { x=1;" the carried text is " x=1;".
    scr_stream_skip_to('{', parse->stream);
    scr_stream_get_char(parse->stream);
    scr_carry_next(parse);
  }
}

// ---- statement kinds ----------------------------------------------------------------------------

static char* scr_parens_without_blanks(const char* text, char* out) {
  // Returns null when the text has no parentheses to read, and out is then unset; out must hold
  // SCR_TEXT_SIZE characters.
  char* inside = scr_inside_parens(text);
  if (!inside) return nullptr;
  snprintf(out, SCR_TEXT_SIZE, "%s", inside);
  scr_strip_blanks(out);
  return out;
}

// The if has already been closed when its else is read, so the closing statement is turned into
// the else and a new block is opened. "if (a) x=1; else y=2;" ends as condition, operation, else,
// operation, end of condition.
static void scr_parse_else(ScriptBodyParse* parse, const char* text) {
  ScriptFunction* function = parse->function;
  int last = function->statement_count - 1;
  if (last < 0 || function->statements[last].kind != TYPE_FINCONDITION) {
    scr_report_error(text, "no if matching else...");
    scr_log_statement(parse, text, " no if matching else");
    parse->result = false;
    parse->failed = true;
    return;
  }
  // A dangling else binds to the innermost braceless if: step back over the braceless closers
  // and re-open their blocks.
  ScriptStatement* statements = function->statements;
  // For "if (a) if (b) x=1; else y=2;" the list ends with two braceless closers, at 3 for b and 4
  // for a. One step back re-opens the block of a, 3 becomes the else and 4 is dropped, to be
  // written again once y=2 is done. After "if (a) { if (b) x=1; } else" the last closer is a
  // braced one, so no step is taken and the else goes to a.
  int reached = last;
  if (statements[last].single_body == 1 && last > 0 &&
      statements[last - 1].kind == TYPE_FINCONDITION && statements[last - 1].single_body == 1) {
    while (reached > 0 && statements[reached - 1].kind == TYPE_FINCONDITION &&
           statements[reached - 1].single_body == 1) {
      scr_push_block(parse, TYPE_FINCONDITION, nullptr, 1);
      reached--;
    }
  }
  statements[reached].kind = TYPE_ELSE;
  for (int i = reached + 1; i < function->statement_count; ++i) {
    free(statements[i].text1);
    free(statements[i].text2);
    free(statements[i].text3);
    free(statements[i].text4);
    memset(&statements[i], 0, sizeof statements[i]);
  }
  // The count must drop before the body is opened, as scr_open_body notes the source line of the
  // slot at statement_count.
  function->statement_count = reached + 1;
  scr_open_body(parse, TYPE_FINCONDITION, nullptr, true);
}

static void scr_parse_for(ScriptBodyParse* parse, const char* text) {
  char header[SCR_TEXT_SIZE], variable[SCR_TEXT_SIZE], start[SCR_TEXT_SIZE],
      condition[SCR_TEXT_SIZE], step[SCR_TEXT_SIZE];
  if (!scr_parens_without_blanks(text, header) ||
      !scr_split_for_header(header, variable, start, condition, step)) {
    scr_report_error(text, "syntax error...");
    scr_log_statement(parse, text, "");
    parse->result = false;
    parse->failed = true;
    return;
  }
  // The record holds the step in text1, the variable in text2, the start in text3 and the
  // condition in text4: "for (i=0; i<3; i++)" gives "++", "i", "0" and "i<3".
  if (!scr_append(parse, step, TYPE_FOR, variable, start)) return;
  parse->function->statements[parse->function->statement_count - 1].text4 =
      scr_copy_text(condition);
  scr_open_body(parse, TYPE_NEXT, variable, false);
}

// if and while: the condition inside the first parentheses opens a block.
static void scr_parse_conditional(ScriptBodyParse* parse, const char* text, int kind,
                                  uint8_t closing_kind) {
  char condition[SCR_TEXT_SIZE];
  if (!scr_parens_without_blanks(text, condition)) {
    scr_report_error(text, "syntax error...");
    scr_log_statement(parse, text, "");
    parse->result = false;
    parse->failed = true;
    return;
  }
  if (!scr_append(parse, nullptr, kind, condition, nullptr)) return;
  // A while hands its condition on to its closing statement; an if has nothing to repeat there.
  scr_open_body(parse, closing_kind, kind == TYPE_WHILE ? condition : nullptr, false);
}

static void scr_parse_switch(ScriptBodyParse* parse, const char* text) {
  char value[SCR_TEXT_SIZE];
  if (!scr_parens_without_blanks(text, value)) {
    char stripped[SCR_TEXT_SIZE];
    snprintf(stripped, sizeof stripped, "%s", text);
    scr_strip_blanks(stripped);
    scr_report_error(text, "syntax error...");
    scr_log_statement(parse, stripped, " bad argument");
    return;
  }
  // Unlike the other heads, a switch carries no statement: its cases are read from the stream as
  // ordinary statements until a '}' closes the block.
  if (scr_append(parse, nullptr, TYPE_SWITCH, value, nullptr))
    scr_push_block(parse, TYPE_ENDSWITCH, nullptr, 0);
}

static void scr_parse_case(ScriptBodyParse* parse, const char* text) {
  const char* colon = strrchr(text, ':');
  if (!colon) {
    scr_report_error(text, "syntax error...");
    // Neither result nor failed is changed, so the case is left out and the parse goes on.
    scr_log_statement(parse, text, " syntax error");
    return;
  }
  // The value is the name that ends at the last ':', so "case 3:" gives "3".
  int end = static_cast<int>(colon - text);
  int start = scr_name_start_at(text, end);
  char value[SCR_TEXT_SIZE];
  snprintf(value, sizeof value, "%.*s", end - start, text + start);
  scr_cut_at(value, ':');
  scr_strip_blanks(value);
  scr_append(parse, nullptr, TYPE_CASE, value, nullptr);
}

// The value goes into text3, up to the ';' and without blanks: "return a + b;" gives "a+b", and
// "return;" gives an empty text, not null.
static void scr_parse_return(ScriptBodyParse* parse, const char* text) {
  const char* word = strstr(text, "return");
  const char* value = word + 6;
  if (*value == ' ' || *value == '\t') value++;  // the blank behind the word
  char returned[SCR_TEXT_SIZE];
  snprintf(returned, sizeof returned, "%.*s", static_cast<int>(strcspn(value, ";")), value);
  scr_strip_blanks(returned);
  if (scr_append(parse, nullptr, TYPE_RETOUR, nullptr, returned)) scr_close_single_blocks(parse);
}

static void scr_parse_assignment(ScriptBodyParse* parse, const char* text) {
  char stripped[SCR_TEXT_SIZE];
  snprintf(stripped, sizeof stripped, "%s", text);
  // Blanks inside quotes are part of the value and must stay: s = "a b"; becomes target s,
  // operator = and value "a b" with its quotes.
  scr_strip_blanks_outside_quotes(stripped);
  int code = scr_assignment_operator_outside_quotes(stripped);
  char* target = scr_assignment_target(stripped);
  // An increment or decrement has no right-hand side, so its value is an empty text. "n += 2;" is
  // stored as "n", "+=" and "2".
  char* value = code == 6 || code == 7 ? scr_copy_text("") : scr_assignment_value(stripped);
  bool added = scr_append(parse, target, TYPE_OPERATION, scr_operator_text(code), value);
  free(target);
  free(value);
  if (added) scr_close_single_blocks(parse);
}

// A break does not close a braceless body, as an assignment, a call or a return does: the body
// of "if (i==3) break;" goes on over the statements behind it. The language has it so; the log
// says so.
static void scr_warn_braceless_break(ScriptBodyParse* parse) {
  // Expects the break to be appended already, since the line it reports is that of the last
  // statement in the list.
  if (parse->depth == 0 || !parse->blocks[parse->depth - 1].single) return;
  const ScriptFunction* function = parse->function;
  scr_log_line_warning(function->source_lines[function->statement_count - 1] + 1, "break;",
                       "does not end the braceless body it stands in: the statements behind it "
                       "up to the next assignment, call, return or '}' belong to that body too");
}

// Whether the statement begins with the word, blanks aside. The keywords tested before "if" and
// "else" count only there: behind a head ("if (a) return 1;", "else for (...) ...") the keyword
// starts that head's braceless body, which the head reads as its next statement.
static bool scr_begins_with(const char* text, const char* word) {
  return strncmp(text + strspn(text, " \t"), word, strlen(word)) == 0;
}

static void scr_classify_statement(ScriptBodyParse* parse, const char* text) {
  // The tests run on a copy without quoted text, so a string holding "if" or "else" cannot pick
  // the kind, while the parse functions receive the full text. The order of the tests matters,
  // because several kinds can match one text.
  char bare[SCR_EDIT_SIZE];
  snprintf(bare, sizeof bare, "%s", text);
  scr_drop_quoted_text(bare);
  if (scr_begins_with(bare, "switch ")) return scr_parse_switch(parse, text);
  if (scr_begins_with(bare, "case ")) return scr_parse_case(parse, text);
  if (strstr(bare, "break;") && scr_begins_with(bare, "break")) {
    if (scr_append(parse, nullptr, TYPE_BREAK, nullptr, nullptr)) scr_warn_braceless_break(parse);
    return;
  }
  if (scr_begins_with(bare, "for ") || scr_begins_with(bare, "for("))
    return scr_parse_for(parse, text);
  if (scr_begins_with(bare, "while"))
    return scr_parse_conditional(parse, text, TYPE_WHILE, TYPE_ENDWHILE);
  // Tested before "if", as "else if (b) x=1;" holds both words: the else is handled first, and the
  // if comes back as its carried body.
  if (strstr(bare, "else")) return scr_parse_else(parse, text);
  if (scr_begins_with(bare, "return")) return scr_parse_return(parse, text);
  if (strstr(bare, "if"))
    return scr_parse_conditional(parse, text, TYPE_CONDITION, TYPE_FINCONDITION);
  int assignment = scr_assignment_operator(bare);
  // A call is a text with '(' and no assignment operator. "x=f(a);" has one and falls through to
  // the assignment.
  if (strchr(bare, '(') && assignment < 0) {
    if (scr_append(parse, nullptr, TYPE_ACTION, text, nullptr)) scr_close_single_blocks(parse);
    return;
  }
  // Must come before the assignment, since "int a=1;" also holds '='. scr_define_local is given
  // the stream, not this text.
  if (scr_has_type_word(bare)) {
    if (scr_define_local(parse->function, parse->stream)) {
      // Without this reset, a '}' in the text of a declaration outside any block would make
      // scr_parse_statements end the body on its next turn.
      parse->previous[0] = 0;
    } else {
      scr_log_numbered("Erreur ligne n\xB0%d", parse->statements_read);
      parse->result = false;
      parse->failed = true;
    }
    return;
  }
  if (assignment >= 0) return scr_parse_assignment(parse, text);
  if (strstr(bare, "struct")) {
    if (strchr(bare, ';')) {
      scr_define_struct_variable(parse->function, nullptr, text);
      parse->result = true;
    } else {
      scr_report_error(text, "structure definition inside function...");
      // Only result is set, not failed, so the rest of the body is still read.
      parse->result = false;
    }
  }
}

// A text holding '}' closes blocks; each further '}' read right behind closes another.
static void scr_close_braces(ScriptBodyParse* parse, char* text) {
  // Each turn closes the innermost block and then the braceless ones around it. The stream then
  // goes back to the mark, passes the '}' and reads what follows, so "} else {" leaves " else {"
  // to be handled.
  do {
    scr_close_top_block(parse);
    scr_close_single_blocks(parse);
    if (parse->failed) return;
    scr_stream_to_mark(parse->stream);
    scr_stream_skip_to('}', parse->stream);
    scr_stream_get_char(parse->stream);
    scr_read_fresh(parse, text);
    scr_cut_comment(text);
  } while (strchr(text, '}') && parse->depth > 0);
  // This '}' closed a block, so it must not count as the end of the function once depth is 0. The
  // text behind it is carried; if it holds a '}' with no block left open, that one does end the
  // body.
  parse->previous[0] = 0;
  snprintf(parse->carried, sizeof parse->carried, "%s", text);
  parse->has_carried = true;
}

static void scr_free_blocks(ScriptBodyParse* parse) {
  // Blocks are still open here when the parse failed, and each still owns its saved text.
  for (int i = 0; i < parse->depth; ++i) free(parse->blocks[i].saved_text);
  parse->depth = 0;
}

static bool scr_parse_statements(ScriptBodyParse* parse) {
  char text[SCR_TEXT_SIZE];
  for (;;) {
    // The body ends one turn after a '}' was read with no block open. Testing this before anything
    // is read keeps the stream from running on into the next function.
    if (strchr(parse->previous, '}') && parse->depth == 0) return parse->result;
    if (parse->has_carried) {
      snprintf(text, sizeof text, "%s", parse->carried);
      parse->has_carried = false;
    } else {
      if (!scr_stream_has_text(parse->stream)) break;
      scr_read_fresh(parse, text);
    }
    scr_cut_comment(text);
    snprintf(parse->previous, sizeof parse->previous, "%s", text);
    if (scr_is_function_head(text)) {
      scr_report_error(text, "accolades missing ???");
      scr_log_statement(parse, text, "");
      return false;
    }
    if (strchr(text, '}') && parse->depth > 0)
      scr_close_braces(parse, text);
    else
      scr_classify_statement(parse, text);
    if (parse->failed) return false;
  }
  // The text ran out before the '}' of the function.
  scr_log_numbered("Erreur d'accolade n\xB0%d", parse->statements_read);
  return false;
}

// "char *p" names its parameter "*p", as the language has it, so the body's p is another name;
// the log says so.
static void scr_warn_starred_parameters(const TextStream* stream, const ScriptFunction* function) {
  for (int i = 0; i < function->param_count; ++i) {
    const char* name = function->params[i].name;
    if (!name || name[0] != '*') continue;
    char what[SCR_TEXT_SIZE + 96];
    // The advice skips all leading stars: for "**p" it names "p". The limits of 100 characters
    // keep a long name from pushing out the rest of the message.
    snprintf(what, sizeof what,
             "names its parameter \"%.100s\": a '*' written next to the name is part of it "
             "(write char* %.100s)",
             name, name + strspn(name, "*"));
    scr_log_line_warning(stream->mark_line + 1, function->name, what);
  }
}

bool scr_parse_function_body(TextStream* stream, const char* parameter_text,
                             ScriptFunction* function, bool opened) {
  // Pass opened as true when the '{' has already been read; otherwise lines are read until one
  // holds it.
  scr_set_log_function(function->name);
  if (parameter_text && parameter_text[0] && !scr_parse_parameters(function, parameter_text)) {
    char message[SCR_TEXT_SIZE + 64];
    snprintf(message, sizeof message, "Erreur definition de la fonction [%s]", function->name);
    scr_add_parse_error(message);
    return false;
  }
  scr_warn_starred_parameters(stream, function);
  function->statement_count = 0;
  // All calls share this one record, so a body must not be parsed while another is in progress.
  ScriptBodyParse* parse = &scr_body_parse;
  // This would lose any saved texts still held in the blocks; scr_free_blocks at the end of the
  // previous call has already released them.
  memset(parse, 0, sizeof *parse);
  parse->stream = stream;
  parse->function = function;
  parse->result = true;
  char line[SCR_TEXT_SIZE] = "";
  while (scr_stream_has_text(stream) && !opened) {
    scr_stream_read_line(stream, line, sizeof line);
    opened = strchr(line, '{') != nullptr;
  }
  bool result = false;
  if (opened) {
    // Storing the opening line lets "void f() { }" finish at once: its '}' is seen with no block
    // open, and the function has no statements.
    snprintf(parse->previous, sizeof parse->previous, "%s", line);
    result = scr_parse_statements(parse);
  } else {
    scr_log_numbered("Erreur d'accolade n\xB0%d", 0);
  }
  scr_free_blocks(parse);
  return result;
}
