// settings3d.txt: twelve lines of a key word and its value, read by position (the key words are
// never compared), written whole through a temporary file.
#include "game/config/cfg_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/config/cfg_folders.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_words.h"
#include "game/config/game_files.h"
#include "platform/diagnostics.h"
#include "platform/files.h"

namespace {

struct IntSetting {
  const char* key;
  int32_t* value;
  int32_t builtin;
  int32_t low, high;  // the accepted range; low > high accepts every value
};

// The eleven single-number lines in file order; the ninth (INCLINAISON) is the float below.
const IntSetting cfg_int_settings[] = {
    // A language with no file would leave every menu without a word.
    {"LANGUAGE", &cfg_language, 0, 0, CFG_LANGUAGE_COUNT - 1},
    {"AUTOCOMMITSCORE", &cfg_autocommit_score, 0, 0, 2},
    {"RESOLUTION", &cfg_resolution, 0, 1, 0},
    {"SOUNDCARD", &cfg_sound_card, 1, 0, 1},
    {"DETAILS", &cfg_details, 0, 0, 1},
    {"TEXTURING", &cfg_texturing, 0, 0, 1},
    {"DITHERING", &cfg_dithering, 0, 0, 1},
    {"VOLUME", &cfg_volume, 10, 0, 10},
    {"GLOW", &cfg_glow, 0, 0, 2},
    {"SHIFT", &cfg_shift, 0, 0, 1},
};
constexpr int cfg_lines_before_float = 8;

void cfg_settings_path(char* path, int size) {
  std::snprintf(path, size, "%ssettings3d.txt", cfg_save_path);
}

void cfg_refuse_value(const char* key, const char* value, const char* builtin) {
  plat_printf("settings3d.txt: %s %s is out of range; %s is used", key, value, builtin);
}

void cfg_check_int(const IntSetting& setting) {
  int32_t v = *setting.value;
  if (setting.low > setting.high || (v >= setting.low && v <= setting.high)) return;
  char read[16], builtin[16];
  std::snprintf(read, sizeof read, "%d", v);
  std::snprintf(builtin, sizeof builtin, "%d", setting.builtin);
  cfg_refuse_value(setting.key, read, builtin);
  *setting.value = setting.builtin;
}

void cfg_check_inclinaison() {
  if (std::isfinite(cfg_inclinaison) && cfg_inclinaison >= 0.0f &&
      cfg_inclinaison <= CFG_INCLINATION_LIMIT) {
    return;
  }
  char read[32];
  std::snprintf(read, sizeof read, "%f", cfg_inclinaison);
  cfg_refuse_value("INCLINAISON", read, "0.000000");
  cfg_inclinaison = 0.0f;
}

// Scan codes index the 256 key entries; 0 is no key.
void cfg_check_keys(int read) {
  for (int i = 0; i < read; i++) {
    if (cfg_keys[i] >= 1 && cfg_keys[i] <= 255) continue;
    char value[16], builtin[16];
    std::snprintf(value, sizeof value, "%d", cfg_keys[i]);
    std::snprintf(builtin, sizeof builtin, "%d", cfg_builtin_keys[i]);
    cfg_refuse_value("KEYS", value, builtin);
    cfg_keys[i] = cfg_builtin_keys[i];
  }
}

bool cfg_scan_word(CfgWordReader& words, char (&word)[512]) {
  return cfg_read_word(words, word, sizeof word);
}

// Reading stops at a value that is no number: every setting after it is in an unknown place.
void cfg_report_not_a_number(const CfgWordReader& words, const char* key, const char* word) {
  char shown[48];
  plat_printf(
      "%s: line %d: the %s value %s is not a number; it and the settings after it keep "
      "their values",
      words.name, words.word_line, key, cfg_printable(word, shown, sizeof shown));
}

// The next word as a number, like "%d" but saturating where a huge number would overflow; false
// at the end of the file, or (with a diagnostic) when the word is no number.
bool cfg_scan_int(CfgWordReader& words, const char* key, int32_t* value) {
  char word[512];
  if (!cfg_scan_word(words, word)) return false;
  char* end;
  long long number = std::strtoll(word, &end, 10);
  if (end == word) {
    cfg_report_not_a_number(words, key, word);
    return false;
  }
  *value = static_cast<int32_t>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
  return true;
}

// Reads one "word number" line; false at the end of the values.
bool cfg_read_int_line(CfgWordReader& words, const IntSetting& setting) {
  char word[512];
  if (!cfg_scan_word(words, word) || !cfg_scan_int(words, setting.key, setting.value)) return false;
  cfg_check_int(setting);
  return true;
}

bool cfg_read_float_line(CfgWordReader& words) {
  char word[512], number[512];
  if (!cfg_scan_word(words, word) || !cfg_scan_word(words, number)) return false;
  char* end;
  float value = std::strtof(number, &end);
  if (end == number) {
    cfg_report_not_a_number(words, "INCLINAISON", number);
    return false;
  }
  cfg_inclinaison = value;
  cfg_check_inclinaison();
  return true;
}

void cfg_read_key_line(CfgWordReader& words) {
  char word[512];
  if (!cfg_scan_word(words, word)) return;
  int read = 0;
  while (read < CFG_KEY_COUNT && cfg_scan_int(words, "KEYS", &cfg_keys[read])) read++;
  cfg_check_keys(read);
}

}  // namespace

void cfg_set_builtin_settings() {
  for (const IntSetting& setting : cfg_int_settings) *setting.value = setting.builtin;
  cfg_inclinaison = 0.0f;
  for (int i = 0; i < CFG_KEY_COUNT; i++) cfg_keys[i] = cfg_builtin_keys[i];
}

void cfg_set_first_run_settings() {
  cfg_language = 0;
  cfg_autocommit_score = 0;
  cfg_resolution = 0;
  cfg_sound_card = 1;
  cfg_details = 0;
  cfg_texturing = 0;
  cfg_volume = 10;
  cfg_inclinaison = 0.2f;
}

void cfg_read_settings() {
  char path[CFG_PATH_SIZE + 32];
  cfg_settings_path(path, sizeof path);
  FILE* file = plat_fopen(path, "r");
  if (!file) {
    plat_printf("%s: cannot be read; the settings keep their values", path);
    return;
  }
  CfgWordReader words = cfg_word_reader(file, "settings3d.txt");
  bool more = true;
  for (int i = 0; more && i < cfg_lines_before_float; i++) {
    more = cfg_read_int_line(words, cfg_int_settings[i]);
  }
  more = more && cfg_read_float_line(words);
  for (int i = cfg_lines_before_float; more && i < 10; i++) {
    more = cfg_read_int_line(words, cfg_int_settings[i]);
  }
  if (more) cfg_read_key_line(words);
  std::fclose(file);
}

int cfg_format_settings(char* text, int size) {
  return std::snprintf(text, size,
                       "LANGUAGE %d\nAUTOCOMMITSCORE %d\nRESOLUTION %d\nSOUNDCARD %d\nDETAILS %d\n"
                       "TEXTURING %d\nDITHERING %d\nVOLUME %d\nINCLINAISON %f\nGLOW %d\n"
                       "SHIFT %d\nKEYS %d %d %d %d %d %d\n",
                       cfg_language, cfg_autocommit_score, cfg_resolution, cfg_sound_card,
                       cfg_details, cfg_texturing, cfg_dithering, cfg_volume,
                       static_cast<double>(cfg_inclinaison), cfg_glow, cfg_shift,
                       cfg_keys[CFG_KEY_LEFT_FLIPPER], cfg_keys[CFG_KEY_RIGHT_FLIPPER],
                       cfg_keys[CFG_KEY_LAUNCH], cfg_keys[CFG_KEY_FIRST_NUDGE],
                       cfg_keys[CFG_KEY_SECOND_NUDGE], cfg_keys[CFG_KEY_THIRD_NUDGE]);
}

bool cfg_write_settings() {
  if (!cfg_save_path[0]) return false;  // the folders are not set up: nowhere to write
  char text[1024];
  int length = cfg_format_settings(text, sizeof text);
  char path[CFG_PATH_SIZE + 32];
  cfg_settings_path(path, sizeof path);
  return game_write_file_atomically(path, text, static_cast<size_t>(length));
}
