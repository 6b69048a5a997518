// Key names and the key read for a redefinition.
#include "game/screens/menu_keys.h"

#include <cstdio>

#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/loop/game_main.h"
#include "game/shell/win_keyboard.h"

const uint8_t menu_layout_keys[MENU_LAYOUT_KEY_COUNT] = {
    42, 54, 29, 157, 56, 184, 28, 203, 205, 200, 208, 57,  40,  26,  27,  43,
    16, 17, 30, 44,  50, 51,  39, 52,  53,  41,  210, 211, 199, 207, 201, 209};

namespace {

struct BuiltInKeyName {
  uint8_t code;
  const char* name;
};

// Every key the keyboard layer delivers besides the letters and digits, so that a key bound in
// any language, or by hand in the settings file, is always shown by a name. Signs are spelt out:
// the menu and help fonts hold capitals, digits and a few signs only.
const BuiltInKeyName menu_builtin_key_names[] = {
    {1, "ESC"},
    {12, "MINUS"},
    {13, "EQUALS"},
    {14, "BACKSPACE"},
    {15, "TAB"},
    {26, "LEFT BRACKET"},
    {27, "RIGHT BRACKET"},
    {28, "ENTER"},
    {29, "LEFT CTRL"},
    {39, "SEMICOLON"},
    {40, "APOSTROPHE"},
    {41, "GRAVE"},
    {42, "LEFT SHIFT"},
    {43, "BACKSLASH"},
    {51, "COMMA"},
    {52, "PERIOD"},
    {53, "SLASH"},
    {54, "RIGHT SHIFT"},
    {55, "KEYPAD MULTIPLY"},
    {56, "LEFT ALT"},
    {57, "SPACE"},
    {58, "CAPS LOCK"},
    {69, "NUM LOCK"},
    {70, "SCROLL LOCK"},
    {71, "KEYPAD 7"},
    {72, "KEYPAD 8"},
    {73, "KEYPAD 9"},
    {74, "KEYPAD MINUS"},
    {75, "KEYPAD 4"},
    {76, "KEYPAD 5"},
    {77, "KEYPAD 6"},
    {78, "KEYPAD PLUS"},
    {79, "KEYPAD 1"},
    {80, "KEYPAD 2"},
    {81, "KEYPAD 3"},
    {82, "KEYPAD 0"},
    {83, "KEYPAD POINT"},
    {86, "LESS THAN"},
    {141, "KEYPAD EQUALS"},
    {156, "KEYPAD ENTER"},
    {157, "RIGHT CTRL"},
    {160, "MUTE"},
    {174, "VOLUME DOWN"},
    {176, "VOLUME UP"},
    {179, "KEYPAD COMMA"},
    {181, "KEYPAD DIVIDE"},
    {183, "PRINT SCREEN"},
    {184, "RIGHT ALT"},
    {197, "PAUSE"},
    {199, "HOME"},
    {200, "UP"},
    {201, "PAGE UP"},
    {203, "LEFT"},
    {205, "RIGHT"},
    {207, "END"},
    {208, "DOWN"},
    {209, "PAGE DOWN"},
    {210, "INSERT"},
    {211, "DELETE"},
    {219, "LEFT WINDOWS"},
    {220, "RIGHT WINDOWS"},
    {221, "MENU"},
    {222, "POWER"},
    {223, "SLEEP"},
};

// Rows of letters and digits as the scan codes run.
struct KeyRow {
  int first;
  const char* letters;
};
const KeyRow menu_key_rows[] = {
    {2, "1234567890"}, {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};

constexpr int menu_tab_key = 15;

int menu_layout_key_index(int code) {
  for (int i = 0; i < MENU_LAYOUT_KEY_COUNT; ++i)
    if (menu_layout_keys[i] == code) return i;
  return -1;
}

bool menu_is_function_key(int code) {
  return (code >= 59 && code <= 68) || code == 87 || code == 88 || (code >= 100 && code <= 102);
}

int menu_function_key_number(int code) {
  if (code >= 59 && code <= 68) return code - 58;
  if (code == 87 || code == 88) return code - 76;
  return code - 87;  // F13 to F15
}

// The letter or digit of a key of the rows, or null.
const char* menu_row_key_name(int code) {
  for (const KeyRow& row : menu_key_rows) {
    const int offset = code - row.first;
    int length = 0;
    while (row.letters[length]) ++length;
    if (offset >= 0 && offset < length) {
      menu_key_name_text[0] = row.letters[offset];
      menu_key_name_text[1] = '\0';
      return menu_key_name_text;
    }
  }
  return nullptr;
}

const char* menu_builtin_key_name(int code) {
  if (const char* name = menu_row_key_name(code)) return name;
  if (menu_is_function_key(code)) {
    std::snprintf(menu_key_name_text, sizeof menu_key_name_text, "F%d",
                  menu_function_key_number(code));
    return menu_key_name_text;
  }
  for (const BuiltInKeyName& entry : menu_builtin_key_names)
    if (entry.code == code) return entry.name;
  return nullptr;
}

// The action a key is bound to, other than the one being redefined; -1 when none.
int menu_other_action_of(int code, int action) {
  for (int k = 0; k < CFG_KEY_COUNT; ++k)
    if (k != action && cfg_keys[k] == code) return k;
  return -1;
}

}  // namespace

const char* menu_key_name(int code) {
  const int layout = menu_layout_key_index(code);
  // A language that leaves a layout key unnamed falls back on the key's built-in name.
  if (layout >= 0 && cfg_key_names[layout] && cfg_key_names[layout][0])
    return cfg_key_names[layout];
  return menu_builtin_key_name(code);
}

const char* menu_bindable_key_name(int code) {
  const int layout = menu_layout_key_index(code);
  if (layout >= 0)
    return cfg_key_names[layout] && cfg_key_names[layout][0] ? cfg_key_names[layout] : nullptr;
  if (code == menu_tab_key) return "TAB";
  return menu_row_key_name(code);
}

bool menu_key_reserved(int code) {
  return code == DIK_ESCAPE || (code >= 59 && code <= 68) || code == 87 || code == 88;
}

int menu_read_key() {
  int code = 0;
  while (code < 256 && game_key_state[code] != 1) ++code;
  if (code == 256) return -1;
  if (!menu_bindable_key_name(code) || menu_key_reserved(code)) return -1;
  const int holder = menu_other_action_of(code, menu_cursor);
  if (holder >= 0) {
    menu_refused_key = code;
    menu_refused_action = holder;
    menu_refused_frames = MENU_REFUSED_MESSAGE_FRAMES;
    return -1;
  }
  return code;
}
