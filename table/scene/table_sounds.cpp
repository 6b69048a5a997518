// The loaded table's sound effects, by their fixed names under its sound folder. Loading frees
// what an earlier table left, and freeing clears the mark before the effects go, so only the
// loaded row's effects are ever freed.
#include "table/scene/table.h"

#include <cstdio>

#include "sound/sound.h"
#include "table/data/table_data.h"

const TableSoundEntry table_sound_entries[TABLE_SOUND_COUNT] = {
    {table_sound_loterie, "loterie"},           {table_sound_cible, "cible"},
    {table_sound_jinglerampe1, "jinglerampe1"}, {table_sound_jinglerampe2, "jinglerampe2"},
    {table_sound_jingleperdu, "jingleperdu"},   {table_sound_jingleextraball, "jingleextraball"},
    {table_sound_passagecave, "passagecave"},   {table_sound_passageflip, "passageflip"},
    {table_sound_special, "special"},
};

void table_load_sounds() {
  if (table_sounds_loaded != -1) table_free_sounds();
  const int row = table_choice();
  if (row < 0 || row >= TABLE_SLOT_COUNT || row >= table_count || !table_names[row]) {
    table_print("table sounds: no table in catalogue row %d", row);
    return;
  }
  for (const TableSoundEntry& entry : table_sound_entries) {
    char path[TABLE_NAME_SIZE + 64];
    std::snprintf(path, sizeof path, "data/tables/%s/sound/%s.snd", table_names[row], entry.name);
    entry.effects[row] = snd_load_effect(path);
  }
  table_sounds_loaded = row;
}

void table_free_sounds() {
  // The row is kept before the mark is cleared, so the effects freed are the loaded ones.
  const int row = table_sounds_loaded;
  table_sounds_loaded = -1;
  if (row < 0 || row >= TABLE_SLOT_COUNT) return;
  for (const TableSoundEntry& entry : table_sound_entries) {
    snd_free_effect(entry.effects[row]);
    entry.effects[row] = nullptr;
  }
}
