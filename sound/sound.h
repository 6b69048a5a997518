// The public face of the sound library: the sound device and sound effects with their files,
// module songs and the playlist, the module players with their period tables, and music
// streaming with its threads. The module reader and the players' tick machinery are its own.
#pragma once

#include "sound/music_period.h"
#include "sound/music_player.h"
#include "sound/music_song.h"
#include "sound/music_stream.h"
#include "sound/sound_device.h"
#include "sound/sound_effect_file.h"

// Every global of the sound library back to its start value, as after start-up; it releases
// nothing and stops no thread (mus_stop and the device's release come first).
void snd_reset_state();
