// XM envelopes: twelve (ticks, value) points read plainly, looped between two points, or held at
// the sustain point (the players never release a note, so a held envelope stays there).
#include "sound/internal/music_player_internal.h"

#include <algorithm>

namespace {

// Point numbers come from the file; any beyond the twelve points name the last.
int point_number(int point) { return std::clamp(point, 0, MUS_ENVELOPE_POINTS - 1); }

// Finds the first of the leading last_segment segments whose span holds the position and
// interpolates in it; otherwise returns false and leaves *value unset. With points (0, 64) and
// (10, 32), position 5 gives u = 0.5 and (32 + 16) / 64 = 0.75.
bool segment_value(const EnvelopePoint* points, int last_segment, int position, float* value) {
  for (int k = 0; k < last_segment; k++) {
    int x0 = points[k].x, x1 = points[k + 1].x;
    // The span excludes its right end, so a position on a shared point belongs to the later
    // segment. It can hold only when x1 > x0, which keeps the division below from meeting zero
    // when points coincide or run backwards.
    if (x0 <= position && position < x1) {
      float u = static_cast<float>(position - x0) / static_cast<float>(x1 - x0);
      *value = (points[k].y * (1.0f - u) + points[k + 1].y * u) / 64.0f;
      return true;
    }
  }
  return false;
}

// Positions before the first point, past the last or in no rising segment take the outside value.
float plain(const EnvelopePoint* points, int position, float outside) {
  float value;
  return segment_value(points, MUS_ENVELOPE_POINTS - 1, position, &value) ? value : outside;
}

float looped(const EnvelopePoint* points, int start_point, int end_point, int position,
             float outside) {
  int start = point_number(start_point);
  int a = points[start].x, b = points[point_number(end_point)].x;
  if (position > a) {
    // A loop of no length (or one ending before it starts) stays on its start point.
    if (b <= a) return points[start].y / 64.0f;
    // Wraps into a..b-1, so the end point's own tick reads as the start point. With a = 10 and b =
    // 30, position 45 becomes 10 + 35 % 20 = 25. Positions up to a are left alone, so the part
    // before the loop plays once.
    position = a + (position - a) % (b - a);
  }
  return plain(points, position, outside);
}

float held(const EnvelopePoint* points, int sustain_point, int position) {
  int s = point_number(sustain_point);
  float value;
  // Only segments ending at or before the sustain point are searched; a position they don't cover
  // takes the sustain point's value. Point 0 has no segment before it and holds from the start.
  if (s > 0 && segment_value(points, s, position, &value)) return value;
  return points[s].y / 64.0f;
}

const MusicInstrument* current_instrument(int instrument) {
  // Instruments are numbered from 1, and the upper bound is itself a valid index. With no current
  // song or a number out of range, the callers return their outside value.
  if (!mus_current_song || instrument < 1 || instrument > MUS_MAX_XM_INSTRUMENTS) return nullptr;
  return &mus_current_song->instruments[instrument];
}

// Values run on a scale where 64 is 1.0, so the fallbacks are silence for volume and the centre
// for panning.
constexpr float VOLUME_OUTSIDE = 0.0f;
constexpr float PANNING_OUTSIDE = 0.5f;

}  // namespace

float mus_envelope_value(const MusicInstrument* instrument, int position, bool panning) {
  const EnvelopePoint* points =
      panning ? instrument->panning_envelope : instrument->volume_envelope;
  int type = panning ? instrument->panning_envelope_type : instrument->volume_envelope_type;
  // Sustain (bit 2) is tested before loop (bit 4): an envelope with both is held and never reaches
  // its loop.
  if (type & 2) {
    return held(points,
                panning ? instrument->panning_sustain_point : instrument->volume_sustain_point,
                position);
  }
  float outside = panning ? PANNING_OUTSIDE : VOLUME_OUTSIDE;
  if (type & 4) {
    return panning ? looped(points, instrument->panning_loop_start_point,
                            instrument->panning_loop_end_point, position, outside)
                   : looped(points, instrument->volume_loop_start_point,
                            instrument->volume_loop_end_point, position, outside);
  }
  return plain(points, position, outside);
}

// The by-number functions from here on each apply one fixed reading, whatever the instrument's
// type bits say.
float mus_xm_volume_envelope(int instrument, int position) {
  const MusicInstrument* record = current_instrument(instrument);
  return record ? plain(record->volume_envelope, position, VOLUME_OUTSIDE) : VOLUME_OUTSIDE;
}

float mus_xm_volume_envelope_loop(int instrument, int position) {
  const MusicInstrument* record = current_instrument(instrument);
  if (!record) return VOLUME_OUTSIDE;
  return looped(record->volume_envelope, record->volume_loop_start_point,
                record->volume_loop_end_point, position, VOLUME_OUTSIDE);
}

float mus_xm_volume_envelope_clamped(int instrument, int position) {
  const MusicInstrument* record = current_instrument(instrument);
  return record ? held(record->volume_envelope, record->volume_sustain_point, position)
                : VOLUME_OUTSIDE;
}

float mus_xm_panning_envelope(int instrument, int position) {
  const MusicInstrument* record = current_instrument(instrument);
  return record ? plain(record->panning_envelope, position, PANNING_OUTSIDE) : PANNING_OUTSIDE;
}

float mus_xm_panning_envelope_loop(int instrument, int position) {
  const MusicInstrument* record = current_instrument(instrument);
  if (!record) return PANNING_OUTSIDE;
  return looped(record->panning_envelope, record->panning_loop_start_point,
                record->panning_loop_end_point, position, PANNING_OUTSIDE);
}

float mus_xm_panning_envelope_clamped(int instrument, int position) {
  const MusicInstrument* record = current_instrument(instrument);
  return record ? held(record->panning_envelope, record->panning_sustain_point, position)
                : PANNING_OUTSIDE;
}
