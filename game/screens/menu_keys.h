// Key names and the key read by the key redefinition: the scan codes whose label depends on the
// keyboard layout take their names from the language file, every other key the keyboard layer
// delivers has a built-in name to be shown by, and a key is bound only when it has a bindable
// name, is not one of the game's own keys and is not bound to another action already.
#pragma once

#include <cstdint>

constexpr int MENU_LAYOUT_KEY_COUNT = 32;
// The scan codes named by cfg_key_names, in the language file's order.
extern const uint8_t menu_layout_keys[MENU_LAYOUT_KEY_COUNT];

// The refused key the redefinition screen explains: the key, the action holding it, and the
// frames the message stays (0 when none is shown).
extern int32_t menu_refused_key;
extern int32_t menu_refused_action;
extern int32_t menu_refused_frames;
constexpr int32_t MENU_REFUSED_MESSAGE_FRAMES = 180;

// The key's name, or null when it has none. A built-in name stays valid until the next call.
const char* menu_key_name(int code);
constexpr int MENU_KEY_NAME_SIZE = 16;
extern char menu_key_name_text[MENU_KEY_NAME_SIZE];  // the built-in name last made
// The name that lets a key be bound: a layout key's language name when it is not empty, or the
// built-in name of a digit, a letter of the rows or Tab; null for every other key. The other
// built-in names only show keys already bound (by the settings file, or in another language).
const char* menu_bindable_key_name(int code);
// Escape and the function keys belong to the game (menus, cameras, sound, screenshots, quit).
bool menu_key_reserved(int code);
// The lowest pressed scan code below 256 that may be bound to the action of menu_cursor, or -1.
// A key bound to another action is refused and noted for the screen's message.
int menu_read_key();
