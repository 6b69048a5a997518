// params.txt and present.txt, read word by word.
#include "game/config/cfg_params.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/config/cfg_words.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "sim/sim.h"

namespace {

constexpr const char* cfg_params_file = "data/txt/params.txt";
constexpr const char* cfg_present_file = "data/txt/present.txt";

bool cfg_next_word(CfgWordReader& words, char* word) {
  return cfg_read_word(words, word, CFG_WORD_SIZE);
}

bool cfg_skip_word(CfgWordReader& words) {
  char word[CFG_WORD_SIZE];
  return cfg_next_word(words, word);
}

// A label word, then a number read as "%f" reads it.
bool cfg_next_labelled_float(CfgWordReader& words, float* value) {
  char word[CFG_WORD_SIZE];
  if (!cfg_skip_word(words) || !cfg_next_word(words, word)) return false;
  char* end;
  float number = std::strtof(word, &end);
  if (end == word) return false;
  *value = number;
  return true;
}

// Every value of params.txt in file order; false where the file ends or a number is missing.
bool cfg_read_param_values(CfgWordReader& words) {
  float* physics[] = {&sim_param_ball_radius, &sim_gravity,        &sim_param_friction,
                      &sim_wall_bounce,       &sim_flipper_bounce, &sim_bumper_kick};
  if (!cfg_skip_word(words)) return false;  // the title
  for (float* value : physics) {
    if (!cfg_next_labelled_float(words, value)) return false;
  }
  return cfg_skip_word(words) && cfg_next_word(words, cfg_server_primary) &&
         cfg_next_word(words, cfg_server_secondary) && cfg_next_word(words, cfg_upload_tag) &&
         cfg_skip_word(words) && cfg_next_word(words, cfg_font_folder) && cfg_skip_word(words) &&
         cfg_next_word(words, cfg_picture_slide_name) &&
         cfg_next_word(words, cfg_closing_slide_name);
}

}  // namespace

void cfg_read_params() {
  FILE* file = plat_fopen(cfg_params_file, "r");
  if (!file) {
    plat_printf("%s: cannot be read; the built-in values are used", cfg_params_file);
    return;
  }
  CfgWordReader words = cfg_word_reader(file, cfg_params_file);
  if (!cfg_read_param_values(words)) {
    plat_printf("%s: ends before its last value; the rest keep their values", cfg_params_file);
  }
  std::fclose(file);
}

void cfg_read_present_list() {
  intro_present_count = 0;
  FILE* file = plat_fopen(cfg_present_file, "r");
  if (!file) {
    plat_printf("%s: cannot be read; no start-up slide is shown", cfg_present_file);
    return;
  }
  CfgWordReader words = cfg_word_reader(file, cfg_present_file);
  char word[CFG_WORD_SIZE];
  long count = cfg_next_word(words, word) ? std::strtol(word, nullptr, 10) : 0;
  if (count < 0) count = 0;
  if (count > CFG_PRESENT_CAPACITY) {
    plat_printf("%s: %ld slides listed; the first %d are shown", cfg_present_file, count,
                CFG_PRESENT_CAPACITY);
    count = CFG_PRESENT_CAPACITY;
  }
  while (intro_present_count < count &&
         cfg_next_word(words, cfg_present_names[intro_present_count])) {
    intro_present_count++;
  }
  std::fclose(file);
}
