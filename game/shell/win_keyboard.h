// The keyboard state the window procedure and the keyboard poll keep for the screens: the
// DirectInput key entries and the last key typed (for the name entry).
#pragma once

#include <cstdint>

#include "game/game.h"

// Virtual-key code of the last key-down (keypad digits stored as '0' to '9'), and 1 when that
// key may be typed into a name.
extern int32_t win_last_key;
extern uint8_t win_last_key_printable;
// Virtual keys not pressed afresh since win_forget_typed_keys: an auto-repeat of one of them is a
// key held from before, not typed.
constexpr uint32_t WIN_VIRTUAL_KEY_COUNT = 256;
extern bool win_key_held_from_before[WIN_VIRTUAL_KEY_COUNT];
// From now on only keys pressed afresh type: the key-downs still waiting in the message queue
// are handled without typing, the last key typed is forgotten, and the auto-repeats of keys held
// down now type nothing (a flipper key held as the last ball drained is no letter of a name).
void win_forget_typed_keys();

// A poll of the keyboard applies its buffered events in three steps: the taps the previous poll
// held are let go, then each event in order, then nothing more. A key pressed and released
// within one poll's events stays held until the next poll, so the frame after the poll sees the
// press however short it was (a flipper tap is never lost).
void win_keys_begin_poll();
constexpr uint32_t WIN_SCAN_CODE_COUNT = 256;
// Keys pressed among the events of the poll under way, and keys whose release the next poll
// applies (their press and release came in the same poll).
extern bool win_pressed_this_poll[WIN_SCAN_CODE_COUNT];
extern bool win_release_pending[WIN_SCAN_CODE_COUNT];
void win_keys_apply_event(uint32_t scan_code, bool down);
// Forgets the taps waiting for their release (with game_key_state cleared).
void win_keys_forget_taps();
