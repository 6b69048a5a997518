// params.txt and present.txt, read word by word.
#include "game/config/cfg_params.h"

#include <cmath>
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

// A physics value and the range a table still plays with. Beyond it (a NaN, an infinity, a ball
// larger than a lane, a kick that throws the ball through the walls) the value is refused and the
// simulation keeps the one it has.
struct PhysicsParam {
  const char* name;
  float* value;
  float low, high;
};

const PhysicsParam cfg_physics_params[] = {
    {"ball radius", &sim_param_ball_radius, 1.0f, 64.0f},
    {"gravity", &sim_gravity, 0.0f, 100.0f},
    {"friction", &sim_param_friction, 0.0f, 0.01f},
    {"wall bounce", &sim_wall_bounce, 0.0f, 2.0f},
    {"flipper bounce", &sim_flipper_bounce, 0.0f, 2.0f},
    {"bumper kick", &sim_bumper_kick, 0.0f, 100.0f},
};

// A label word, then a number read as "%f" reads it; a number outside its range is refused with
// a diagnostic naming its line. False where the file ends or the word is no number.
bool cfg_next_physics_value(CfgWordReader& words, const PhysicsParam& param) {
  char word[CFG_WORD_SIZE];
  if (!cfg_skip_word(words) || !cfg_next_word(words, word)) return false;
  char* end;
  float number = std::strtof(word, &end);
  if (end == word) return false;
  if (std::isfinite(number) && number >= param.low && number <= param.high) {
    *param.value = number;
    return true;
  }
  char shown[48];
  plat_printf("%s: line %d: the %s %s is outside %g to %g; %g is kept", words.name, words.word_line,
              param.name, cfg_printable(word, shown, sizeof shown), static_cast<double>(param.low),
              static_cast<double>(param.high), static_cast<double>(*param.value));
  return true;
}

// Every value of params.txt in file order; false where the file ends or a number is missing.
bool cfg_read_param_values(CfgWordReader& words) {
  if (!cfg_skip_word(words)) return false;  // the title
  for (const PhysicsParam& param : cfg_physics_params) {
    if (!cfg_next_physics_value(words, param)) return false;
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
