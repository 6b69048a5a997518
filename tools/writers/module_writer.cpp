// MOD and XM writers. The layouts mirror the readers in sound/: MOD big-endian with 31 sample
// headers, orders and tag; XM little-endian with packed pattern cells and delta-coded samples.
#include "tools/writers/module_writer.h"

#include "sound/sound.h"

#include <cstdio>

namespace {

// Keeps the low eight bits, so a negative field such as a finetune or relative note goes out in
// two's complement: -1 becomes 0xFF. The wider writers build on this and wrap in the same way.
void put_u8(std::vector<uint8_t>* out, int value) { out->push_back(static_cast<uint8_t>(value)); }

void put_u16_be(std::vector<uint8_t>* out, int value) {
  put_u8(out, value >> 8);
  put_u8(out, value);
}

void put_u16_le(std::vector<uint8_t>* out, int value) {
  put_u8(out, value);
  put_u8(out, value >> 8);
}

void put_u32_le(std::vector<uint8_t>* out, uint32_t value) {
  put_u16_le(out, static_cast<int>(value & 0xFFFF));
  put_u16_le(out, static_cast<int>(value >> 16));
}

// Fills a field of exactly `size` bytes: longer text is cut, shorter text is padded with zeros.
// Text that fills the field gets no terminator.
void put_text(std::vector<uint8_t>* out, const std::string& text, size_t size) {
  for (size_t k = 0; k < size; k++) put_u8(out, k < text.size() ? text[k] : 0);
}

// Lengths and loop points are counted in 16-bit words here, hence the halving. modw_write_mod
// later writes every byte of the data, so an odd length would leave one byte the header does not
// count and shift all samples after it.
void put_mod_sample_header(std::vector<uint8_t>* out, const ModwSample& sample) {
  put_text(out, sample.name, 22);
  put_u16_be(out, static_cast<int>(sample.data.size() / 2));
  // A signed nibble: -1 is stored as 0x0F and -8 as 0x08.
  put_u8(out, sample.finetune & 0x0F);
  put_u8(out, sample.volume);
  put_u16_be(out, sample.loop_start / 2);
  put_u16_be(out, sample.loop_length / 2);
}

// The instrument number is split around the 12-bit period. Instrument 0x12, period 428 (0x1AC),
// effect 0xA and parameter 0x01 give the bytes 11 AC 2A 01 in hex.
void put_mod_cell(std::vector<uint8_t>* out, const ModwCell& cell) {
  put_u8(out, (cell.instrument & 0xF0) | ((cell.period >> 8) & 0x0F));
  put_u8(out, cell.period & 0xFF);
  put_u8(out, ((cell.instrument & 0x0F) << 4) | (cell.effect & 0x0F));
  put_u8(out, cell.parameter);
}

// Empty cells take one byte, full cells the unpacked five, the rest a flag byte and their fields.
void put_xm_cell(std::vector<uint8_t>* out, const ModwXmCell& cell) {
  int fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.parameter};
  int flags = 0;
  // Bit k marks field k as present, and zero fields are left out. A cell with only note 49 and
  // instrument 1 has flags 3 and is written as 0x83, 49, 1.
  for (int k = 0; k < 5; k++) flags |= fields[k] != 0 ? 1 << k : 0;
  // An unpacked cell starts with its note, and a set top bit there would read as a flag byte, so
  // higher notes take the packed form even when all five fields are set.
  if (flags == 0x1F && cell.note < 0x80) {
    for (int field : fields) put_u8(out, field);
    return;
  }
  put_u8(out, 0x80 | flags);
  for (int k = 0; k < 5; k++) {
    if (flags & (1 << k)) put_u8(out, fields[k]);
  }
}

void put_xm_pattern(std::vector<uint8_t>* out, const ModwXmPattern& pattern) {
  // The cells are packed into their own buffer first because their total size stands in the header
  // before them. That size field has 16 bits.
  std::vector<uint8_t> packed;
  for (const ModwXmCell& cell : pattern.cells) put_xm_cell(&packed, cell);
  // The pattern header's own length: 4 bytes for this field, 1 for the packing type and 2 each for
  // the row count and packed size.
  put_u32_le(out, 9);
  put_u8(out, 0);
  put_u16_le(out, pattern.row_count);
  put_u16_le(out, static_cast<int>(packed.size()));
  out->insert(out->end(), packed.begin(), packed.end());
}

// Always writes 48 bytes, twelve points of two 16-bit values, so the fields that follow keep their
// offsets. Points past the twelfth are not written.
void put_envelope_points(std::vector<uint8_t>* out, const ModwEnvelope& envelope) {
  for (size_t k = 0; k < 12; k++) {
    bool used = k < envelope.points.size();
    put_u16_le(out, used ? envelope.points[k].first : 0);
    put_u16_le(out, used ? envelope.points[k].second : 0);
  }
}

// Length and loop are stored in bytes while the description counts samples: 512 samples of 16 bits
// give 1024. The fields written here come to 40 bytes, the default sample_header_size.
void put_xm_sample_header(std::vector<uint8_t>* out, const ModwXmSample& sample) {
  uint32_t unit = sample.sixteen_bit ? 2 : 1;
  put_u32_le(out, static_cast<uint32_t>(sample.data.size()) * unit);
  put_u32_le(out, static_cast<uint32_t>(sample.loop_start) * unit);
  put_u32_le(out, static_cast<uint32_t>(sample.loop_length) * unit);
  put_u8(out, sample.volume);
  put_u8(out, sample.finetune);
  put_u8(out, (sample.sixteen_bit ? 0x10 : 0) | (sample.loop_type & 3));
  put_u8(out, sample.panning);
  put_u8(out, sample.relative_note);
  put_u8(out, 0);
  put_text(out, sample.name, 22);
}

// Each value is stored as its difference from the one before, starting from 0 for every sample.
// Differences may wrap: 8-bit 100 followed by -100 gives -200, stored as 56, and a reader adding
// 56 to 100 in eight bits gets back to -100.
void put_xm_sample_data(std::vector<uint8_t>* out, const ModwXmSample& sample) {
  int previous = 0;
  for (int16_t value : sample.data) {
    int delta = value - previous;
    previous = value;
    if (sample.sixteen_bit) {
      put_u16_le(out, delta & 0xFFFF);
    } else {
      put_u8(out, delta & 0xFF);
    }
  }
}

void put_xm_instrument(std::vector<uint8_t>* out, const ModwXmInstrument& instrument) {
  bool empty = instrument.samples.empty();
  // Without samples the header ends after the sample count: 4 + 22 + 1 + 2 = 29 bytes. With
  // samples the fields below fill 243 bytes and zeros pad them to 263. A given header_size smaller
  // than the fields changes only the declared size; nothing is cut.
  uint32_t size = instrument.header_size ? instrument.header_size : empty ? 29 : 263;
  size_t start = out->size();
  put_u32_le(out, size);
  put_text(out, instrument.name, 22);
  put_u8(out, 0);
  put_u16_le(out, static_cast<int>(instrument.samples.size()));
  if (!empty) {
    put_u32_le(out, instrument.sample_header_size);
    for (int key : instrument.keymap) put_u8(out, key);
    put_envelope_points(out, instrument.volume_envelope);
    put_envelope_points(out, instrument.panning_envelope);
    const ModwEnvelope& vol = instrument.volume_envelope;
    const ModwEnvelope& pan = instrument.panning_envelope;
    // The order is fixed by the format: both point counts, the volume envelope's sustain and loop
    // points, the panning envelope's, then both types. The last four bytes are the vibrato
    // settings, left at zero.
    int bytes[14] = {static_cast<int>(vol.points.size()),
                     static_cast<int>(pan.points.size()),
                     vol.sustain_point,
                     vol.loop_start_point,
                     vol.loop_end_point,
                     pan.sustain_point,
                     pan.loop_start_point,
                     pan.loop_end_point,
                     vol.type,
                     pan.type,
                     0,
                     0,
                     0,
                     0};
    for (int value : bytes) put_u8(out, value);
    put_u16_le(out, instrument.volume_fadeout);
    put_u16_le(out, 0);
  }
  while (out->size() < start + size) put_u8(out, 0);
  // All sample headers of an instrument come before any of its sample data, so the two loops
  // cannot be merged.
  for (const ModwXmSample& sample : instrument.samples) {
    put_xm_sample_header(out, sample);
    for (uint32_t k = 40; k < instrument.sample_header_size; k++) put_u8(out, 0);
  }
  for (const ModwXmSample& sample : instrument.samples) put_xm_sample_data(out, sample);
}

}  // namespace

int modw_note_period(int note) { return mus_compute_period(note, 0) / 4 / 2; }

std::vector<ModwCell> modw_empty_mod_pattern(int channel_count) {
  return std::vector<ModwCell>(64 * channel_count);
}

// The pattern must already be in the module and have been made with the module's channel_count;
// nothing is bounds-checked. With 8 channels, row 3, channel 5 is cell 29.
ModwCell& modw_mod_cell(ModwModule* module, int pattern, int row, int channel) {
  return module->patterns[pattern][row * module->channel_count + channel];
}

std::vector<uint8_t> modw_write_mod(const ModwModule& module) {
  std::vector<uint8_t> out;
  put_text(&out, module.name, 20);
  for (const ModwSample& sample : module.samples) put_mod_sample_header(&out, sample);
  // Only a negative song_length falls back to the number of orders; 0 is written as it stands.
  int length =
      module.song_length >= 0 ? module.song_length : static_cast<int>(module.orders.size());
  put_u8(&out, length);
  put_u8(&out, 127);
  size_t order_slots = module.tag == "16CH" ? 256 : 128;
  for (size_t k = 0; k < order_slots; k++)
    put_u8(&out, k < module.orders.size() ? module.orders[k] : 0);
  put_text(&out, module.tag, 4);
  // No field holds the pattern count. Readers usually take the highest order plus one, so a last
  // pattern that no order names would be mistaken for sample data.
  for (const std::vector<ModwCell>& pattern : module.patterns) {
    for (const ModwCell& cell : pattern) put_mod_cell(&out, cell);
  }
  // Sample data follows in header order without gaps, located only by the lengths in the headers.
  for (const ModwSample& sample : module.samples) {
    for (int8_t value : sample.data) put_u8(&out, value);
  }
  return out;
}

ModwXmPattern modw_empty_xm_pattern(int row_count, int channel_count) {
  ModwXmPattern pattern;
  pattern.row_count = row_count;
  pattern.cells.resize(static_cast<size_t>(row_count) * channel_count);
  return pattern;
}

ModwXmCell& modw_xm_cell(ModwXm* module, int pattern, int row, int channel) {
  return module->patterns[pattern].cells[row * module->channel_count + channel];
}

std::vector<uint8_t> modw_write_xm(const ModwXm& module) {
  std::vector<uint8_t> out;
  put_text(&out, "Extended Module: ", 17);
  put_text(&out, module.name, 20);
  put_u8(&out, 0x1A);
  put_text(&out, "Velloran writer", 20);
  put_u16_le(&out, 0x0104);
  // The size counts from this field itself: 4 bytes here and eight 16-bit fields make 20, and the
  // default 276 leaves 256 order slots.
  put_u32_le(&out, module.header_size);
  int length =
      module.song_length >= 0 ? module.song_length : static_cast<int>(module.orders.size());
  put_u16_le(&out, length);
  put_u16_le(&out, module.restart_position);
  put_u16_le(&out, module.channel_count);
  put_u16_le(&out, static_cast<int>(module.patterns.size()));
  put_u16_le(&out, static_cast<int>(module.instruments.size()));
  put_u16_le(&out, module.flags);
  put_u16_le(&out, module.default_speed);
  put_u16_le(&out, module.default_bpm);
  // Starts at 20 for the bytes already written since the size field. Unused slots become 0, and
  // orders beyond header_size are dropped.
  for (uint32_t k = 20; k < module.header_size; k++) {
    put_u8(&out, k - 20 < module.orders.size() ? module.orders[k - 20] : 0);
  }
  for (const ModwXmPattern& pattern : module.patterns) put_xm_pattern(&out, pattern);
  for (const ModwXmInstrument& instrument : module.instruments) put_xm_instrument(&out, instrument);
  return out;
}

bool modw_save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts too,
  // since buffered bytes may only fail to reach the disk at this point.
  return fclose(file) == 0 && ok;
}
