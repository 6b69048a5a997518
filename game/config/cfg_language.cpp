// The language files: quoted texts read in order and placed by a fixed table.
#include "game/config/cfg_language.h"

#include <cstdlib>
#include <cstring>

#include "game/config/cfg_settings.h"
#include "platform/diagnostics.h"
#include "platform/files.h"

namespace {

// Reads a language file's quoted texts in order and hands each heap buffer to the slot its
// position selects. Loading first empties every slot through one list of groups, then the reader
// fills them, and lookups by number turn an empty slot into "". The slots own their buffers, so
// each must hold null or a heap pointer before anything is freed.
struct TextGroup {
  char** texts;
  int count;
};

const TextGroup cfg_text_groups[] = {
    {cfg_texts, CFG_TEXT_SLOTS}, {cfg_player_names, 4}, {cfg_mode_names, 3},
    {cfg_sound_words, 2},        {cfg_upload_words, 3}, {cfg_key_names, 32},
    {cfg_message_lines, 7},      {cfg_page_lines, 20},
};

// The language text slot of file texts 8 to 75 that go to single slots; -1 marks the texts 13,
// 14 and 64 to 66 (the word groups) and 33, 34 (read and not kept).
constexpr int cfg_slot_of_text_8_to_75[] = {
    17, 0,  5,  36, 10, -1, -1, 37, 27, 28, 9,  33, 23, 13, 14, 15, 3,  4,  2,  24, 19, 20, 25,
    26, 38, -1, -1, 22, 41, 42, 43, 44, 45, 54, 55, 57, 60, 58, 46, 47, 48, 49, 50, 51, 52, 77,
    78, 53, 56, 59, 61, 62, 63, 64, 65, 66, -1, -1, -1, 67, 68, 69, 70, 71, 73, 74, 76, 72};
static_assert(sizeof(cfg_slot_of_text_8_to_75) / sizeof(int) == 75 - 8 + 1, "texts 8 to 75");

// Where file text t (1 to 132) goes, or null for a text that is not kept.
char** cfg_destination(int t) {
  if (t >= 1 && t <= 4) return &cfg_player_names[t - 1];
  if (t >= 5 && t <= 7) return &cfg_mode_names[t - 5];
  if (t == 13 || t == 14) return &cfg_sound_words[t - 13];
  if (t >= 64 && t <= 66) return &cfg_upload_words[t - 64];
  // The word groups must be tested before this range, which contains their numbers. Text 10 reads
  // entry 2 and goes to slot 5; text 33 reads entry 25, which is -1, so it gets null.
  if (t >= 8 && t <= 75) {
    int slot = cfg_slot_of_text_8_to_75[t - 8];
    return slot < 0 ? nullptr : &cfg_texts[slot];
  }
  if (t >= 76 && t <= 107) return &cfg_key_names[t - 76];
  if (t >= 108 && t <= 114) return &cfg_message_lines[t - 108];
  if (t >= 115 && t <= 132) return &cfg_page_lines[t - 115];
  return nullptr;
}

}  // namespace

char* cfg_read_quoted(FILE* file) {
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '"') {
  }
  if (c == EOF) return nullptr;
  // The zeroed buffer and the limit of 511 stored bytes keep the text terminated.
  char* text = static_cast<char*>(std::calloc(CFG_TEXT_SIZE, 1));
  int length = 0;
  // End of file also ends a text, so one without its closing quote is still returned.
  while ((c = std::fgetc(file)) != EOF && c != '"') {
    if (length < CFG_TEXT_SIZE - 1) text[length++] = static_cast<char>(c);
  }
  return text;
}

// Drops the pointers without freeing them, unlike cfg_free_texts.
void cfg_clear_texts() {
  for (const TextGroup& group : cfg_text_groups) {
    for (int i = 0; i < group.count; i++) group.texts[i] = nullptr;
  }
  cfg_texts_cleared = true;
}

void cfg_free_texts() {
  for (const TextGroup& group : cfg_text_groups) {
    for (int i = 0; i < group.count; i++) {
      std::free(group.texts[i]);
      group.texts[i] = nullptr;
    }
  }
}

bool cfg_read_language_file(const char* path) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) {
    plat_printf("%s: cannot be read; its texts stay empty", path);
    return false;
  }
  int t = 1;
  for (; t <= CFG_LANGUAGE_FILE_TEXTS; t++) {
    char* text = cfg_read_quoted(file);
    if (!text) break;
    char** destination = cfg_destination(t);
    if (!destination) {
      std::free(text);
      continue;
    }
    // Reading again without emptying the slots first would otherwise leak the text held here.
    std::free(*destination);
    *destination = text;
  }
  std::fclose(file);
  // A full read leaves t at 133. If text 41 is missing, t stays 41 and 40 is reported, unkept
  // texts included; the result is still true.
  if (t <= CFG_LANGUAGE_FILE_TEXTS) {
    plat_printf("%s: holds %d of its %d texts; the rest stay empty", path, t - 1,
                CFG_LANGUAGE_FILE_TEXTS);
  }
  return true;
}

void cfg_load_language() {
  if (!cfg_texts_cleared) {
    cfg_clear_texts();
  } else {
    cfg_free_texts();
  }
  // The old texts are already gone here, so a refused language shows none of them.
  if (cfg_language < 0 || cfg_language >= CFG_LANGUAGE_COUNT) return;
  char path[64];
  std::snprintf(path, sizeof path, "data/txt/language%d.txt", cfg_language);
  cfg_read_language_file(path);
}

const char* cfg_language_text(int n) {
  if (n < 0 || n >= CFG_TEXT_SLOTS || !cfg_texts[n]) return "";
  return cfg_texts[n];
}
