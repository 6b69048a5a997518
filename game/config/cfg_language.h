// The screen texts: a language file is a fixed sequence of 132 quoted texts whose positions say
// what each is for; they are read into language text slots and text groups by a fixed table.
// Each text is a heap buffer of 512 bytes; a slot no text filled is null and shows as nothing.
#pragma once

#include <cstdio>

#include "game/game.h"

constexpr int CFG_TEXT_SIZE = 512;
constexpr int CFG_LANGUAGE_FILE_TEXTS = 132;
constexpr int CFG_LANGUAGE_COUNT = 5;

extern char* cfg_texts[CFG_TEXT_SLOTS];  // language text N is slot N
extern char* cfg_player_names[4];
extern char* cfg_mode_names[3];
extern char* cfg_sound_words[2];
extern char* cfg_upload_words[3];
extern char* cfg_key_names[32];
extern char* cfg_message_lines[7];
extern char* cfg_page_lines[20];  // the file fills the first 18

// Reads "data/txt/language%d.txt" of cfg_language into the slots, freeing the previous texts;
// a LANGUAGE outside 0 to 4 leaves every text empty.
void cfg_load_language();
// The next quoted text as a new 512-byte buffer (text longer than 511 bytes keeps its first 511
// and the rest up to the closing quote is skipped), or null at the end of the file.
char* cfg_read_quoted(FILE* file);

void cfg_clear_texts();
extern bool cfg_texts_cleared;  // the slots were cleared once; later loads free what they hold
