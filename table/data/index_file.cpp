// Reading index.txt line by line: each group of values stands on its own line behind its label
// word, so a line that holds more or fewer values than its group takes is refused by its number
// instead of shifting every later value into the wrong field. Lines end at CR LF, LF or CR alone;
// words are bounded, and values convert as "%d" and "%f" would.
#include "table/data/internal/index_file.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

// Why the index.txt read last was refused (table_data_state.cpp).
extern char table_index_problem[160];

namespace {

enum WordResult { WORD_OK, WORD_END, WORD_TOO_LONG };

constexpr size_t TABLE_SHOWN_LABEL = 32;  // characters of a label a diagnostic shows

bool table_is_blank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool table_is_line_end(int c) { return c == '\n' || c == '\r'; }

// The next blank-separated word of a title read from a whole file, line ends being blanks too. A
// longer word is consumed whole and reported, so that the caller refuses the file rather than
// splitting it.
WordResult table_read_file_word(FILE* file, char* word) {
  int c = std::fgetc(file);
  while (c != EOF && (table_is_blank(c) || table_is_line_end(c))) c = std::fgetc(file);
  if (c == EOF) return WORD_END;
  int length = 0;
  bool too_long = false;
  while (c != EOF && !table_is_blank(c) && !table_is_line_end(c)) {
    if (length < TABLE_WORD_SIZE - 1) {
      word[length++] = static_cast<char>(c);
    } else {
      too_long = true;
    }
    c = std::fgetc(file);
  }
  word[length] = '\0';
  return too_long ? WORD_TOO_LONG : WORD_OK;
}

// index.txt, one line at a time.
struct IndexReader {
  FILE* file;
  int line;                        // the number of the line in `words`, from 1
  std::vector<std::string> words;  // that line's words, its label first
  size_t next;                     // the next word of the line a title takes
  bool too_long;                   // the line holds a word over 255 characters
  bool ended;                      // the file has no further line
  bool refused;                    // a line was refused: nothing more is read
  int previous;                    // the character read last (CR LF ends one line)
};

// Reads the next line's words; false at the end of the file.
bool table_read_line(IndexReader* reader) {
  reader->words.clear();
  reader->next = 0;
  reader->too_long = false;
  if (reader->ended) return false;
  std::string word;
  int c = std::fgetc(reader->file);
  if (c == '\n' && reader->previous == '\r') c = std::fgetc(reader->file);  // the CR's LF
  if (c == EOF) {
    reader->ended = true;
    return false;
  }
  reader->line++;
  for (; c != EOF && !table_is_line_end(c); c = std::fgetc(reader->file)) {
    if (!table_is_blank(c)) {
      if (word.size() < size_t{TABLE_WORD_SIZE - 1})
        word.push_back(static_cast<char>(c));
      else
        reader->too_long = true;
      continue;
    }
    if (!word.empty()) reader->words.push_back(word);
    word.clear();
  }
  if (!word.empty()) reader->words.push_back(word);
  reader->previous = c;
  reader->ended = c == EOF;
  return true;
}

// Sets the refusal naming the line; always false.
bool table_refuse_line(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool table_refuse_line(int line, const char* format, ...) {
  // Line 0 is an empty file.
  int used = line > 0
                 ? std::snprintf(table_index_problem, sizeof table_index_problem,
                                 "index.txt line %d: ", line)
                 : std::snprintf(table_index_problem, sizeof table_index_problem, "index.txt: ");
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(table_index_problem + used, sizeof table_index_problem - used, format, arguments);
  va_end(arguments);
  return false;
}

// The next line that holds a word; false at the end of the file, or (refused) when it holds a
// word over 255 characters.
bool table_next_filled_line(IndexReader* reader, bool* refused) {
  while (table_read_line(reader)) {
    if (reader->too_long) {
      *refused = true;
      return table_refuse_line(reader->line, "a word is longer than 255 characters");
    }
    if (!reader->words.empty()) return true;
  }
  return false;
}

// The label as a diagnostic shows it: printable ASCII, cut to TABLE_SHOWN_LABEL characters.
std::string table_shown_label(const std::string& label) {
  std::string shown;
  for (unsigned char c : label.substr(0, TABLE_SHOWN_LABEL)) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    shown += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(escaped);
  }
  return label.size() > TABLE_SHOWN_LABEL ? shown + "..." : shown;
}

int table_count_quotes(const char* word) {
  int quotes = 0;
  for (const char* c = word; *c; c++) quotes += *c == '"';
  return quotes;
}

// The title's words joined by single blanks, cut at the closing quote; the refusal, or null.
// next_word(word) gives the title's words one after another.
template <typename NextWord>
const char* table_collect_title(NextWord next_word, std::string* text) {
  char word[TABLE_WORD_SIZE];
  WordResult result = next_word(word);
  if (result == WORD_END) return "the title is missing";
  if (result == WORD_TOO_LONG) return "a word of the title is longer than 255 characters";
  if (word[0] != '"') return "the title does not start with a double quote";
  *text = std::string(word + 1) + " ";
  bool open = table_count_quotes(word) == 1;
  while (open) {
    result = next_word(word);
    if (result == WORD_END) return "the title has no closing double quote";
    if (result == WORD_TOO_LONG) return "a word of the title is longer than 255 characters";
    *text += word;
    *text += ' ';
    open = std::strchr(word, '"') == nullptr;
    if (text->size() > 2 * TABLE_TITLE_SIZE) return "the title is longer than 511 characters";
  }
  text->resize(text->find('"') == std::string::npos ? text->size() : text->find('"'));
  if (text->size() > TABLE_TITLE_SIZE - 1) return "the title is longer than 511 characters";
  return nullptr;
}

char* table_title_buffer(const std::string& text) {
  char* title = static_cast<char*>(std::calloc(TABLE_TITLE_SIZE, 1));
  std::memcpy(title, text.data(), text.size());
  return title;
}

// The first line: a label, then the title, which may go on over the next lines until its closing
// quote; nothing may follow that quote on its line. False when refused.
bool table_read_title_line(IndexReader* reader, TableRecord* record) {
  bool refused = false;
  if (!table_next_filled_line(reader, &refused)) {
    if (!refused) table_refuse_line(reader->line, "the title is missing");
    return false;
  }
  const int title_line = reader->line;
  reader->next = 1;  // past the label
  auto next_word = [reader, &refused](char* word) {
    while (reader->next >= reader->words.size()) {
      if (!table_next_filled_line(reader, &refused)) return refused ? WORD_TOO_LONG : WORD_END;
    }
    std::snprintf(word, TABLE_WORD_SIZE, "%s", reader->words[reader->next++].c_str());
    return WORD_OK;
  };
  std::string text;
  const char* failure = table_collect_title(next_word, &text);
  if (refused) return false;  // the over-long word's line is already named
  if (failure) return table_refuse_line(title_line, "%s", failure);
  if (reader->next < reader->words.size()) {
    return table_refuse_line(reader->line, "%zu word%s follow%s the title's closing quote",
                             reader->words.size() - reader->next,
                             reader->words.size() - reader->next == 1 ? "" : "s",
                             reader->words.size() - reader->next == 1 ? "s" : "");
  }
  std::free(record->title);
  record->title = table_title_buffer(text);
  return true;
}

void table_convert_int(const std::string& word, int* value) {
  char* end = nullptr;
  long parsed = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str()) return;
  if (parsed > INT_MAX) parsed = INT_MAX;
  if (parsed < INT_MIN) parsed = INT_MIN;
  *value = static_cast<int>(parsed);
}

void table_convert_float(const std::string& word, float* value) {
  char* end = nullptr;
  float parsed = std::strtof(word.c_str(), &end);
  if (end != word.c_str()) *value = parsed;
}

// "NON", "GAUCHE" and "DROITE", case-sensitive; any other word leaves the side as it was.
void table_convert_side(const std::string& word, int* side) {
  if (word == "NON") *side = TABLE_SIDE_NONE;
  if (word == "GAUCHE") *side = TABLE_SIDE_LEFT;
  if (word == "DROITE") *side = TABLE_SIDE_RIGHT;
}

// Refuses a group's line that does not hold `count` values (or `with_tint` for the translucent
// ramps, whose first value above 0 needs the tint behind it); true when the line fits.
bool table_check_count(IndexReader* reader, int count, int with_tint) {
  const int held = static_cast<int>(reader->words.size()) - 1;
  const std::string label = table_shown_label(reader->words[0]);
  if (with_tint && held == with_tint) return true;
  if (held == count) {
    int translucent = 0;
    if (with_tint) table_convert_int(reader->words[1], &translucent);
    if (translucent <= 0) return true;
    return table_refuse_line(reader->line, "%s %d needs the three tint values behind it",
                             label.c_str(), translucent);
  }
  char expected[48];
  std::snprintf(expected, sizeof expected, "%d expected", count);
  if (with_tint) {
    std::snprintf(expected, sizeof expected, "%d expected, or %d with the tint", count, with_tint);
  }
  return table_refuse_line(reader->line, "%s holds %d value%s, %s", label.c_str(), held,
                           held == 1 ? "" : "s", expected);
}

// The values of the next group's line (the words behind its label), or null: the file has
// ended (the fields left keep their values, as a failed conversion would leave them) or the line
// is refused. Once null, null for every later group.
const std::string* table_group_values(IndexReader* reader, int count, int with_tint = 0) {
  if (reader->refused) return nullptr;
  if (!table_next_filled_line(reader, &reader->refused)) return nullptr;
  if (!table_check_count(reader, count, with_tint)) {
    reader->refused = true;
    return nullptr;
  }
  return &reader->words[1];
}

void table_read_floats(IndexReader* reader, float* const* values, int count) {
  if (const std::string* v = table_group_values(reader, count)) {
    for (int i = 0; i < count; i++) table_convert_float(v[i], values[i]);
  }
}

void table_read_groups(IndexReader* reader, TableRecord* record, int* path_flags) {
  if (const std::string* v = table_group_values(reader, 1))
    table_convert_int(v[0], &record->number);
  float* single_floats[] = {&record->flipper_c_length, &record->flipper_c_width,
                            &record->flipper_length, &record->flipper_width,
                            &record->flipper_power};
  for (float* value : single_floats) table_read_floats(reader, &value, 1);
  for (int* side : {&record->flipper3_side, &record->flipper4_side}) {
    if (const std::string* v = table_group_values(reader, 1)) table_convert_side(v[0], side);
  }
  float* colour[] = {&record->table_colour[0], &record->table_colour[1], &record->table_colour[2]};
  table_read_floats(reader, colour, 3);
  float* angle_pairs[][2] = {{&record->flipper_c_rest_angle, &record->flipper_c_swing_angle},
                             {&record->flipper_a_rest_angle, &record->flipper_a_swing_angle},
                             {&record->flipper_b_rest_angle, &record->flipper_b_swing_angle}};
  for (float** pair : angle_pairs) table_read_floats(reader, pair, 2);
  if (const std::string* v = table_group_values(reader, TABLE_PATH_COUNT)) {
    for (int i = 0; i < TABLE_PATH_COUNT; i++) table_convert_int(v[i], &path_flags[i]);
  }
  int* single_ints[] = {&record->ramp_layer, &record->bumper_mode, &record->rubber_wall_count,
                        &record->target_object_count, &record->pushed_body_path};
  for (int* value : single_ints) {
    if (const std::string* v = table_group_values(reader, 1)) table_convert_int(v[0], value);
  }
  float* light[] = {&record->light_x, &record->light_y, &record->flipper_shadow_alpha};
  table_read_floats(reader, light, 3);
  float* height[] = {&record->height_scale};
  table_read_floats(reader, height, 1);
  if (const std::string* v = table_group_values(reader, 1, 4)) {
    table_convert_int(v[0], &record->translucent_ramps);
    if (record->translucent_ramps > 0) {
      for (int i = 0; i < 3; i++) table_convert_float(v[i + 1], &record->ramp_tint[i]);
    }
  }
}

}  // namespace

char* table_read_quoted_string(FILE* file, const char** error) {
  std::string text;
  const char* failure =
      table_collect_title([file](char* word) { return table_read_file_word(file, word); }, &text);
  if (failure) {
    if (error) *error = failure;
    return nullptr;
  }
  return table_title_buffer(text);
}

bool table_read_index(const char* path, TableRecord* record, int* path_flags, const char** error) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) {
    *error = "index.txt cannot be opened";
    return false;
  }
  IndexReader reader = {file, 0, {}, 0, false, false, false, EOF};
  reader.refused = !table_read_title_line(&reader, record);
  table_read_groups(&reader, record, path_flags);
  const bool read = !reader.refused;
  std::fclose(file);
  *error = read ? nullptr : table_index_problem;
  return read;
}
