// The renderer's interpolation pairs of each sample, built when a song is read: for every source
// index the renderer can land on, the two samples the loop rule interpolates between, as the
// first sample and the difference to the second, in floats. A tick's frames then read one pair
// each instead of applying the loop rule and widening two samples per frame. The pairs hold the
// same values the rule reads, so the sound is unchanged.
#include "sound/internal/music_player_internal.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Source indices a table may cover: every index stays exact as a float.
constexpr int FRAME_TABLE_LIMIT = 1 << 23;

// The two indices the rule reads at source index u (for a loop, u already taken into it).
void pair_indices(const MusicFrameTable& t, int u, int* i, int* j) {
  const int start = t.loop_start, length = t.loop_length, end = t.sample_length;
  switch (t.rule) {
    case MUS_RULE_MOD_ONCE:
      *i = u;
      *j = u + 1 >= end ? u : u + 1;
      break;
    case MUS_RULE_MOD_LOOPED:
      *i = u;
      *j = u + 1 >= start + length ? start : u + 1;
      if (*j >= end) --*j;
      break;
    case MUS_RULE_XM_ONCE:
      *i = std::min(u, end - 1);
      *j = u + 1;
      break;
    case MUS_RULE_XM_FORWARD:
      *i = std::min(u, end - 1);
      *j = u + 1 > start ? mus_wrap_forward(start, length, u + 1) : u + 1;
      break;
    default:
      *i =
          u > start ? mus_fold_ping_pong(start, length, mus_ping_pong_offset(start, length, u)) : u;
      *i = std::min(*i, end - 1);
      *j = u + 1 > start
               ? mus_fold_ping_pong(start, length, mus_ping_pong_offset(start, length, u + 1))
               : u + 1;
      break;
  }
}

void build_table(MusicSample* sample, bool xm) {
  mus_free_frame_table(sample);
  if (!sample->data || sample->length <= 0 || sample->length >= FRAME_TABLE_LIMIT) return;
  MusicFrameTable shape = mus_frame_shape(sample, xm);
  if (shape.count <= 0 || shape.count >= FRAME_TABLE_LIMIT) return;
  auto* table = static_cast<MusicFrameTable*>(malloc(sizeof(MusicFrameTable)));
  float* pairs = static_cast<float*>(malloc(2 * static_cast<size_t>(shape.count) * sizeof(float)));
  if (!table || !pairs) {
    free(table);
    free(pairs);
    return;  // the renderer applies the loop rule frame by frame instead
  }
  *table = shape;
  table->pairs = pairs;
  // MOD data keeps zero samples after its end, which the once rule reads at index `length`;
  // the XM rules read only inside the data.
  const int readable = xm ? sample->length : sample->length + MUS_MOD_SAMPLE_PAD;
  for (int u = 0; u < shape.count; u++) {
    int i, j;
    pair_indices(shape, u, &i, &j);
    float s0 = i >= 0 && i < readable ? sample->data[i] : 0.0f;
    float s1 = xm ? (j < sample->length ? sample->data[j] : s0)
                  : (j >= 0 && j < readable ? sample->data[j] : 0.0f);
    pairs[2 * u] = s0;
    pairs[2 * u + 1] = s1 - s0;
  }
  sample->frame_table = table;
}

}  // namespace

int mus_wrap_forward(int start, int length, int i) {
  int offset = i - start;
  return offset < length ? i : start + offset % length;
}

int mus_ping_pong_offset(int start, int length, int i) {
  int offset = i - start;
  return offset < 2 * length ? offset : offset % (2 * length);
}

int mus_fold_ping_pong(int start, int length, int r) {
  return r < length ? start + r : start + 2 * length - r;
}

MusicLoopSpan mus_loop_within_data(const MusicSample* sample) {
  int start = std::max(sample->loop_start, 0);
  int length = std::max(sample->loop_length, 0);
  if (start >= sample->length) return MusicLoopSpan{0, 0};
  length = std::min(length, sample->length - start);
  return MusicLoopSpan{start, length};
}

MusicFrameTable mus_frame_shape(const MusicSample* sample, bool xm) {
  MusicLoopSpan loop = mus_loop_within_data(sample);
  MusicFrameTable shape = {};
  shape.loop_start = loop.start;
  shape.loop_length = loop.length;
  shape.sample_length = sample->length;
  shape.data = sample->data;
  if (!xm) {
    shape.rule = loop.length > 2 ? MUS_RULE_MOD_LOOPED : MUS_RULE_MOD_ONCE;
    shape.count = loop.length > 2 ? loop.start + loop.length : sample->length + 1;
    return shape;
  }
  // A loop type with a loop of no length plays as no loop.
  int type = loop.length > 0 ? sample->loop_type : 0;
  shape.rule = type == 0   ? MUS_RULE_XM_ONCE
               : type == 1 ? MUS_RULE_XM_FORWARD
                           : MUS_RULE_XM_PING_PONG;
  shape.count = type == 0   ? sample->length
                : type == 1 ? loop.start + loop.length
                            : loop.start + 2 * loop.length;
  return shape;
}

const MusicFrameTable* mus_frame_table_for(const MusicSample* sample,
                                           const MusicFrameTable& shape) {
  const MusicFrameTable* table = sample->frame_table;
  if (!table || table->rule != shape.rule || table->loop_start != shape.loop_start ||
      table->loop_length != shape.loop_length || table->sample_length != shape.sample_length ||
      table->data != shape.data || table->count != shape.count)
    return nullptr;
  return table;
}

void mus_build_frame_tables(MusicSong* song) {
  if (song->type == MUS_TYPE_XM) {
    for (int i = 1; i <= song->instrument_count && i <= MUS_MAX_XM_INSTRUMENTS; i++) {
      MusicInstrument* instrument = &song->instruments[i];
      if (!instrument->samples) continue;
      for (int s = 0; s < instrument->sample_count; s++) build_table(&instrument->samples[s], true);
    }
  } else {
    for (int s = 1; s <= MUS_MOD_SAMPLE_COUNT; s++) build_table(&song->samples[s], false);
  }
}

void mus_free_frame_table(MusicSample* sample) {
  if (!sample->frame_table) return;
  free(sample->frame_table->pairs);
  free(sample->frame_table);
  sample->frame_table = nullptr;
}
