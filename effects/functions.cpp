// Splitting of function and macro sections and the parsing of their signatures. Because the
// gatherer removes blanks, a signature arrives as one word such as float4name(float3a,vec2b):
// type keywords are found by containment and cut off by their length.
#include "effects/internal/functions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Pairs a keyword with the type code stored for a parameter. Codes 1 to 4 are vectors of that many
// components and 5 to 8 are the io forms of the same widths, which fxc_type_width relies on when
// it subtracts 4.
struct TypeKeyword {
  const char* word;
  int code;
};

// Parameter keywords in the order they are tested; the last one a parameter contains wins.
const TypeKeyword parameter_keywords[] = {
    {"float", 1},     {"vector2", 2},   {"vector3", 3},  {"vector4", 4},  {"float2", 2},
    {"float3", 3},    {"float4", 4},    {"vec2", 2},     {"vec3", 3},     {"vec4", 4},
    {"iofloat", 5},   {"iofloat2", 6},  {"iofloat3", 7}, {"iofloat4", 8}, {"iovector2", 6},
    {"iovector3", 7}, {"iovector4", 8}, {"iovec2", 6},   {"iovec3", 7},   {"iovec4", 8},
};

bool contains(const char* text, const char* needle) { return std::strstr(text, needle) != nullptr; }

// Tests stem plus one digit for first to last inclusive. The digit is made by adding to '0', so
// both bounds must lie in 0 to 9.
bool contains_any(const char* text, const char* stem, int first, int last) {
  for (int digit = first; digit <= last; digit++) {
    std::string word = std::string(stem) + static_cast<char>('0' + digit);
    if (contains(text, word.c_str())) return true;
  }
  return false;
}

// Turns "x;y;" into one statement per line, the form EffectFunction::body holds. The length does
// not change, so a body fits its field exactly when the source text does.
std::string with_line_ends(const std::string& body) {
  std::string out = body;
  for (char& c : out) {
    if (c == ';') c = '\n';
  }
  return out;
}

// Calls open(header) and close(body) for each brace block of depth 0; either may stop the
// scan by returning false. Returns the position after the last block.
template <typename Open, typename Close>
int for_each_block(const char* text, Open open, Close close) {
  // Only the outermost braces delimit a block; nested ones stay in the body text, and a '}' met at
  // depth 0 is ignored. For "a(){x;};b(){y;}" the first close gets "x;" and block_start moves to
  // 8, the 'b'. If a callback stops the scan or a block is left unclosed, the returned position is
  // still the start of that block's header.
  int depth = 0;
  size_t block_start = 0, body_start = 0;
  size_t length = std::strlen(text);
  for (size_t i = 0; i < length; i++) {
    if (text[i] == '{') {
      if (depth++ == 0) {
        if (!open(std::string(text + block_start, i - block_start))) break;
        body_start = i + 1;
      }
    } else if (text[i] == '}' && depth > 0 && --depth == 0) {
      if (!close(std::string(text + body_start, i - body_start))) break;
      // The '}' and the line end behind it: functions are written ending with "};".
      block_start = i + 2 <= length ? i + 2 : length;
      // The loop's i++ then lands exactly on block_start, so the next header is scanned from its
      // first character.
      i = block_start - 1;
    }
  }
  return static_cast<int>(block_start);
}

// Splits header "type name(parameters)" into its two parts.
void split_header(const std::string& header, std::string* head, std::string* parameters) {
  size_t open = header.find('(');
  // Without a '(' the whole header is the head. With '(' but no ')', everything behind the '('
  // counts as parameters.
  if (open == std::string::npos) {
    *head = header;
    parameters->clear();
    return;
  }
  *head = header.substr(0, open);
  size_t close = header.find(')', open);
  *parameters =
      header.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// Room for one more function in a table, grown by doubling up to FXC_FUNCTION_TABLE_SIZE.
bool make_room(EffectFunction** table, int32_t* capacity, int32_t count) {
  // Capacity runs 0, 4, 8, 16, 32, 64. Growing may move the table, so pointers to its records do
  // not survive this call, while indices do. When realloc fails, the old table and capacity are
  // left as they were.
  if (count < *capacity) return true;
  if (count >= FXC_FUNCTION_TABLE_SIZE) return false;
  int32_t grown = *capacity ? std::min(*capacity * 2, FXC_FUNCTION_TABLE_SIZE) : 4;
  void* more = std::realloc(*table, sizeof(EffectFunction) * static_cast<size_t>(grown));
  if (!more) return false;
  *table = static_cast<EffectFunction*>(more);
  *capacity = grown;
  return true;
}

int split_into_table(EffectCompileContext* context, const char* text, EffectFunction** table,
                     int32_t* count, int32_t* capacity) {
  if (!text || !*text) return 0;
  EffectFunction* current = nullptr;
  // Runs at each header and leaves current on the new record for close to fill. That pointer holds
  // because the table grows only here, before current is set again.
  auto open = [&](const std::string& header) {
    if (!make_room(table, capacity, *count)) {
      fxc_refuse(context, "too many user functions");
      return false;
    }
    // realloc leaves new slots uninitialised, so the record is zeroed before anything is parsed
    // into it.
    current = &(*table)[(*count)++];
    *current = EffectFunction{};
    std::string head, parameters;
    split_header(header, &head, &parameters);
    char head_text[FXC_FUNCTION_NAME_LENGTH];
    char parameter_text[FXC_FUNCTION_PARAMS_LENGTH];
    bool fits = fxc_copy_text(head_text, sizeof head_text, head.c_str()) &&
                fxc_copy_text(parameter_text, sizeof parameter_text, parameters.c_str());
    // Both parsers rewrite their text in place, so name and parameter_names must be copied after
    // them: "float4name" is only "name" once the return type has been cut off.
    fxc_parse_return_type(current, head_text);
    fxc_copy_text(current->name, sizeof current->name, head_text);
    if (!fxc_parse_parameter_types(current, parameter_text)) fits = false;
    fxc_copy_text(current->parameter_names, sizeof current->parameter_names, parameter_text);
    // A refused header still returns true: the record keeps its place in the table and the
    // functions behind it are split as well.
    if (!fits) fxc_refuse(context, header.c_str());
    return true;
  };
  auto close = [&](const std::string& body) {
    if (!fxc_copy_text(current->body, sizeof current->body, with_line_ends(body).c_str())) {
      fxc_refuse(context, current->name);
    }
    return true;
  };
  return for_each_block(text, open, close);
}

// Compares the whole text before the '(' with each name, so "blur(a,b)" finds only "blur". With
// duplicate names the earliest record wins; a call without '(' gives -1.
int find_in_table(const char* call, const EffectFunction* table, int count) {
  const char* open = std::strchr(call, '(');
  if (!open) return -1;
  std::string name(call, static_cast<size_t>(open - call));
  int limit = count < FXC_MAX_USER_FUNCTIONS ? count : FXC_MAX_USER_FUNCTIONS;
  for (int i = 0; i < limit; i++) {
    if (name == table[i].name) return i;
  }
  return -1;
}

}  // namespace

int fxc_split_vertex_functions(EffectCompileContext* context, const char* text) {
  return split_into_table(context, text, &context->vertex_functions,
                          &context->vertex_function_count, &context->vertex_function_capacity);
}

int fxc_split_pixel_functions(EffectCompileContext* context, const char* text) {
  return split_into_table(context, text, &context->pixel_functions, &context->pixel_function_count,
                          &context->pixel_function_capacity);
}

// Unlike user functions, macros keep their head and parameters as written, with no type parsing.
// One record is reset at each header and appended only when its block closes, so an unclosed macro
// never reaches the list.
int fxc_split_function_blocks(EffectCompileContext* context, const char* text) {
  if (!text || !*text) return 0;
  EffectFunction macro = {};
  auto open = [&](const std::string& header) {
    macro = EffectFunction{};
    std::string head, parameters;
    split_header(header, &head, &parameters);
    bool fits =
        fxc_copy_text(macro.name, sizeof macro.name, head.c_str()) &&
        fxc_copy_text(macro.parameter_names, sizeof macro.parameter_names, parameters.c_str());
    if (!fits) fxc_refuse(context, header.c_str());
    return true;
  };
  auto close = [&](const std::string& body) {
    if (!fxc_copy_text(macro.body, sizeof macro.body, with_line_ends(body).c_str())) {
      fxc_refuse(context, macro.name);
    }
    fxc_append_function_record(&context->macros, &macro);
    return true;
  };
  return for_each_block(text, open, close);
}

// Returns how many characters the type keyword takes, for callers that cut them from the front, so
// the keyword is expected to lead the text. Longer forms are tested first because "iovec2" also
// contains "vec2", and "float2" contains "float". The result never exceeds the text's length, as a
// word of that length was found in it.
int fxc_parse_type_name(const char* text) {
  if (contains_any(text, "iovec", 2, 4)) return 6;
  if (contains_any(text, "iovector", 2, 4)) return 9;
  if (contains_any(text, "iofloat", 2, 4)) return 8;
  if (contains(text, "iofloat")) return 7;
  if (contains_any(text, "vec", 2, 4)) return 4;
  if (contains_any(text, "vector", 2, 4)) return 7;
  if (contains_any(text, "float", 2, 4)) return 6;
  if (contains(text, "float")) return 5;
  return 0;
}

void fxc_parse_return_type(EffectFunction* record, char* header) {
  // A header without a type keyword keeps code 4. The later tests overrule the earlier ones, so
  // "float3name" goes from 1 to 3.
  int code = 4;
  if (contains(header, "float")) code = 1;
  if (contains(header, "float2") || contains(header, "vector2") || contains(header, "vec2"))
    code = 2;
  if (contains(header, "float3") || contains(header, "vector3") || contains(header, "vec3"))
    code = 3;
  if (contains(header, "float4") || contains(header, "vector4") || contains(header, "vec4"))
    code = 4;
  record->return_type = code;
  int skip = fxc_parse_type_name(header);
  // Source and destination overlap, hence memmove; the extra 1 moves the terminator too.
  std::memmove(header, header + skip, std::strlen(header + skip) + 1);
}

// Stores the type codes and replaces the text with the bare names: "float3a,vec2b" gives codes 3
// and 2 and leaves "a,b". The buffer must hold FXC_FUNCTION_PARAMS_LENGTH characters. Empty text
// leaves the codes untouched.
bool fxc_parse_parameter_types(EffectFunction* record, char* parameters) {
  std::string names;
  std::string text = parameters;
  int k = 0;
  bool fits = true;
  size_t start = 0;
  while (!text.empty() && start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string parameter =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // A parameter past FXC_MAX_PARAMETERS ends the loop; the earlier ones keep their codes and
    // names, and the caller learns of it through the result.
    if (k >= FXC_MAX_PARAMETERS) {
      fits = false;
      break;
    }
    int code = 0;
    // No early exit, since the last match has to win: "iofloat3n" matches float, float3, iofloat
    // and iofloat3 in turn and ends as 7. Without a match the code stays 0.
    for (const TypeKeyword& keyword : parameter_keywords) {
      if (contains(parameter.c_str(), keyword.word)) code = keyword.code;
    }
    record->parameter_types[k] = code;
    std::string name =
        parameter.substr(static_cast<size_t>(fxc_parse_type_name(parameter.c_str())));
    names += (k == 0 ? "" : ",") + name;
    k++;
    if (comma == std::string::npos) break;
    // After a trailing comma start equals the text's size, so one more, empty parameter is
    // recorded with code 0.
    start = comma + 1;
  }
  fxc_copy_text(parameters, FXC_FUNCTION_PARAMS_LENGTH, names.c_str());
  return fits;
}

int fxc_find_vertex_function(const char* call, const EffectCompileContext* context) {
  return find_in_table(call, context->vertex_functions, context->vertex_function_count);
}

int fxc_find_pixel_function(const char* call, const EffectCompileContext* context) {
  return find_in_table(call, context->pixel_functions, context->pixel_function_count);
}

// Searches the whole list, without the limit of 32 that find_in_table applies. The result points
// into the list's own node, so writing through it changes the stored macro.
EffectFunction* fxc_find_macro(const char* call, const EffectCompileContext* context) {
  const char* open = std::strchr(call, '(');
  if (!open) return nullptr;
  std::string name(call, static_cast<size_t>(open - call));
  for (EffectFunctionNode* node = fxc_first_function_record(&context->macros); node;
       node = node->next) {
    if (name == node->record.name) return &node->record;
  }
  return nullptr;
}

// Number of components for a type code: 3 and 7 both give 3. Any code outside 1 to 8, such as the
// 0 of an untyped parameter, counts as 4.
int fxc_type_width(int type_code) {
  if (type_code >= 5 && type_code <= 8) return type_code - 4;
  if (type_code >= 1 && type_code <= 4) return type_code;
  return 4;
}
