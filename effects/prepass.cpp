// Pre-pass stages. Statements are cut at ';'; the flattening reads the gathered text once and
// writes one statement per line, keeping the ';' only on the generated break, continue and
// discard lines.
#include "effects/internal/prepass.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The stages work on views of their input and append to one output text each: a statement
// costs no allocation of its own, which under the address sanitizer costs more than the work.
char* to_heap(const std::string& text) { return fxc_duplicate(text.c_str()); }

// Line ends count as blanks, so a statement written over several lines is joined into one.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void append_without_blanks(std::string* out, const char* begin, const char* end) {
  for (const char* p = begin; p < end; p++) {
    if (!is_blank(*p)) out->push_back(*p);
  }
}

std::string without_blanks(const char* begin, const char* end) {
  std::string out;
  append_without_blanks(&out, begin, end);
  return out;
}

// Calls visit(statement) for each ';'-separated statement; the last one runs to the end.
template <typename Visit>
void for_each_statement(std::string_view text, Visit visit) {
  // The view passed on leaves out the ';'. Text that ends in ';' gives no extra empty statement,
  // but two in a row give an empty one between them.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) {
      visit(text.substr(start), start, true);
      return;
    }
    visit(text.substr(start, end - start), start, false);
    start = end + 1;
  }
}

// The comparison of a flattened condition: X op Y with op one of > >= < <=.
struct Condition {
  std::string x, y;
  bool greater;  // '>' or '>='
  bool or_equal;
};

// Without a comparison sign both sides stay empty, so flatten_one_branch tests for one before
// calling. For a.x>=b the sign is at 3, x is a.x, and y starts after the '='.
Condition split_condition(const std::string& k) {
  Condition c;
  size_t at = k.find('>');
  c.greater = at != std::string::npos;
  if (!c.greater) at = k.find('<');
  if (at == std::string::npos) {
    c.or_equal = false;
    return c;
  }
  c.x = k.substr(0, at);
  c.or_equal = at + 1 < k.size() && k[at + 1] == '=';
  c.y = k.substr(at + 1 + (c.or_equal ? 1 : 0));
  return c;
}

// The ';' stays on these lines, unlike on plain statements, and the result looks like
// if(a>=b)break;
std::string jump_line(const Condition& c, const char* keyword) {
  std::string op = c.greater ? ">" : "<";
  if (c.or_equal) op += "=";
  return "if(" + c.x + op + c.y + ")" + keyword + ";\n";
}

// Component .x becomes the factor of the then-value and .y that of the else-value. For '<' the
// sides are swapped so that the same two instructions serve: a<b with a=1 and b=2 gives sge(2,1)=1
// and slt(2,1)=0.
void write_mask_lines(std::string& out, const Condition& c) {
  const std::string& first = c.greater ? c.x : c.y;
  const std::string& second = c.greater ? c.y : c.x;
  out += std::string(fxc_mask_register) + ".x=sge(" + first + "," + second + ")\n";
  out += std::string(fxc_mask_register) + ".y=slt(" + first + "," + second + ")\n";
}

// Counts the letters after the dot: r0.xy gives 5-2-1 = 2. A target without a dot is written in
// all four components.
int write_mask_length(const std::string& target) {
  size_t dot = target.find('.');
  if (dot == std::string::npos) return 4;
  return static_cast<int>(target.size() - dot - 1);
}

// Replaces a conditional assignment by the sum of both values, each times its mask, so
// write_mask_lines must have come before it in the output. With the r11 mask, c.x=1 in a then-body
// gives r11.z=(1)*r11.x, r11.w=(c.x)*r11.y and c.x=r11.z+r11.w.
void write_blend(std::string& out, const EffectBranchRecord* record) {
  std::string target = record->name;
  std::string mask = fxc_mask_register;
  std::string a = fxc_blend_register_a, b = fxc_blend_register_b;
  std::string p, q;
  switch (write_mask_length(target)) {
    // The masks occupy only .x and .y, so a single component fits into the free half of the same
    // register.
    case 1:
      p = mask + ".z";
      q = mask + ".w";
      break;
    // Both two-component products fit into one blend register; three components or more need a
    // register each.
    case 2:
      p = a + ".xy";
      q = a + ".zw";
      break;
    case 3:
      p = a + ".xyz";
      q = b + ".xyz";
      break;
    default:
      p = a;
      q = b;
      break;
  }
  // A side that does not assign the target blends in the target itself, which keeps its old value
  // there. Both products are written before the target changes, so each reads the old one.
  std::string then_value = record->then_text ? record->then_text : target;
  std::string else_value = record->else_text ? record->else_text : target;
  // The parentheses keep a value such as a+b together under the multiplication.
  out += p + "=(" + then_value + ")*" + mask + ".x\n";
  out += q + "=(" + else_value + ")*" + mask + ".y\n";
  out += target + "=" + p + "+" + q + "\n";
}

// The views are not null-terminated, so each statement is copied into one reused string before its
// C string is passed on.
void record_body(std::string_view body, EffectBranchList* branches, int flag) {
  std::string statement_text;
  for_each_statement(body, [&](std::string_view statement, size_t, bool) {
    statement_text.assign(statement);
    fxc_record_branch_statement(statement_text.c_str(), branches, flag);
  });
}

// Flattens the if/else that starts at text[start]; returns the index after its last '}'.
size_t flatten_one_branch(std::string_view text, size_t start, std::string& out) {
  size_t brace = text.find('{', start);
  if (brace == std::string_view::npos) {  // not a braced if: keep the rest as one statement
    out += text.substr(start);
    out += '\n';
    return text.size();
  }
  size_t open = text.find('(', start);
  std::string k;
  if (open != std::string_view::npos && open < brace) {
    // Counting depth finds the parenthesis that closes the condition, so if(max(a,b)>c) gives
    // max(a,b)>c.
    int depth = 0;
    size_t close = open;
    for (; close < brace; close++) {
      if (text[close] == '(') depth++;
      if (text[close] == ')' && --depth == 0) break;
    }
    k = text.substr(open + 1, close - open - 1);
  }
  EffectBranchList branches = {};
  size_t then_end = text.find('}', brace + 1);
  // A body without its closing brace runs to the end of the text.
  if (then_end == std::string_view::npos) then_end = text.size();
  record_body(text.substr(brace + 1, then_end - brace - 1), &branches, 1);
  // next never exceeds text.size(), which the compare below needs: it throws when its start lies
  // beyond the end.
  size_t next = then_end < text.size() ? then_end + 1 : text.size();
  // The else must follow the '}' directly, which holds because blanks are already gone and
  // brace_branches puts no ';' between the two.
  if (text.compare(next, 4, "else") == 0) {
    size_t else_open = text.find('{', next);
    if (else_open != std::string_view::npos) {
      size_t else_end = text.find('}', else_open + 1);
      if (else_end == std::string_view::npos) else_end = text.size();
      record_body(text.substr(else_open + 1, else_end - else_open - 1), &branches, 0);
      next = else_end < text.size() ? else_end + 1 : text.size();
    }
  }
  if (k.find('>') == std::string::npos && k.find('<') == std::string::npos) {
    // Outside the language: left as a statement without '=' so that the statement
    // translator refuses it with its own line.
    out += "if(" + k + ")\n";
    // The records own heap text, so each way out after they are filled has to clear them.
    fxc_clear_branch_records(&branches);
    return next;
  }
  Condition condition = split_condition(k);
  // The mask lines serve only blends, so a branch with nothing but a jump spends no instructions
  // on them.
  bool any_assignment = false;
  for (EffectBranchRecord* r = branches.head; r; r = r->next) {
    if (!r->break_marker && !r->continue_marker && !r->discard_marker) any_assignment = true;
  }
  if (any_assignment) write_mask_lines(out, condition);
  // Records are written in the order they were added, and a jump ends the output of the branch. So
  // if(a>b){x=1;break;} gives the mask and blend lines for x first and the jump last.
  for (EffectBranchRecord* r = branches.head; r; r = r->next) {
    if (r->continue_marker) {
      out += jump_line(condition, "continue");
      break;
    }
    if (r->discard_marker) {
      out += jump_line(condition, "discard");
      break;
    }
    if (r->break_marker) {
      out += jump_line(condition, "break");
      break;
    }
    write_blend(out, r);
  }
  fxc_clear_branch_records(&branches);
  return next;
}

}  // namespace

// These names are shared state: flattening writes whichever are current into its text, so choose
// the model before gathering. The operand code lists the same two sets of registers.
void fxc_set_reserved_registers(bool shader_model3) {
  fxc_mask_register = shader_model3 ? "r31" : "r11";
  fxc_blend_register_a = shader_model3 ? "r30" : "r10";
  fxc_blend_register_b = shader_model3 ? "r29" : "r9";
}

// Copies the text between comments a stretch at a time; a comment runs to the end of its line
// (the CR or LF stays).
char* fxc_strip_comments(const char* text) {
  std::string out;
  out.reserve(std::strlen(text));
  for (const char* p = text; *p;) {
    // Both '#' and '//' start a comment. A single '/' is a division and is copied by the branch
    // below.
    size_t kept = std::strcspn(p, "#/");
    out.append(p, kept);
    p += kept;
    if (!*p) break;
    if (p[0] == '/' && p[1] != '/') {
      out += *p++;
      continue;
    }
    p += std::strcspn(p, "\n\r");
  }
  return to_heap(out);
}

namespace {

bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the sign at `at` is the exponent's of a number such as 1.5e-3.
bool is_exponent_sign(std::string_view text, size_t at) {
  // In 1.5e-3 the sign is at 4; walking back from the 'e' passes 5, the point and 1 and reaches
  // the start, so it is an exponent. In x1e-3 the walk stops at the letter x, so x1e is a name and
  // the sign separates terms.
  if (at < 2 || (text[at - 1] != 'e' && text[at - 1] != 'E')) return false;
  size_t start = at - 1;
  bool digit = false;
  while (start > 0 &&
         ((text[start - 1] >= '0' && text[start - 1] <= '9') || text[start - 1] == '.')) {
    digit = digit || text[start - 1] != '.';
    start--;
  }
  return digit && (start == 0 || !is_identifier_char(text[start - 1]));
}

// Whether the sign at `at` separates two terms: it follows an operand, not an operator.
bool is_term_sign(std::string_view text, size_t at) {
  // A sign at the very start belongs to the first term and is flipped too. In a*-b the sign
  // follows an operator, so it is part of a factor and stays.
  if (at == 0) return true;
  const char before = text[at - 1];
  const bool after_operand =
      is_identifier_char(before) || before == '.' || before == ')' || before == ']';
  return after_operand && !is_exponent_sign(text, at);
}

}  // namespace

// Appends the negated expression to out by flipping only the signs between top-level terms: b-c
// becomes -b+c, and a*(b-c) becomes -a*(b-c).
void fxc_negate_terms(std::string_view expression, std::string* out) {
  int depth = 0;
  // A first term without a sign of its own needs one added; a leading sign is flipped in the loop
  // instead.
  if (expression.empty() || (expression[0] != '+' && expression[0] != '-')) *out += '-';
  for (size_t i = 0; i < expression.size(); i++) {
    const char c = expression[i];
    if (c == '(' || c == '[') depth++;
    // An unmatched closing bracket must not take the depth below 0, or later top-level signs would
    // no longer be recognised.
    if ((c == ')' || c == ']') && depth > 0) depth--;
    if (depth == 0 && (c == '+' || c == '-') && is_term_sign(expression, i)) {
      *out += c == '+' ? '-' : '+';
    } else {
      *out += c;
    }
  }
}

namespace {

// Rewrites a.x+=b as a.x=a.x+b; and copies other statements with their blanks. Each statement gets
// a ';', even a last one that had none.
void expand_increments(std::string_view gathered, std::string* out) {
  std::string statement;
  for_each_statement(gathered, [&](std::string_view raw, size_t, bool) {
    statement.clear();
    append_without_blanks(&statement, raw.data(), raw.data() + raw.size());
    size_t plus = statement.find("+=");
    size_t minus = statement.find("-=");
    if (plus != std::string::npos || minus != std::string::npos) {
      char op = plus != std::string::npos ? '+' : '-';
      size_t cut = statement.find(op);
      size_t compound = op == '+' ? plus : minus;
      std::string_view compact = statement;
      std::string_view target = compact.substr(0, cut);
      std::string_view operand = compact.substr(compound + 2);
      *out += target;
      *out += '=';
      *out += target;
      // a-=b-c is a-b+c: the whole right side is taken away, term by term, so that each
      // instruction still reads what the plain spelling's would (one constant apiece).
      if (op == '-') {
        fxc_negate_terms(operand, out);
      } else {
        *out += op;
        *out += operand;
      }
      *out += ';';
    } else {
      *out += raw;
      *out += ';';
    }
  });
}

// Puts braces around single-statement bodies, so that flatten_one_branch only has to handle the
// braced form: if(a>b)c=1;else c=2; becomes if(a>b){c=1;}else{ c=2;}
void brace_branches(std::string_view text, std::string* out) {
  for_each_statement(text, [&](std::string_view statement, size_t start, bool) {
    size_t first_semicolon = text.find(';', start);
    size_t first_brace = text.find('{', start);
    // The search runs over the whole text from the statement's start, because the statement itself
    // is cut at ';'. A brace before the next ';' means that the body already has its own.
    bool unbraced = first_brace == std::string_view::npos ||
                    (first_semicolon != std::string_view::npos && first_semicolon < first_brace);
    size_t if_at = statement.find("if(");
    size_t else_at = statement.find("else");
    if (unbraced && if_at != std::string_view::npos) {
      size_t close = statement.find(')');
      if (close == std::string_view::npos) close = statement.size();
      *out += statement.substr(0, close);
      *out += "){";
      *out += statement.substr(close < statement.size() ? close + 1 : close);
      *out += ";}";
    } else if (unbraced && else_at != std::string_view::npos) {
      // The text before the word is kept (a closing brace of the then-body).
      *out += statement.substr(0, else_at);
      *out += "else{";
      *out += statement.substr(else_at + 4);
      *out += ";}";
    } else {
      *out += statement;
      *out += ';';
    }
  });
}

// Braces are added first. Statements without an if then become one line each, and a branch is
// handed over with the whole text, because it reaches past its first ';'.
char* flatten_branches(std::string_view gathered) {
  std::string text, out;
  text.reserve(gathered.size() + 16);
  brace_branches(gathered, &text);
  out.reserve(text.size() + 16);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    size_t stop = end == std::string::npos ? text.size() : end;
    std::string_view statement = std::string_view(text).substr(start, stop - start);
    if (statement.find("if(") == std::string_view::npos) {
      // Empty statements, such as the one left between a closing brace and a following ';',
      // produce no line.
      if (!statement.empty()) {
        out += statement;
        out += '\n';
      }
      // Steps over the ';', whereas after a branch the scan goes on right behind its last brace.
      start = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    start = flatten_one_branch(text, start, out);
  }
  return to_heap(out);
}

// The pieces from *position up to the first one that starts a section ('['), blanks removed;
// each piece ends at the separator, and the terminator (if any) is appended after it.
std::string gather_pieces(const char* text, int* position, char separator, const char* terminator) {
  std::string gathered;
  const char* p = text + *position;
  gathered.reserve(std::strlen(p) + 1);
  while (*p) {
    const char* end = std::strchr(p, separator);
    const char* stop = end ? end : p + std::strlen(p);
    size_t piece_start = gathered.size();
    append_without_blanks(&gathered, p, stop);
    if (gathered.size() > piece_start && gathered[piece_start] == '[') {
      // The section header is taken out again and p stays at the start of its piece, so the caller
      // finds the header at the new position. It must step past its own header first, or nothing
      // is gathered.
      gathered.resize(piece_start);
      break;
    }
    gathered += terminator;
    p = end ? end + 1 : stop;
  }
  *position = static_cast<int>(p - text);
  return gathered;
}

}  // namespace

// Moves position on to the next section or to the end of the text, and returns new heap text.
char* fxc_gather_statements(const char* text, int* position) {
  std::string gathered = gather_pieces(text, position, ';', ";");
  std::string expanded;
  expanded.reserve(gathered.size() * 2);
  expand_increments(gathered, &expanded);
  return flatten_branches(expanded);
}

// The line ends vanish with nothing put in their place, so the ';' in the source still separates
// statements. Increments are not expanded on this path.
char* fxc_gather_lines(const char* text, int* position) {
  return flatten_branches(gather_pieces(text, position, '\n', ""));
}

char* fxc_expand_increments(const char* gathered) {
  std::string out;
  expand_increments(gathered, &out);
  return to_heap(out);
}

char* fxc_brace_branches(const char* gathered) {
  std::string out;
  brace_branches(gathered, &out);
  return to_heap(out);
}

char* fxc_flatten_branches(const char* gathered) { return flatten_branches(gathered); }

// Stores one body statement as a record: a jump gets its own, while an assignment shares the
// record of its target, so the then- and else-values of one variable end up side by side.
void fxc_record_branch_statement(const char* statement, EffectBranchList* branches,
                                 int branch_flag) {
  static const char* const keywords[] = {"break", "continue", "discard"};
  static const char* const prefixes[] = {"bk%d", "co%d", "di%d"};
  for (int k = 0; k < 3; k++) {
    if (!std::strstr(statement, keywords[k])) continue;
    char name[32];
    // The current record count keeps these names apart within one list: a break recorded first is
    // bk0.
    fxc_format(name, sizeof name, prefixes[k], branches->count);
    EffectBranchRecord* record = fxc_append_branch_record(branches, name);
    if (k == 0) record->break_marker = keywords[0];
    if (k == 1) record->continue_marker = keywords[1];
    if (k == 2) record->discard_marker = keywords[2];
    record->branch_flag = branch_flag;
    return;
  }
  std::string text = without_blanks(statement, statement + std::strlen(statement));
  // The first '=' ends the target. A statement without one, such as an empty one, leaves no
  // record.
  size_t equals = text.find('=');
  if (equals == std::string::npos) return;
  std::string target = text.substr(0, equals);
  if (!fxc_line_fits(target.c_str())) return;
  // The result is used without a null check, so this call has to supply a record for a target not
  // seen before as well.
  EffectBranchRecord* record = fxc_find_branch_record(branches, target.c_str());
  if (branch_flag) {
    fxc_set_then_value(record, text.c_str() + equals + 1);
  } else {
    fxc_set_else_value(record, text.c_str() + equals + 1);
  }
  record->branch_flag = branch_flag;
}

// The record owns its text, so a second value for the same side replaces the first. The expression
// must not point into the old text, which is freed before the copy is made.
void fxc_set_then_value(EffectBranchRecord* record, const char* expression) {
  std::free(record->then_text);
  record->then_text = fxc_duplicate(expression);
}

// Works on the else side under the same ownership rule. A side never set stays null, which
// write_blend takes to mean that the target keeps its value.
void fxc_set_else_value(EffectBranchRecord* record, const char* expression) {
  std::free(record->else_text);
  record->else_text = fxc_duplicate(expression);
}
