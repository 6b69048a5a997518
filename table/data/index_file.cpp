// Reading index.txt word by word, as "%s", "%d" and "%f" would: line ends are blanks like any
// other, so a group may be wrapped over several lines or share a line with the next. Words are
// bounded and every word knows its line, so that a refusal, or the line about a value that does
// not convert, names the line the author has to look at.
#include "table/data/internal/index_file.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"

// Why the index.txt read last was refused (table_data_state.cpp).
extern char table_index_problem[160];

namespace {

enum WordResult { WORD_OK, WORD_END, WORD_TOO_LONG };

constexpr int TABLE_GROUP_COUNT = 22;
constexpr size_t TABLE_SHOWN_WORD = 32;  // characters of a word a diagnostic shows

bool table_is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The words of one file, with the line each begins on. CR LF, LF and CR alone each end a line.
struct WordReader {
  FILE* file;
  int line;       // the line of the next character, from 1
  int previous;   // the character read last
  int word_line;  // the line of the word read last
};

int table_next_char(WordReader* reader) {
  const int c = std::fgetc(reader->file);
  if (c == '\n' && reader->previous != '\r') reader->line++;
  if (c == '\r') reader->line++;
  reader->previous = c;
  return c;
}

// The next blank-separated word into word (TABLE_WORD_SIZE bytes). A longer word is consumed
// whole and reported, so that the caller refuses the file rather than splitting it.
WordResult table_read_word(WordReader* reader, char* word) {
  int c = table_next_char(reader);
  while (c != EOF && table_is_blank(c)) c = table_next_char(reader);
  word[0] = '\0';
  if (c == EOF) return WORD_END;
  reader->word_line = reader->line;
  int length = 0;
  bool too_long = false;
  while (c != EOF && !table_is_blank(c)) {
    if (length < TABLE_WORD_SIZE - 1) {
      word[length++] = static_cast<char>(c);
    } else {
      too_long = true;
    }
    c = table_next_char(reader);
  }
  word[length] = '\0';
  return too_long ? WORD_TOO_LONG : WORD_OK;
}

// A word as a diagnostic shows it: printable ASCII, cut to TABLE_SHOWN_WORD characters.
std::string table_shown_word(const char* word) {
  const std::string whole = word;
  std::string shown;
  for (unsigned char c : whole.substr(0, TABLE_SHOWN_WORD)) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    shown += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(escaped);
  }
  return whole.size() > TABLE_SHOWN_WORD ? shown + "..." : shown;
}

int table_count_quotes(const char* word) {
  int quotes = 0;
  for (const char* c = word; *c; c++) quotes += *c == '"';
  return quotes;
}

// A title that failed: what is wrong, and the line of the word at fault (0 when the file ended).
struct TitleFailure {
  const char* reason;
  int line;
};

// The title's words joined by single blanks, cut at the closing quote; a failure's reason is
// null when the title was read.
TitleFailure table_collect_title(WordReader* reader, std::string* text) {
  char word[TABLE_WORD_SIZE];
  WordResult result = table_read_word(reader, word);
  if (result == WORD_END) return {"the title is missing", 0};
  const int first_line = reader->word_line;
  if (result == WORD_TOO_LONG)
    return {"a word of the title is longer than 255 characters", first_line};
  if (word[0] != '"') return {"the title does not start with a double quote", first_line};
  *text = std::string(word + 1) + " ";
  bool open = table_count_quotes(word) == 1;
  while (open) {
    result = table_read_word(reader, word);
    if (result == WORD_END) return {"the title has no closing double quote", first_line};
    if (result == WORD_TOO_LONG)
      return {"a word of the title is longer than 255 characters", reader->word_line};
    *text += word;
    *text += ' ';
    open = std::strchr(word, '"') == nullptr;
    if (text->size() > 2 * TABLE_TITLE_SIZE)
      return {"the title is longer than 511 characters", first_line};
  }
  text->resize(text->find('"') == std::string::npos ? text->size() : text->find('"'));
  if (text->size() > TABLE_TITLE_SIZE - 1)
    return {"the title is longer than 511 characters", first_line};
  return {nullptr, 0};
}

char* table_title_buffer(const std::string& text) {
  char* title = static_cast<char*>(std::calloc(TABLE_TITLE_SIZE, 1));
  std::memcpy(title, text.data(), text.size());
  return title;
}

// index.txt, group after group.
struct IndexReader {
  WordReader words;
  const char* path;  // as the lines about values name the file
  int group;         // the group being read, from 1
  char label[TABLE_WORD_SIZE];
  bool ended;       // the file has no further word: the fields left keep their values
  int ended_group;  // the group the file ended in
  bool refused;     // table_index_problem says why; nothing more is read
};

// Sets the refusal naming the line (0: the file ended); always false.
bool table_refuse_at(IndexReader* reader, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool table_refuse_at(IndexReader* reader, int line, const char* format, ...) {
  const int used =
      line > 0 ? std::snprintf(table_index_problem, sizeof table_index_problem,
                               "index.txt line %d: ", line)
               : std::snprintf(table_index_problem, sizeof table_index_problem, "index.txt: ");
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(table_index_problem + used, sizeof table_index_problem - used, format, arguments);
  va_end(arguments);
  reader->refused = true;
  return false;
}

// The next word of the entry into word; false when the file has ended or the entry is refused.
bool table_next_word(IndexReader* reader, char* word) {
  if (reader->refused || reader->ended) return false;
  const WordResult result = table_read_word(&reader->words, word);
  if (result == WORD_TOO_LONG) {
    return table_refuse_at(reader, reader->words.word_line, "a word is longer than 255 characters");
  }
  if (result == WORD_END) {
    reader->ended = true;
    reader->ended_group = reader->group;
    return false;
  }
  return true;
}

// The label word that opens the next group; any word serves.
void table_start_group(IndexReader* reader) {
  reader->group++;
  if (!table_next_word(reader, reader->label)) reader->label[0] = '\0';
}

// The line about a value word that does not convert: its field keeps what it held, but a word
// too many or too few before it would shift every later value, so the author hears of it.
void table_report_value(const IndexReader* reader, const char* word, const char* expected) {
  table_print("%s line %d: %s value \"%s\" is not %s; the field keeps its value", reader->path,
              reader->words.word_line, table_shown_word(reader->label).c_str(),
              table_shown_word(word).c_str(), expected);
}

// The line of the value word read, or 0 when none could be read.
int table_read_int(IndexReader* reader, int* value) {
  char word[TABLE_WORD_SIZE];
  if (!table_next_word(reader, word)) return 0;
  char* end = nullptr;
  long parsed = std::strtol(word, &end, 10);
  if (end == word) {
    table_report_value(reader, word, "a whole number");
  } else {
    if (parsed > INT_MAX) parsed = INT_MAX;
    if (parsed < INT_MIN) parsed = INT_MIN;
    *value = static_cast<int>(parsed);
  }
  return reader->words.word_line;
}

void table_read_float(IndexReader* reader, float* value) {
  char word[TABLE_WORD_SIZE];
  if (!table_next_word(reader, word)) return;
  char* end = nullptr;
  const float parsed = std::strtof(word, &end);
  if (end == word) {
    table_report_value(reader, word, "a number");
  } else {
    *value = parsed;
  }
}

// "NON", "GAUCHE" and "DROITE", case-sensitive; any other word leaves the side as it was.
void table_read_side(IndexReader* reader, int* side) {
  char word[TABLE_WORD_SIZE];
  if (!table_next_word(reader, word)) return;
  if (std::strcmp(word, "NON") == 0) {
    *side = TABLE_SIDE_NONE;
  } else if (std::strcmp(word, "GAUCHE") == 0) {
    *side = TABLE_SIDE_LEFT;
  } else if (std::strcmp(word, "DROITE") == 0) {
    *side = TABLE_SIDE_RIGHT;
  } else {
    table_report_value(reader, word, "NON, GAUCHE or DROITE");
  }
}

void table_read_floats(IndexReader* reader, float* const* values, int count) {
  for (int i = 0; i < count; i++) table_read_float(reader, values[i]);
}

// Group 1: the label, then the title in double quotes.
void table_read_title(IndexReader* reader, TableRecord* record) {
  table_start_group(reader);
  if (reader->refused) return;
  if (reader->ended) {
    table_refuse_at(reader, 0, "the title is missing");
    return;
  }
  std::string text;
  const TitleFailure failure = table_collect_title(&reader->words, &text);
  if (failure.reason) {
    table_refuse_at(reader, failure.line > 0 ? failure.line : reader->words.word_line, "%s",
                    failure.reason);
    return;
  }
  std::free(record->title);
  record->title = table_title_buffer(text);
}

void table_read_groups(IndexReader* reader, TableRecord* record, int* path_flags,
                       TableIndexLines* lines) {
  table_start_group(reader);
  lines->number = table_read_int(reader, &record->number);
  float* single_floats[] = {&record->flipper_c_length, &record->flipper_c_width,
                            &record->flipper_length, &record->flipper_width,
                            &record->flipper_power};
  for (float* value : single_floats) {
    table_start_group(reader);
    table_read_float(reader, value);
  }
  for (int* side : {&record->flipper3_side, &record->flipper4_side}) {
    table_start_group(reader);
    table_read_side(reader, side);
  }
  float* colour[] = {&record->table_colour[0], &record->table_colour[1], &record->table_colour[2]};
  table_start_group(reader);
  table_read_floats(reader, colour, 3);
  float* angle_pairs[][2] = {{&record->flipper_c_rest_angle, &record->flipper_c_swing_angle},
                             {&record->flipper_a_rest_angle, &record->flipper_a_swing_angle},
                             {&record->flipper_b_rest_angle, &record->flipper_b_swing_angle}};
  for (float** pair : angle_pairs) {
    table_start_group(reader);
    table_read_floats(reader, pair, 2);
  }
  table_start_group(reader);
  for (int i = 0; i < TABLE_PATH_COUNT; i++) table_read_int(reader, &path_flags[i]);
  int* single_ints[] = {&record->ramp_layer, &record->bumper_mode, &record->rubber_wall_count,
                        &record->target_object_count, &record->pushed_body_path};
  int* single_lines[] = {nullptr, nullptr, nullptr, &lines->target_object_count,
                         &lines->pushed_body_path};
  for (int k = 0; k < 5; k++) {
    table_start_group(reader);
    const int line = table_read_int(reader, single_ints[k]);
    if (single_lines[k]) *single_lines[k] = line;
  }
  float* light[] = {&record->light_x, &record->light_y, &record->flipper_shadow_alpha};
  table_start_group(reader);
  table_read_floats(reader, light, 3);
  table_start_group(reader);
  table_read_float(reader, &record->height_scale);
  table_start_group(reader);
  table_read_int(reader, &record->translucent_ramps);
  if (record->translucent_ramps > 0) {
    float* tint[] = {&record->ramp_tint[0], &record->ramp_tint[1], &record->ramp_tint[2]};
    table_read_floats(reader, tint, 3);
  }
}

}  // namespace

char* table_read_quoted_string(FILE* file, const char** error) {
  WordReader reader = {file, 1, EOF, 0};
  std::string text;
  const TitleFailure failure = table_collect_title(&reader, &text);
  if (failure.reason) {
    if (error) *error = failure.reason;
    return nullptr;
  }
  return table_title_buffer(text);
}

bool table_read_index(const char* path, TableRecord* record, int* path_flags, const char** error,
                      TableIndexLines* lines) {
  TableIndexLines unused = {};
  if (!lines) lines = &unused;
  *lines = {};
  FILE* file = plat_fopen(path, "rb");
  if (!file) {
    *error = "index.txt cannot be opened";
    return false;
  }
  IndexReader reader = {{file, 1, EOF, 0}, path, 0, {}, false, 0, false};
  table_read_title(&reader, record);
  if (!reader.refused) table_read_groups(&reader, record, path_flags, lines);
  std::fclose(file);
  // An entry written before its last groups existed reads on with their fields as they were;
  // one cut short by accident reads the same way, so the author hears where it ended.
  if (reader.ended && !reader.refused) {
    table_print(
        "%s line %d: the file ends before group %d of %d is complete; the fields from "
        "there on keep their values",
        path, reader.words.word_line, reader.ended_group, TABLE_GROUP_COUNT);
  }
  *error = reader.refused ? table_index_problem : nullptr;
  return !reader.refused;
}

bool table_read_index(const char* path, TableRecord* record, int* path_flags, const char** error) {
  return table_read_index(path, record, path_flags, error, nullptr);
}
