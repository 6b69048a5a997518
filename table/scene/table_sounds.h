// The nine sound effects each table brings (data/tables/<folder>/sound/*.snd), loaded when a game
// starts on the table chosen on the new-game screen and freed when the table is unloaded. A
// missing or unusable file leaves that effect null, which plays as silence.
#pragma once

#include <cstdint>

#include "sound/sound.h"
#include "table/data/table_data.h"

constexpr int TABLE_SOUND_COUNT = 9;

extern SoundEffect* table_sound_loterie[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_cible[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_jinglerampe1[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_jinglerampe2[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_jingleperdu[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_jingleextraball[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_passagecave[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_passageflip[TABLE_SLOT_COUNT];
extern SoundEffect* table_sound_special[TABLE_SLOT_COUNT];

// The row whose sounds are loaded, -1 when none.
extern int32_t table_sounds_loaded;

// One effect: its array and its file's base name, in the order above.
struct TableSoundEntry {
  SoundEffect** effects;
  const char* name;
};
extern const TableSoundEntry table_sound_entries[TABLE_SOUND_COUNT];

// Loads the nine effects of the row chosen on the new-game screen; a set already loaded is freed
// first, so starting again never leaks.
void table_load_sounds();
// Frees the loaded row's nine effects; nothing when none are loaded.
void table_free_sounds();
