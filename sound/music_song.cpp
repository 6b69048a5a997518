// The playlist: songs in load order, the current song, and freeing.
#include "sound/internal/music_song.h"

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "sound/internal/music_period.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the playlist as an array filled from index 0 that owns its songs. Loading picks a reader
// by the file's first bytes, fills a zeroed record and appends it only if the reader succeeds.
// Emptying frees each record with its contents and resets the count, position and current song
// with it.
void mus_free_playlist() {
  for (int k = 0; k < mus_song_count; k++) {
    mus_free_song(mus_songs[k]);
    mus_songs[k] = nullptr;
  }
  mus_song_count = 0;
  mus_playlist_position = 0;
  mus_song_loaded = 0;
  mus_current_song = nullptr;
}

void mus_reset_playlist() {
  mus_free_playlist();
  mus_build_period_table();
}

int mus_is_xm_file(const char* path) {
  FILE* file = plat_fopen(path, "rb");
  // A file that can't be opened counts as not XM, so mus_load_song hands it to the MOD reader.
  if (!file) return 0;
  char head[17] = {};
  size_t got = fread(head, 1, sizeof head, file);
  fclose(file);
  return got >= 10 && memcmp(head, "Extended M", 10) == 0;
}

MusicSong* mus_alloc_song() { return static_cast<MusicSong*>(calloc(1, sizeof(MusicSong))); }

static int add_song(const char* path, int (*load)(MusicSong*, const char*)) {
  if (mus_song_count >= MUS_MAX_SONGS) {
    plat_printf("music: %s: playlist full (%d songs)", path, MUS_MAX_SONGS);
    return -1;
  }
  MusicSong* song = mus_alloc_song();
  if (!song) return -1;
  // A failed read may leave partial data, so the whole song is freed and the playlist stays
  // unchanged.
  if (!load(song, path)) {
    mus_free_song(song);
    return -1;
  }
  mus_songs[mus_song_count] = song;
  // The current song is the first one, whichever was just added.
  mus_current_song = mus_songs[0];
  mus_song_loaded = 1;
  mus_song_ended = 0;
  // Returns the index before the increment: the third song gets 2 and the count becomes 3.
  return mus_song_count++;
}

int mus_add_mod_song(const char* path) { return add_song(path, mus_load_mod); }
int mus_add_xm_song(const char* path) { return add_song(path, mus_load_xm); }

int mus_load_song(const char* path) {
  return mus_is_xm_file(path) ? mus_add_xm_song(path) : mus_add_mod_song(path);
}

void mus_clear_song(MusicSong* song) {
  if (song->patterns) {
    for (int p = 0; p < song->pattern_count; p++) {
      for (int c = 0; c < MUS_MAX_CHANNELS; c++) free(song->patterns[p].channels[c]);
    }
    free(song->patterns);
  }
  if (song->type == MUS_TYPE_XM) {
    // Instruments count from 1; the second bound keeps the index inside the fixed table.
    for (int i = 1; i <= song->instrument_count && i <= MUS_MAX_XM_INSTRUMENTS; i++) {
      MusicInstrument* instrument = &song->instruments[i];
      if (instrument->samples) {
        for (int s = 0; s < instrument->sample_count; s++) {
          free(instrument->samples[s].data);
          mus_free_frame_table(&instrument->samples[s]);
        }
      }
      free(instrument->samples);
    }
  } else {
    for (int s = 1; s <= MUS_MOD_SAMPLE_COUNT; s++) {
      free(song->samples[s].data);
      mus_free_frame_table(&song->samples[s]);
    }
  }
  // Zeroing also drops the freed pointers, so clearing again frees nothing twice.
  memset(song, 0, sizeof *song);
}

void mus_free_song(MusicSong* song) {
  if (!song) return;
  mus_clear_song(song);
  free(song);
}
