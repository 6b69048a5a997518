// The program parser, the declaration and structure parsers and the parse error log
// (see parser.h). Lines are recognised by the words they contain, as the rules language defines.
#include "script/internal/parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/internal/scr_imports.h"
#include "script/internal/strings.h"

// Reads the program block of a rules text line by line into the current program: structure types,
// globals, and functions whose bodies go to the body parser. The main loop marks the stream before
// each line, because the declaration and function-head parsers go back to that mark and read the
// line again their own way. Variables from every path end in one slot taker, which owns the name
// it is given and fills fixed-capacity tables. Refused items are written to a bounded log under
// the name of the function being parsed, and parsing mostly goes on without them.
constexpr int SCR_LINE_LIMIT = 256;
constexpr int SCR_DECLARATION_LIMIT = 512;

// ---- the parse error log ------------------------------------------------------------------------

void scr_add_parse_error(const char* message) {
  // The position rests on the log's terminating zero, so one byte of room means the log is full
  // and further messages are dropped.
  int room = SCR_LOG_SIZE - scr_parse_error_position;
  if (room <= 1) return;
  int written = snprintf(scr_parse_error_log + scr_parse_error_position, static_cast<size_t>(room),
                         "%s::%s\r\n", scr_log_function, message);
  // snprintf returns the length it wanted, not what it wrote. With room 10 and a 25-character
  // message it stores 9 characters and the position moves by 9, onto the zero, so the next call
  // finds room 1 and returns.
  scr_parse_error_position += written < room ? written : room - 1;
}

void scr_clear_parse_log() {
  scr_parse_error_position = 0;
  scr_parse_error_log[0] = 0;
}

// The log's own bytes are Windows-1252 ("n\xB0"); the sink takes UTF-8, so a degree sign that is
// not already the tail of a UTF-8 one is written as one.
static void scr_print_log_line(const char* name, const char* line, size_t length) {
  char text[2048];  // a longer line is cut
  size_t kept = 0;
  // One turn writes at most two bytes and the zero follows the loop, so three free bytes are asked
  // for before each turn.
  for (size_t i = 0; i < length && kept + 3 < sizeof text; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // A lone B0 becomes C2 B0. A B0 that already follows C2 is copied as it is, otherwise it would
    // gain a second C2.
    if (c == 0xB0 && (i == 0 || static_cast<unsigned char>(line[i - 1]) != 0xC2))
      text[kept++] = '\xC2';
    text[kept++] = static_cast<char>(c);
  }
  text[kept] = 0;
  scr_print("table \"%s\" rules: %s", name, text);
}

// Hands the log to the print sink one line at a time and leaves it unchanged. A null table name
// prints as an empty one.
void scr_print_parse_log(const char* table_name) {
  const char* line = scr_parse_error_log;
  const char* end = scr_parse_error_log + scr_parse_error_position;
  while (line < end) {
    const char* stop = line;
    while (stop < end && *stop != '\r' && *stop != '\n') stop++;
    // Entries end in CR LF and the scan stops at either, so each pair leaves an empty piece
    // between its two characters, which is skipped here.
    if (stop > line) scr_print_log_line(table_name ? table_name : "", line, size_t(stop - line));
    line = stop + 1;
  }
}

// Sets the prefix that scr_add_parse_error puts before each message. It stays until the next call,
// so code that leaves a function must reset it, or later messages carry that function's name.
void scr_set_log_function(const char* name) {
  snprintf(scr_log_function, sizeof scr_log_function, "%s", name ? name : "");
}

// Compile notes are discarded; the statement goes on as it is.
void scr_report_error(const char* statement, const char* note) {
  (void)statement;
  (void)note;
}

// The subject is cut to 200 characters so that a long source line cannot push the explanation
// behind it out of the message.
void scr_log_line_warning(int line, const char* subject, const char* what) {
  char message[2 * SCR_TEXT_SIZE + 64];
  snprintf(message, sizeof message, "Warning ligne n\xB0%d [%.200s] %s", line,
           subject ? subject : "", what);
  scr_add_parse_error(message);
}

// Logs an item that was turned down. It reads the subject while formatting, so callers must log
// before they free the name they pass.
static void scr_log_refusal(const char* what, const char* subject) {
  char message[2 * SCR_TEXT_SIZE];
  snprintf(message, sizeof message, "Erreur %s [%.200s]", what, subject ? subject : "");
  scr_add_parse_error(message);
}

// ---- adding variables ---------------------------------------------------------------------------

static ScriptVariable* scr_take_slot(ScriptVariable* slots, int32_t* count, int capacity,
                                     char* name, const char* holder_kind) {
  // The name belongs to this function from the call on: it is freed here on refusal, or kept by
  // the slot. Callers must not touch it after a null result.
  if (*count >= capacity) {
    scr_log_refusal(holder_kind, name);
    free(name);
    return nullptr;
  }
  ScriptVariable* slot = &slots[(*count)++];
  memset(slot, 0, sizeof *slot);
  slot->name = name;
  // Zero is a real structure index (the parameter parser uses 0 for vector), so a variable that is
  // no structure needs -1 after the memset.
  slot->struct_type = -1;
  return slot;
}

// Accepts 1 to SCR_MAX_ELEMENTS. On refusal it frees the name, as scr_take_slot does, so a caller
// only has to return. It runs before a slot is taken, which leaves nothing to give back.
static bool scr_count_is_valid(int32_t count, char* name) {
  if (count >= 1 && count <= SCR_MAX_ELEMENTS) return true;
  scr_log_refusal("bad element count", name);
  free(name);
  return false;
}

// Passes a null slot through, so the callers can nest the slot request in the call. The elements
// start at zero, which is also what an item missing from an initialiser reads.
static ScriptVariable* scr_make_array(ScriptVariable* slot, int32_t count, int32_t kind) {
  if (!slot) return nullptr;
  slot->kind = kind;
  slot->element_count = count;
  void* block = calloc(static_cast<size_t>(count), 4);
  if (kind == SCR_KIND_INT_ARRAY)
    slot->int_array = static_cast<int32_t*>(block);
  else
    slot->float_array = static_cast<float*>(block);
  return slot;
}

static ScriptVariable* scr_make_struct(ScriptVariable* slot, const ScriptStructType* types,
                                       int32_t type_count, const char* type_name, int32_t count) {
  if (!slot) return nullptr;
  int type = -1;
  // The loop does not stop at a match, so of two types with the same name the later one is used.
  for (int i = 0; i < type_count; ++i)
    if (types[i].name && strcmp(types[i].name, type_name) == 0) type = i;
  // This return comes before the block is allocated and the slot filled, so scr_add_struct has
  // only the name to free when it undoes the slot.
  if (type < 0) return nullptr;
  slot->kind = SCR_KIND_STRUCT;
  slot->struct_type = type;
  slot->element_count = count;
  size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(types[type].byte_size);
  // A type without members has size 0. One byte is requested then, so that the result does not
  // depend on how calloc treats a size of zero.
  slot->int_array = static_cast<int32_t*>(calloc(bytes ? bytes : 1, 1));
  // Both pointers name the same block, since a structure may mix int and float members; only
  // int_array came from calloc, so the block must be freed once.
  slot->float_array = reinterpret_cast<float*>(slot->int_array);
  return slot;
}

ScriptVariable* scr_add_local(ScriptFunction* function, char* name, int32_t kind) {
  ScriptVariable* slot = scr_take_slot(function->locals, &function->local_count, SCR_MAX_LOCALS,
                                       name, "too many locals");
  if (slot) slot->kind = kind;
  return slot;
}

ScriptVariable* scr_add_global(ScriptProgram* program, char* name, int32_t kind) {
  ScriptVariable* slot = scr_take_slot(program->globals, &program->global_count, SCR_MAX_GLOBALS,
                                       name, "too many globals");
  if (slot) slot->kind = kind;
  return slot;
}

ScriptVariable* scr_add_local_array(ScriptFunction* function, char* name, int32_t count,
                                    int32_t kind) {
  if (!scr_count_is_valid(count, name)) return nullptr;
  return scr_make_array(scr_add_local(function, name, kind), count, kind);
}

ScriptVariable* scr_add_global_array(ScriptProgram* program, char* name, int32_t count,
                                     int32_t kind) {
  if (!scr_count_is_valid(count, name)) return nullptr;
  return scr_make_array(scr_add_global(program, name, kind), count, kind);
}

// An unknown type name or a bad count refuses the declaration; the slot taken is given back.
static ScriptVariable* scr_add_struct(ScriptVariable* slots, int32_t* slot_count, int capacity,
                                      const char* holder_kind, const ScriptStructType* types,
                                      int32_t type_count, char* name, const char* type_name,
                                      int32_t count) {
  if (!scr_count_is_valid(count, name)) return nullptr;
  ScriptVariable* slot = scr_take_slot(slots, slot_count, capacity, name, holder_kind);
  if (!slot) return nullptr;
  if (!scr_make_struct(slot, types, type_count, type_name, count)) {
    scr_report_error(name, "error in definition...");
    scr_log_refusal("unknown structure type", type_name);
    // The slot is the last one taken, so clearing it and lowering the count restores the table
    // exactly. The log names the type, as that is what was not found.
    free(slot->name);
    memset(slot, 0, sizeof *slot);
    slot->struct_type = -1;
    (*slot_count)--;
    return nullptr;
  }
  return slot;
}

ScriptVariable* scr_add_struct_local(ScriptFunction* function, char* name, const char* type_name,
                                     int32_t count) {
  return scr_add_struct(function->locals, &function->local_count, SCR_MAX_LOCALS, "too many locals",
                        function->struct_types, *function->struct_type_count, name, type_name,
                        count);
}

ScriptVariable* scr_add_struct_global(ScriptProgram* program, char* name, const char* type_name,
                                      int32_t count) {
  return scr_add_struct(program->globals, &program->global_count, SCR_MAX_GLOBALS,
                        "too many globals", program->struct_types, program->struct_type_count, name,
                        type_name, count);
}

// ---- structure types ----------------------------------------------------------------------------

void scr_free_struct_type(ScriptStructType* type) {
  // The names are owned copies made by strdup. Clearing the record afterwards leaves no dangling
  // pointers and a member count of zero.
  free(type->name);
  for (int i = 0; i < type->member_count; ++i) free(type->member_names[i]);
  memset(type, 0, sizeof *type);
}

// Returns the index of the first member with this name, or -1. The index fits member_kinds,
// member_names and member_offsets alike.
int scr_find_member(const ScriptStructType* type, const char* name) {
  for (int i = 0; i < type->member_count; ++i)
    if (strcmp(type->member_names[i], name) == 0) return i;
  return -1;
}

// The word before the first ';' of a member line; "[n]" makes it an array of n elements.
static void scr_add_member(ScriptStructType* type, const char* line, int scalar_kind,
                           int array_kind) {
  // The caller has checked that the line holds a ';', so strchr cannot return null here.
  int semicolon = static_cast<int>(strchr(line, ';') - line);
  int start = scr_name_start_at(line, semicolon);
  char name[SCR_LINE_LIMIT];
  snprintf(name, sizeof name, "%.*s", semicolon - start, line + start);
  int32_t elements = 1;
  int kind = scalar_kind;
  if (char* bracket = strchr(name, '[')) {
    elements = scr_read_count(bracket + 1);
    *bracket = 0;
    kind = array_kind;
  }
  if (type->member_count >= SCR_MAX_MEMBERS) return scr_log_refusal("too many members", name);
  // In 64 bits: a count near the int range would wrap the product and pass.
  if (elements < 1 || type->byte_size + 4 * static_cast<int64_t>(elements) > SCR_MAX_STRUCT_BYTES)
    return scr_log_refusal("bad member size", name);
  int member = type->member_count++;
  type->member_kinds[member] = static_cast<uint8_t>(kind);
  type->member_names[member] = strdup(name);
  // Offsets count 4-byte words, sizes count bytes. After "float x;" (size 4), "float pos[3];" gets
  // offset 1 and raises the size to 16, so the next member starts at word 4.
  type->member_offsets[member] = type->byte_size / 4;
  type->byte_size += 4 * elements;
}

static bool scr_is_blank_line(const char* line) { return line[strspn(line, " \t\r\n")] == 0; }

// The lines a definition passes over on its way to its '{' should be blank: anything else (a
// function head, say) is swallowed with the definition, and the log names the first of them.
static bool scr_find_struct_opening(const char* type_name, TextStream* stream) {
  char line[SCR_LINE_LIMIT] = "";
  bool named = false;
  for (;;) {
    if (!scr_stream_has_text(stream)) {
      scr_log_refusal("structure without '{'", type_name);
      return false;
    }
    scr_stream_read_line(stream, line, sizeof line);
    if (strchr(line, '{')) return true;
    scr_cut_comment(line);
    if (named || scr_is_blank_line(line)) continue;
    char what[128];
    snprintf(what, sizeof what, "structure %.100s swallows", type_name);
    scr_log_refusal(what, line);
    named = true;
  }
}

// Fills the slot from the stream, with `opened` telling that the '{' was already passed. The
// result is 0 only for a member line without ';'. A missing '{' or '}' is logged and still gives
// 1, with the members read so far.
int scr_define_struct(const char* type_name, ScriptStructType* slot, TextStream* stream,
                      bool opened) {
  memset(slot, 0, sizeof *slot);
  slot->name = strdup(type_name);
  if (!opened && !scr_find_struct_opening(type_name, stream)) return 1;
  char line[SCR_LINE_LIMIT] = "";
  while (scr_stream_has_text(stream)) {
    scr_stream_read_line(stream, line, sizeof line);
    if (strchr(line, '}')) return 1;
    bool has_float = strstr(line, "float ") != nullptr, has_int = strstr(line, "int ") != nullptr;
    // Lines without a type word followed by a blank are passed over, which covers blank lines and
    // a '{' standing alone.
    if (!has_float && !has_int) continue;
    if (!strchr(line, ';')) return 0;
    if (has_float) scr_add_member(slot, line, SCR_KIND_FLOAT, SCR_KIND_FLOAT_ARRAY);
    if (has_int) scr_add_member(slot, line, SCR_KIND_INT, SCR_KIND_INT_ARRAY);
  }
  scr_log_refusal("structure without '}'", type_name);
  return 1;
}

// "struct TYPE NAME;" or "struct TYPE NAME[N];": a struct local (function given) or global.
bool scr_define_struct_variable(ScriptFunction* function, ScriptProgram* program,
                                const char* line) {
  char work[SCR_EDIT_SIZE];
  snprintf(work, sizeof work, "%s", line);
  scr_tabs_to_spaces(work);
  // Cutting at the last ';' also drops whatever follows it, so the trimming below can find a
  // closing ']' at the end.
  if (char* semicolon = strrchr(work, ';')) *semicolon = 0;
  size_t length = strlen(work);
  while (length && work[length - 1] == ' ') work[--length] = 0;
  int32_t count = 1;
  if (length && work[length - 1] == ']') {
    char* open = strrchr(work, '[');
    if (open) {
      count = scr_read_count(open + 1);
      *open = 0;
    }
  }
  // The line is taken apart from its end. "struct pair p[4];" has become "struct pair p" with
  // count 4; the last word gives "p", and once that is cut off and the blanks trimmed, the last
  // word is "pair".
  int name_start = scr_last_word_start(work);
  char* name = strdup(work + name_start);
  work[name_start] = 0;
  length = strlen(work);
  while (length && work[length - 1] == ' ') work[--length] = 0;
  // Points into the local buffer. That is enough, as the type name is only compared and logged
  // during the call.
  const char* type_name = work + scr_last_word_start(work);
  ScriptVariable* added = function ? scr_add_struct_local(function, name, type_name, count)
                                   : scr_add_struct_global(program, name, type_name, count);
  return added != nullptr;
}

// ---- declarations -------------------------------------------------------------------------------

// The type words of a declaration line, in the order they add variables.
enum ScriptTypeWord {
  SCR_WORD_VECTOR,
  SCR_WORD_MATRIX,
  SCR_WORD_FLOAT,
  SCR_WORD_INT,
  SCR_WORD_TEXT
};

// Collects the type words found anywhere in the line, in the fixed order of the tests and not the
// order written. The array must have room for five. The order matters because the last word's
// variable receives the initialiser.
static int scr_type_words(const char* line, int* words) {
  int count = 0;
  if (strstr(line, "vector ")) words[count++] = SCR_WORD_VECTOR;
  if (strstr(line, "matrix ")) words[count++] = SCR_WORD_MATRIX;
  if (strstr(line, "float ")) words[count++] = SCR_WORD_FLOAT;
  if (strstr(line, "int ")) words[count++] = SCR_WORD_INT;
  if (strstr(line, "char* ") || strstr(line, "char * ")) words[count++] = SCR_WORD_TEXT;
  return count;
}

// Says where a declaration goes. A given function decides for its locals and the program is then
// not read; without one, the program must be set.
struct ScriptDeclarationHolder {
  ScriptFunction* function;  // null for globals
  ScriptProgram* program;
};

static ScriptVariable* scr_declare(ScriptDeclarationHolder holder, int word, const char* name,
                                   bool array, int32_t count) {
  // Each call makes its own copy because the slot keeps or frees it, and one line may declare the
  // same name once per type word.
  char* owned = strdup(name);
  ScriptFunction* f = holder.function;
  ScriptProgram* p = holder.program;
  switch (word) {
    case SCR_WORD_VECTOR:
    case SCR_WORD_MATRIX: {
      // Vectors and matrices are ordinary structure types found by name, so both must be in the
      // type table before a declaration uses them. A plain one is an array of one element.
      const char* type = word == SCR_WORD_VECTOR ? "vector" : "matrix";
      return f ? scr_add_struct_local(f, owned, type, count)
               : scr_add_struct_global(p, owned, type, count);
    }
    case SCR_WORD_FLOAT:
    case SCR_WORD_INT: {
      int32_t kind = word == SCR_WORD_FLOAT ? (array ? SCR_KIND_FLOAT_ARRAY : SCR_KIND_FLOAT)
                                            : (array ? SCR_KIND_INT_ARRAY : SCR_KIND_INT);
      if (array)
        return f ? scr_add_local_array(f, owned, count, kind)
                 : scr_add_global_array(p, owned, count, kind);
      return f ? scr_add_local(f, owned, kind) : scr_add_global(p, owned, kind);
    }
    default:
      return f ? scr_add_local(f, owned, SCR_KIND_STRING)
               : scr_add_global(p, owned, SCR_KIND_STRING);
  }
}

// Array initialiser: the items between '{' and '}' from the mark, over several lines if need be.
static void scr_read_array_initialiser(TextStream* stream, ScriptVariable* variable, bool floats,
                                       ScriptDeclarationHolder holder, const char* line) {
  // The declaration line was already consumed, and the items may run over several lines, so
  // reading restarts from the mark and goes just past the '{'.
  scr_stream_to_mark(stream);
  scr_stream_skip_to('{', stream);
  scr_stream_get_char(stream);
  int32_t items = 0;
  char item[SCR_LINE_LIMIT];
  bool more = scr_stream_has_text(stream);
  while (more) {
    more =
        scr_stream_read_until(item, sizeof item, stream, ',', '}') && scr_stream_has_text(stream);
    bool empty = true;
    for (const char* p = item; *p; ++p)
      if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') empty = false;
    // A blank piece at the very end is no item, so "{1, 2, }" counts two. A blank piece between
    // commas does count and leaves its element at zero.
    if (empty && !more) break;
    // Items past the array's size are still read and counted, so the stream reaches the end of the
    // list, but they are not stored.
    if (items < variable->element_count) {
      if (floats)
        sscanf(item, "%f", &variable->float_array[items]);
      else
        sscanf(item, "%d", &variable->int_array[items]);
    }
    items++;
  }
  char rest[SCR_DECLARATION_LIMIT];
  // Consumes what follows the '}' on its line, so the next read starts on a fresh line.
  scr_stream_read_line(stream, rest, sizeof rest);
  // A global has its items in its own block and needs no more. A local also gets a separate copy
  // of them as initial data.
  if (!holder.function) return;
  if (items != variable->element_count)
    scr_report_error(line, "number of data do not match definition...");
  // The copy covers only the items given: "int a[4] = {1, 2};" keeps 2 items and an initial_size
  // of 8 bytes, while the other two elements stay zero.
  int32_t kept = items < variable->element_count ? items : variable->element_count;
  variable->initial_size = 4 * kept;
  variable->initial_data = malloc(static_cast<size_t>(kept ? kept : 1) * 4);
  memcpy(
      variable->initial_data,
      floats ? static_cast<void*>(variable->float_array) : static_cast<void*>(variable->int_array),
      static_cast<size_t>(kept) * 4);
}

static void scr_read_initialiser(TextStream* stream, ScriptVariable* variable, int word, bool array,
                                 ScriptDeclarationHolder holder, const char* line) {
  // A refused declaration has no variable, so its value is dropped.
  if (!variable) return;
  if (word == SCR_WORD_TEXT) {
    if (char* text = scr_inside_quotes(line)) {
      // The extractor returns a static buffer that its next call overwrites, hence the copy. The
      // size includes the terminating zero.
      variable->string_value = strdup(text);
      variable->string_size = static_cast<int32_t>(strlen(text)) + 1;
    }
    return;
  }
  // The items take the type of the array they fill, the line's last type word: a line naming
  // both "float" and "int" declares an int array last, which has no float storage.
  if ((word == SCR_WORD_FLOAT || word == SCR_WORD_INT) && array)
    return scr_read_array_initialiser(stream, variable, word == SCR_WORD_FLOAT, holder, line);
  if (word == SCR_WORD_FLOAT || word == SCR_WORD_INT) {
    // Called only for lines with an '=', so the search cannot fail.
    const char* value = strchr(line, '=') + 1;
    char text[SCR_LINE_LIMIT];
    snprintf(text, sizeof text, "%.*s", static_cast<int>(strcspn(value, ";")), value);
    bool empty = text[strspn(text, " ")] == 0;
    if (empty && holder.function) scr_report_error(line, "error in definition...");
    // When no number can be read, sscanf leaves the zero set by the slot's memset. An int stops at
    // the first character that is no digit: "int n = 2.7;" starts at 2.
    if (word == SCR_WORD_FLOAT)
      sscanf(text, "%f", &variable->initial_float);
    else
      sscanf(text, "%d", &variable->initial_int);
    return;
  }
  if (word == SCR_WORD_VECTOR && !array) {
    const char* open = strchr(line, '{');
    if (!open) return;
    char inner[SCR_LINE_LIMIT];
    snprintf(inner, sizeof inner, "%.*s", static_cast<int>(strcspn(open + 1, "}")), open + 1);
    // The parsed numbers are in a shared static array, so they are copied at once into the
    // vector's own block.
    float* xyz = scr_parse_vector_text(inner);
    for (int i = 0; i < 3; ++i) variable->float_array[i] = xyz[i];
  }
}

// The word that ends right before `end`, starting after the last blank before it.
static void scr_name_before(const char* line, int end, char* name, size_t size) {
  int start = end;
  while (start > 0 && line[start - 1] != ' ') start--;
  snprintf(name, size, "%.*s", end - start, line + start);
}

// A blank between a name and its '=', '[' or ';' leaves the name empty; the variable is still
// declared, as the language has it, and the log says why the name the author wrote is unknown.
static void scr_warn_if_unnamed(const TextStream* stream, const char* line, const char* name) {
  if (name[0]) return;
  // The mark's line number counts the line ends passed before this line, so one is added to number
  // lines from 1.
  scr_log_line_warning(stream->mark_line + 1, line,
                       "declares a variable without a name: a blank stands before its '=', '[', "
                       "',' or ';'");
}

// Declares everything on the marked line, for globals and locals alike. It returns 0 only when the
// character that should end the name is missing; a variable refused for its count or for lack of
// room still gives 1, as the log has it.
static int scr_define_variables(TextStream* stream, ScriptDeclarationHolder holder) {
  char line[SCR_DECLARATION_LIMIT] = "";
  scr_stream_to_mark(stream);
  scr_stream_read_line(stream, line, sizeof line);
  char stripped[SCR_DECLARATION_LIMIT];
  snprintf(stripped, sizeof stripped, "%s", line);
  scr_strip_blanks(stripped);
  if (!stripped[0]) return 1;
  scr_tabs_to_spaces(line);
  scr_cut_comment(line);
  bool array = strchr(line, '[') != nullptr, initialised = strchr(line, '=') != nullptr;
  int32_t count = 1;
  if (array) {
    char* inside = scr_inside_brackets(line);
    // Brackets without a readable count give 0, which the element-count check refuses.
    count = inside ? scr_read_count(inside) : 0;
  }
  int words[5];
  int word_count = scr_type_words(line, words);
  char name[SCR_DECLARATION_LIMIT];
  // A comma separates names only when there is no '=', since the commas of "{1, 2, 3}" belong to
  // the values.
  if (strchr(line, ',') && !initialised) {
    // "int a, b;" is split into "int a" and " b", and the last word of each piece is its name.
    // Types, array flag and count were taken from the whole line, so all the names share them.
    for (int position = 0; line[position];) {
      int length = static_cast<int>(strcspn(line + position, ",;"));
      char piece[SCR_DECLARATION_LIMIT];
      snprintf(piece, sizeof piece, "%.*s", length, line + position);
      scr_cut_at(piece, '[');
      scr_name_before(piece, static_cast<int>(strlen(piece)), name, sizeof name);
      if (word_count) scr_warn_if_unnamed(stream, line, name);
      for (int w = 0; w < word_count; ++w) scr_declare(holder, words[w], name, array, count);
      position += length;
      if (line[position] != ',') break;
      position++;
    }
    return 1;
  }
  // The name ends at the first mark that can follow it: '[' is tried before '=', because in "float
  // v[2] = {1, 2};" the bracket comes first.
  char terminator = array ? '[' : initialised ? '=' : ';';
  const char* end = strchr(line, terminator);
  if (!end) return 0;
  scr_name_before(line, static_cast<int>(end - line), name, sizeof name);
  if (word_count) scr_warn_if_unnamed(stream, line, name);
  ScriptVariable* last = nullptr;
  for (int w = 0; w < word_count; ++w) last = scr_declare(holder, words[w], name, array, count);
  // Only the variable of the last type word gets the value; those declared before it on the line
  // keep zero.
  if (initialised && word_count)
    scr_read_initialiser(stream, last, words[word_count - 1], array, holder, line);
  return 1;
}

int scr_define_global(TextStream* stream, ScriptProgram* program) {
  return scr_define_variables(stream, {nullptr, program});
}

bool scr_define_local(ScriptFunction* function, TextStream* stream) {
  if (scr_define_variables(stream, {function, nullptr})) return true;
  scr_report_error("", "error in definition...");
  return false;
}

// ---- parameters ---------------------------------------------------------------------------------

int scr_parse_parameters(ScriptFunction* function, const char* text) {
  function->param_count = 0;
  if (!text[0]) return 1;
  for (int position = 0;;) {
    int length = static_cast<int>(strcspn(text + position, ","));
    char piece[SCR_EDIT_SIZE];
    snprintf(piece, sizeof piece, "%.*s", length, text + position);
    int32_t kind = 0, struct_type = -1;
    if (strstr(piece, "int "))
      kind = SCR_KIND_INT;
    else if (strstr(piece, "char* ") || strstr(piece, "char * ") || strstr(piece, "char *") ||
             strstr(piece, "char*"))
      kind = SCR_KIND_STRING;
    else if (strstr(piece, "float "))
      kind = SCR_KIND_FLOAT;
    else if (strstr(piece, "vector "))
      kind = SCR_KIND_STRUCT, struct_type = 0;
    else if (strstr(piece, "matrix "))
      kind = SCR_KIND_STRUCT, struct_type = 1;
    // Zero stands for no type word found. A trailing comma ends here too, as it leaves an empty
    // last piece.
    if (!kind) return 0;
    if (function->param_count >= SCR_MAX_PARAMS) {
      scr_log_refusal("too many parameters", function->name);
      return 0;
    }
    ScriptVariable& param = function->params[function->param_count++];
    // A name from an earlier parse of the same function is released before it is replaced, so
    // unused entries must hold null.
    free(param.name);
    param.name = strdup(piece + scr_last_word_start(piece));
    param.kind = kind;
    param.struct_type = struct_type;
    position += length;
    if (!text[position]) return 1;
    position++;
  }
}

// ---- the program block --------------------------------------------------------------------------

static int scr_head_return_type(const char* line) {
  int code = 1;
  if (strstr(line, "void")) code = 0;
  if (strstr(line, "int")) code = 1;
  if (strstr(line, "float")) code = 1;
  return code;
}

static ScriptFunction* scr_make_entry_function(ScriptProgram* program, ScriptFunction** slot,
                                               const char* name, int32_t return_type) {
  scr_delete_function(*slot);  // a second head of the same entry replaces the first
  *slot = scr_new_function(name, return_type);
  (*slot)->struct_types = program->struct_types;
  (*slot)->struct_type_count = &program->struct_type_count;
  return *slot;
}

// A function head: creates the function and parses its body; 0 when the body failed. A '{' on
// the head line ("int twice(int a) {") opens the body there, and the statements behind it on that
// line are the body's first.
static int scr_parse_function_head(TextStream* stream, ScriptProgram* program, char* line,
                                   bool opened) {
  if (opened) {
    // Goes back to the start of the head line and just past its '{', so the body parser begins
    // with the text behind the brace.
    scr_stream_to_mark(stream);
    scr_stream_skip_to('{', stream);
    scr_stream_get_char(stream);
  }
  int32_t return_type = scr_head_return_type(line);
  // The entry words are looked for anywhere in the head and before the name is extracted, so a
  // longer name containing one of them also becomes that entry. Entries are held in their own
  // program fields and are parsed without parameters.
  if (strstr(line, "LOOP"))
    return scr_parse_function_body(
        stream, nullptr,
        scr_make_entry_function(program, &program->loop_function, "LOOP", return_type), opened);
  if (strstr(line, "OPEN"))
    return scr_parse_function_body(
        stream, nullptr,
        scr_make_entry_function(program, &program->open_function, "OPEN", return_type), opened);
  if (strstr(line, "CLOSE"))
    return scr_parse_function_body(
        stream, nullptr,
        scr_make_entry_function(program, &program->close_function, "CLOSE", return_type), opened);
  scr_tabs_to_spaces(line);
  // The caller comes here only for lines with a '('. In "int twice(int a)" it is at index 9 and
  // the word ending there starts at 4, which gives "twice".
  int open = static_cast<int>(strchr(line, '(') - line);
  int start = scr_name_start_at(line, open);
  char name[SCR_LINE_LIMIT];
  snprintf(name, sizeof name, "%.*s", open - start, line + start);
  // Checked before the function is added, so that each chain position has an entry in the function
  // index table.
  if (scr_chain_length(program) >= SCR_FUNCTION_TABLE_SIZE) {
    scr_log_refusal("too many functions", name);
    return 0;
  }
  char parameters[SCR_ENCLOSED_SIZE];
  char* inside = scr_inside_parens(line);
  // Copied because the extractor's static buffer may be overwritten before the body parser reads
  // the parameters.
  if (inside) snprintf(parameters, sizeof parameters, "%s", inside);
  ScriptFunction* function = scr_add_function(name, program, return_type);
  return scr_parse_function_body(stream, inside ? parameters : nullptr, function, opened);
}

// A '{' on the name's line opens the members there ("struct pair {"); with its '}' behind it the
// type has no members.
static void scr_define_struct_type(TextStream* stream, ScriptProgram* program, const char* line) {
  char name[SCR_LINE_LIMIT];
  snprintf(name, sizeof name, "%s", line);
  char* brace = strchr(name, '{');
  const bool opened = brace != nullptr, closed = opened && strchr(brace, '}');
  if (brace) *brace = 0;
  scr_strip_blanks(name);
  // With its blanks gone, "struct pair" reads "structpair", and the name starts after the six
  // letters of the keyword.
  const char* type_name = strlen(name) > 6 ? name + 6 : "";
  scr_set_log_function("");    // a definition outside every function
  ScriptStructType discarded;  // past the capacity the definition is read past and dropped
  const bool full = program->struct_type_count >= SCR_MAX_STRUCT_TYPES;
  ScriptStructType* slot = full ? &discarded : &program->struct_types[program->struct_type_count];
  if (closed) {
    memset(slot, 0, sizeof *slot);
    slot->name = strdup(type_name);
  } else {
    scr_define_struct(type_name, slot, stream, opened);
  }
  if (!full) {
    // The count is raised only after the definition was read, so the new entry is filled before
    // lookups can see it.
    program->struct_type_count++;
    return;
  }
  scr_free_struct_type(&discarded);
  scr_log_refusal("too many structure types", type_name);
}

int scr_parse_program(TextStream* stream) {
  ScriptProgram* program = scr_current_program;
  scr_clear_parse_log();
  scr_set_log_function("");
  char line[SCR_LINE_LIMIT] = "", previous[SCR_LINE_LIMIT];
  do {
    // Text that ends before any '{' has no program block; that counts as success with nothing
    // defined.
    if (!scr_stream_has_text(stream)) return 1;
    scr_stream_read_line(stream, line, sizeof line);
  } while (!strchr(line, '{'));
  snprintf(previous, sizeof previous, "%s", line);
  // `previous` holds the last line handled, and a '}' in it ends the block. Branches whose line
  // may hold braces of its own empty it so that parsing goes on.
  while (scr_stream_has_text(stream) && !strchr(previous, '}')) {
    // Must come before the read: the declaration and head parsers return to this mark to read the
    // same line again.
    scr_stream_set_mark(stream);
    scr_stream_read_line(stream, line, sizeof line);
    // Comments go before the tests below, so that a brace or keyword inside one neither ends the
    // block nor starts a definition.
    scr_cut_comment(line);
    snprintf(previous, sizeof previous, "%s", line);
    // The order of the tests matters. A function head also contains type words, so the '(' test
    // must come before the one for plain declarations.
    if (strstr(line, "struct")) {
      if (!strchr(line, ';')) {
        scr_define_struct_type(stream, program, line);
        previous[0] = 0;  // the type's own braces do not end the block
      } else
        scr_define_struct_variable(nullptr, program, line);
    } else if (strchr(line, '(')) {
      const bool opened = strchr(line, '{') != nullptr;
      // A failed function ends the whole parse with 0, while refused variables and structure types
      // leave the result at 1.
      if (!scr_parse_function_head(stream, program, line, opened)) return 0;
      if (opened) previous[0] = 0;  // a one-line body's '}' is the body's, not the block's
    } else if (scr_has_type_word(line)) {
      scr_set_log_function("");  // a declaration outside every function
      // An initialiser such as "{1, 2}" puts a '}' on the declaration's line, so once the line is
      // handled it must not be taken for the end of the block.
      if (scr_define_global(stream, program)) previous[0] = 0;
    }
  }
  return 1;
}
