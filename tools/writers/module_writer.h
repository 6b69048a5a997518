// Writes MOD and XM modules from a description in code, for the tests and the demo-data generator.
// The bytes follow the layouts the game's readers expect; a description may hold values the
// readers refuse (a zero song length, too many channels) so that refusals can be tested too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- MOD ----------------------------------------------------------------------------------------
struct ModwSample {
  std::string name;
  std::vector<int8_t> data;  // even length
  int finetune = 0;          // -8..7
  int volume = 64;
  int loop_start = 0;   // samples, even
  int loop_length = 0;  // samples, even; 0 or 2 means no loop
};

struct ModwCell {
  int period = 0;  // raw Amiga period, 0 for no note
  int instrument = 0;
  int effect = 0;
  int parameter = 0;
};

struct ModwModule {
  std::string name;
  std::string tag = "M.K.";  // "16CH" selects the 256-order layout
  int channel_count = 4;     // cells per row written, whatever the tag says
  ModwSample samples[31];
  std::vector<int> orders;                      // up to 128 (256 with "16CH")
  int song_length = -1;                         // -1: the number of orders
  std::vector<std::vector<ModwCell>> patterns;  // 64 * channel_count cells each, row by row
};

// The Amiga period a MOD note index is written with (the untuned table's value halved).
int modw_note_period(int note);
// A pattern of 64 empty rows.
std::vector<ModwCell> modw_empty_mod_pattern(int channel_count);
ModwCell& modw_mod_cell(ModwModule* module, int pattern, int row, int channel);
std::vector<uint8_t> modw_write_mod(const ModwModule& module);

// ---- XM -----------------------------------------------------------------------------------------
struct ModwXmCell {
  int note = 0;  // 0 none, 1..96, 97 key-off
  int instrument = 0;
  int volume = 0;
  int effect = 0;
  int parameter = 0;
};

struct ModwXmPattern {
  int row_count = 64;
  std::vector<ModwXmCell> cells;  // row_count * channel_count, row by row
};

struct ModwXmSample {
  std::string name;
  std::vector<int16_t> data;  // 8-bit samples hold -128..127 here
  bool sixteen_bit = false;
  int loop_type = 0;    // 0 none, 1 forward, 2 ping-pong
  int loop_start = 0;   // samples
  int loop_length = 0;  // samples
  int volume = 64;
  int finetune = 0;
  int panning = 128;
  int relative_note = 0;
};

struct ModwEnvelope {
  std::vector<std::pair<int, int>> points;  // (x ticks, y 0..64), at most 12
  int type = 0;                             // bit 0 on, bit 1 sustain, bit 2 loop
  int sustain_point = 0;
  int loop_start_point = 0;
  int loop_end_point = 0;
};

struct ModwXmInstrument {
  std::string name;
  int keymap[96] = {};
  ModwEnvelope volume_envelope;
  ModwEnvelope panning_envelope;
  int volume_fadeout = 0;
  std::vector<ModwXmSample> samples;
  uint32_t header_size = 0;  // 0: the usual size
  uint32_t sample_header_size = 40;
};

struct ModwXm {
  std::string name;
  int channel_count = 4;
  int song_length = -1;  // -1: the number of orders
  int restart_position = 0;
  int flags = 1;
  int default_speed = 6;
  int default_bpm = 125;
  std::vector<int> orders;
  std::vector<ModwXmPattern> patterns;
  std::vector<ModwXmInstrument> instruments;
  uint32_t header_size = 276;
};

ModwXmPattern modw_empty_xm_pattern(int row_count, int channel_count);
ModwXmCell& modw_xm_cell(ModwXm* module, int pattern, int row, int channel);
std::vector<uint8_t> modw_write_xm(const ModwXm& module);

// Writes bytes to a file; false on failure.
bool modw_save(const std::string& path, const std::vector<uint8_t>& bytes);
