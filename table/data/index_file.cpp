// Reading index.txt word by word, as "%s", "%d" and "%f" would, but with every word bounded.
#include "table/data/index_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

enum WordResult { WORD_OK, WORD_END, WORD_TOO_LONG };

struct IndexReader {
  FILE* file;
  const char* error;  // first failure, null while reading goes well
};

bool table_is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next blank-separated word into word (TABLE_WORD_SIZE bytes). A longer word is consumed
// whole and reported, so that the caller refuses the file rather than splitting it.
WordResult table_read_word(FILE* file, char* word) {
  int c = std::fgetc(file);
  while (c != EOF && table_is_blank(c)) c = std::fgetc(file);
  if (c == EOF) return WORD_END;
  int length = 0;
  bool too_long = false;
  while (c != EOF && !table_is_blank(c)) {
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

// A word the caller reads for its value; false when none could be had. The end of the file is
// not an error: the fields simply keep their values, as a failed conversion would leave them.
bool table_next_word(IndexReader* reader, char* word) {
  if (reader->error) return false;
  WordResult result = table_read_word(reader->file, word);
  if (result == WORD_TOO_LONG) reader->error = "a word is longer than 255 characters";
  return result == WORD_OK;
}

void table_skip_label(IndexReader* reader) {
  char word[TABLE_WORD_SIZE];
  table_next_word(reader, word);
}

void table_read_int(IndexReader* reader, int* value) {
  char word[TABLE_WORD_SIZE];
  if (!table_next_word(reader, word)) return;
  char* end = nullptr;
  long parsed = std::strtol(word, &end, 10);
  if (end == word) return;
  if (parsed > INT_MAX) parsed = INT_MAX;
  if (parsed < INT_MIN) parsed = INT_MIN;
  *value = static_cast<int>(parsed);
}

void table_read_float(IndexReader* reader, float* value) {
  char word[TABLE_WORD_SIZE];
  if (!table_next_word(reader, word)) return;
  char* end = nullptr;
  float parsed = std::strtof(word, &end);
  if (end != word) *value = parsed;
}

// "NON", "GAUCHE" and "DROITE", case-sensitive; any other word leaves the side as it was.
void table_read_side(IndexReader* reader, int* side) {
  char word[TABLE_WORD_SIZE];
  if (!table_next_word(reader, word)) return;
  if (std::strcmp(word, "NON") == 0) *side = TABLE_SIDE_NONE;
  if (std::strcmp(word, "GAUCHE") == 0) *side = TABLE_SIDE_LEFT;
  if (std::strcmp(word, "DROITE") == 0) *side = TABLE_SIDE_RIGHT;
}

void table_read_floats(IndexReader* reader, float* values, int count) {
  for (int i = 0; i < count; i++) table_read_float(reader, &values[i]);
}

int table_count_quotes(const char* word) {
  int quotes = 0;
  for (const char* c = word; *c; c++) quotes += *c == '"';
  return quotes;
}

// The title's words joined by single blanks, cut at the closing quote; null on refusal.
const char* table_collect_title(FILE* file, std::string* text) {
  char word[TABLE_WORD_SIZE];
  WordResult result = table_read_word(file, word);
  if (result == WORD_END) return "the title is missing";
  if (result == WORD_TOO_LONG) return "a word of the title is longer than 255 characters";
  if (word[0] != '"') return "the title does not start with a double quote";
  *text = std::string(word + 1) + " ";
  bool open = table_count_quotes(word) == 1;
  while (open) {
    result = table_read_word(file, word);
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

void table_read_groups(IndexReader* reader, TableRecord* record, int* path_flags) {
  table_skip_label(reader);
  table_read_int(reader, &record->number);
  float* single_floats[] = {&record->flipper_c_length, &record->flipper_c_width,
                            &record->flipper_length, &record->flipper_width,
                            &record->flipper_power};
  for (float* value : single_floats) {
    table_skip_label(reader);
    table_read_float(reader, value);
  }
  table_skip_label(reader);
  table_read_side(reader, &record->flipper3_side);
  table_skip_label(reader);
  table_read_side(reader, &record->flipper4_side);
  table_skip_label(reader);
  table_read_floats(reader, record->table_colour, 3);
  float* angle_pairs[] = {&record->flipper_c_rest_angle, &record->flipper_a_rest_angle,
                          &record->flipper_b_rest_angle};
  for (float* pair : angle_pairs) {
    table_skip_label(reader);
    table_read_floats(reader, pair, 2);
  }
  table_skip_label(reader);
  for (int i = 0; i < TABLE_PATH_COUNT; i++) table_read_int(reader, &path_flags[i]);
  int* single_ints[] = {&record->ramp_layer, &record->bumper_mode, &record->rubber_wall_count,
                        &record->target_object_count, &record->pushed_body_path};
  for (int* value : single_ints) {
    table_skip_label(reader);
    table_read_int(reader, value);
  }
  table_skip_label(reader);
  table_read_float(reader, &record->light_x);
  table_read_float(reader, &record->light_y);
  table_read_float(reader, &record->flipper_shadow_alpha);
  table_skip_label(reader);
  table_read_float(reader, &record->height_scale);
  table_skip_label(reader);
  table_read_int(reader, &record->translucent_ramps);
  if (record->translucent_ramps > 0) table_read_floats(reader, record->ramp_tint, 3);
}

}  // namespace

char* table_read_quoted_string(FILE* file, const char** error) {
  std::string text;
  const char* failure = table_collect_title(file, &text);
  if (failure) {
    if (error) *error = failure;
    return nullptr;
  }
  char* title = static_cast<char*>(std::calloc(TABLE_TITLE_SIZE, 1));
  std::memcpy(title, text.data(), text.size());
  return title;
}

bool table_read_index(const char* path, TableRecord* record, int* path_flags, const char** error) {
  FILE* file = plat_fopen(path, "r");
  if (!file) {
    *error = "index.txt cannot be opened";
    return false;
  }
  IndexReader reader = {file, nullptr};
  table_skip_label(&reader);
  if (!reader.error) {
    char* title = table_read_quoted_string(file, &reader.error);
    if (title) {
      std::free(record->title);
      record->title = title;
    }
  }
  if (!reader.error) table_read_groups(&reader, record, path_flags);
  std::fclose(file);
  *error = reader.error;
  return reader.error == nullptr;
}
