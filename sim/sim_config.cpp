// Reading config.dat and resampling its guide paths into ramps.
#include "sim/internal/sim_config.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "sim/internal/sim_frame.h"
#include "sim/internal/sim_trig.h"
#include "sim/sim_imports.h"

// ---- Little-endian reading ----------------------------------------------------------------------

struct ConfigReader {
  const uint8_t* bytes;
  size_t size;
  // Stays at or below size, because each reader checks the bytes left before advancing; the
  // unsigned size - offset tests rely on that and would wrap otherwise.
  size_t offset;
};

// Assembles the word byte by byte, so the result does not depend on the host's byte order or on
// alignment. On a short file the offset and *word stay as they were.
static bool config_read_word(ConfigReader* reader, uint32_t* word) {
  if (reader->size - reader->offset < 4) return false;
  const uint8_t* p = reader->bytes + reader->offset;
  *word = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  reader->offset += 4;
  return true;
}

static bool config_read_int(ConfigReader* reader, int32_t* value) {
  uint32_t word;
  if (!config_read_word(reader, &word)) return false;
  *value = static_cast<int32_t>(word);
  return true;
}

static bool config_read_float(ConfigReader* reader, float* value) {
  uint32_t word;
  if (!config_read_word(reader, &word)) return false;
  // Copies the bit pattern, since a cast would convert the integer's value instead.
  std::memcpy(value, &word, 4);
  return true;
}

// A record is gathered whole before it is stored, so a file that ends inside one leaves that
// element untouched and the earlier ones filled.
static bool config_read_elements(ConfigReader* reader, PlayfieldElement* elements, int count) {
  for (int i = 0; i < count; ++i) {
    int32_t words[10];
    for (int32_t& w : words)
      if (!config_read_int(reader, &w)) return false;
    PlayfieldElement& e = elements[i];
    e = {words[0], words[1], words[2], words[3], words[4], words[5], {words[6], words[7], words[8]},
         words[9]};
  }
  return true;
}

// Returns a malloc'd buffer the caller must free, or null when the file cannot be opened or memory
// runs out. An empty file gives a non-null buffer and size 0.
static uint8_t* config_read_file(const char* path, size_t* size) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) return nullptr;
  size_t capacity = 65536, used = 0;
  uint8_t* data = static_cast<uint8_t*>(std::malloc(capacity));
  while (data) {
    used += std::fread(data + used, 1, capacity - used, file);
    // A short read ends the loop. A file of exactly 65536 bytes fills the buffer, so it is doubled
    // once and the next read of 0 bytes stops here.
    if (used < capacity) break;
    capacity *= 2;
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(data, capacity));
    // A failed realloc leaves the old block allocated, so it is freed here; data then becomes null
    // and ends the loop.
    if (!grown) std::free(data);
    data = grown;
  }
  std::fclose(file);
  *size = used;
  return data;
}

// ---- Clearing -----------------------------------------------------------------------------------

static void config_clear() {
  std::memset(sim_flipper_records, 0, sizeof sim_flipper_records);
  std::memset(sim_zone_records, 0, sizeof sim_zone_records);
  sim_lock1 = sim_lock2 = sim_lock3 = PlayfieldElement{};
  std::memset(sim_light_records, 0, sizeof sim_light_records);
  std::memset(sim_target_records, 0, sizeof sim_target_records);
  // With the counts at zero, a path the parser does not reach is taken as empty by
  // config_build_ramps.
  std::memset(sim_path_counts, 0, sizeof sim_path_counts);
  std::memset(sim_paths, 0, sizeof sim_paths);
  std::memset(sim_ramp_lengths, 0, sizeof sim_ramp_lengths);
  std::memset(sim_path_flags, 0, sizeof sim_path_flags);
  sim_ramp_count = 0;
  sim_steep_ramp = 0;
}

// ---- Parsing ------------------------------------------------------------------------------------

static bool config_read_path(ConfigReader* reader, int k, const char* path) {
  int32_t count;
  if (!config_read_int(reader, &count)) {
    sim_print("%s: file ends before the count of guide path %d", path, k);
    return false;
  }
  // An empty path occupies just its count word in the file, and its stored count stays 0 from
  // config_clear.
  if (count <= 0) return true;
  if (count > SIM_FILE_PATH_MAX_SEGMENTS) {
    sim_print("%s: guide path %d has %d segments (at most %d)", path, k, count,
              SIM_FILE_PATH_MAX_SEGMENTS);
    return false;
  }
  for (int j = 0; j < count; ++j) {
    PathSegment& s = sim_paths[k][j];
    if (!config_read_float(reader, &s.x0) || !config_read_float(reader, &s.y0) ||
        !config_read_float(reader, &s.x1) || !config_read_float(reader, &s.y1) ||
        !config_read_float(reader, &s.slope)) {
      sim_print("%s: file ends inside guide path %d", path, k);
      // Wipes the segments already read; the count is stored after the last segment, so a broken
      // path stays empty.
      std::memset(sim_paths[k], 0, sizeof sim_paths[k]);
      return false;
    }
  }
  sim_path_counts[k] = count;
  return true;
}

static bool config_parse(ConfigReader* reader, const char* path) {
  // The order is the file's layout: lock 3 comes before locks 1 and 2. The || chain stops at the
  // first record group that fails.
  if (!config_read_elements(reader, sim_flipper_records, 4) ||
      !config_read_elements(reader, sim_zone_records, 4) ||
      !config_read_elements(reader, &sim_lock3, 1) ||
      !config_read_elements(reader, &sim_lock1, 1) ||
      !config_read_elements(reader, &sim_lock2, 1) ||
      !config_read_elements(reader, sim_light_records, RULES_LIGHT_COUNT) ||
      !config_read_elements(reader, sim_target_records, RULES_TARGET_COUNT)) {
    sim_print("%s: file ends inside the element records (%zu bytes)", path, reader->size);
    return false;
  }
  for (int k = 0; k < SIM_PATH_COUNT; ++k)
    if (!config_read_path(reader, k, path)) return false;
  return true;
}

// Scratch of config_problem and sim_build_ramp_path, defined in sim_state.cpp.
extern char config_problem_reason[96];
extern float sim_resample_x[SIM_PATH_MAX_SEGMENTS], sim_resample_y[SIM_PATH_MAX_SEGMENTS];

// The same walk as config_parse over the element records and the paths' counts, reading nothing
// into the simulation.
static const char* config_problem(ConfigReader* reader) {
  // The message lives in a shared buffer, so a returned reason holds until the next call
  // overwrites it.
  char(&reason)[96] = config_problem_reason;
  // The offset is 203 records of 40 bytes and has to match what config_parse consumes before the
  // first path; a change to the record counts must change it too.
  if (reader->size < SIM_CONFIG_PATHS_OFFSET) {
    std::snprintf(reason, sizeof reason, "file ends inside the element records (%zu bytes)",
                  reader->size);
    return reason;
  }
  reader->offset = SIM_CONFIG_PATHS_OFFSET;
  for (int k = 0; k < SIM_PATH_COUNT; ++k) {
    int32_t count;
    if (!config_read_int(reader, &count)) {
      std::snprintf(reason, sizeof reason, "file ends before the count of guide path %d", k);
      return reason;
    }
    if (count <= 0) continue;
    if (count > SIM_FILE_PATH_MAX_SEGMENTS) {
      std::snprintf(reason, sizeof reason, "guide path %d has %d segments (at most %d)", k, count,
                    SIM_FILE_PATH_MAX_SEGMENTS);
      return reason;
    }
    const size_t bytes = size_t(count) * SIM_SEGMENT_BYTES;
    // Compares with the bytes left rather than adding to the offset, which cannot overflow. The
    // largest accepted path, 102 segments, needs 2040 bytes.
    if (reader->size - reader->offset < bytes) {
      std::snprintf(reason, sizeof reason, "file ends inside guide path %d", k);
      return reason;
    }
    reader->offset += bytes;
  }
  return nullptr;
}

const char* sim_table_config_problem(const char* path) {
  size_t size = 0;
  uint8_t* data = config_read_file(path, &size);
  if (!data) return "cannot read the playfield element file";
  ConfigReader reader = {data, size, 0};
  const char* problem = config_problem(&reader);
  // The reason points to a literal or to the scratch buffer, not into data, so it outlives this
  // free.
  std::free(data);
  return problem;
}

// ---- Ramps --------------------------------------------------------------------------------------

float sim_segment_length(const PathSegment& s) {
  return std::sqrt((s.x1 - s.x0) * (s.x1 - s.x0) + (s.y1 - s.y0) * (s.y1 - s.y0));
}

static float ramp_slope(double angle) {
  return static_cast<float>(double{0.05f} * sim_gravity * sim_sin(angle));
}

// Samples the whole path into scratch points, then joins points about a threshold apart into new
// segments. Sampling must finish first, because the results overwrite the input array. An empty or
// oversized count becomes 0 with length 0.
float sim_build_ramp_path(int32_t* count, PathSegment* segments) {
  const int n = *count;
  if (n <= 0 || n > SIM_FILE_PATH_MAX_SEGMENTS) {
    *count = 0;
    return 0.0f;
  }
  float* const px = sim_resample_x;
  float* const py = sim_resample_y;
  float total = 0.0f;
  for (int j = 0; j < n; ++j) {
    const PathSegment& s = segments[j];
    total += sim_segment_length(s);
    for (int k = 0; k < SIM_RESAMPLE_POINTS; ++k) {
      px[SIM_RESAMPLE_POINTS * j + k] = s.x0 + (s.x1 - s.x0) * k / SIM_RESAMPLE_POINTS;
      py[SIM_RESAMPLE_POINTS * j + k] = s.y0 + (s.y1 - s.y0) * k / SIM_RESAMPLE_POINTS;
    }
  }
  // A third of the mean segment length. Two collinear segments of 30 give threshold 10 and points
  // 1.5 apart, so cuts fall at points 7, 14, 21, 28 and 35, and the tail to point 39 makes six
  // segments.
  const float threshold = total / n / 3.0f;
  const int points = SIM_RESAMPLE_POINTS * n;
  int made = 0, last = 0;
  auto append = [&](int from, int to) {
    // A point ends at most one segment, so even when zero-length input makes the threshold 0, at
    // most 2040 are made and the array of 2048 holds them.
    segments[made++] = {px[from], py[from], px[to], py[to], 0.0f};
  };
  for (int i = 0; i < points; ++i) {
    const float dx = px[i] - px[last], dy = py[i] - py[last];
    if (std::sqrt(dx * dx + dy * dy) >= threshold) {
      append(last, i);
      last = i;
    }
  }
  // Joins the leftover to the last point when at least two points follow the last cut; a single
  // leftover point is dropped.
  if (points - last > 2) append(last, points - 1);
  float length = 0.0f;
  // The angles are about 12 and 48 degrees, in radians.
  const float normal = ramp_slope(0.2094393333333333), steep = ramp_slope(0.8377573333333332);
  for (int j = 0; j < made; ++j) {
    length += sim_segment_length(segments[j]);
    // On a steep ramp both end quarters are steep, by integer division: of 20 segments, 0 to 4 and
    // 16 to 19.
    const bool steep_part = sim_steep_ramp && (j < made / 4 || j > 3 * made / 4);
    segments[j].slope = steep_part ? steep : normal;
  }
  *count = made;
  return length;
}

static void config_build_ramp(int k, bool steep) {
  // sim_build_ramp_path takes steepness from this global, so it is set around the call and cleared
  // afterwards to keep later direct calls at the normal slope.
  sim_steep_ramp = steep ? 1 : 0;
  sim_ramp_lengths[k] = sim_build_ramp_path(&sim_path_counts[k], sim_paths[k]);
  sim_steep_ramp = 0;
}

static void config_build_ramps(int row) {
  const int32_t number = sim_table_number(row);
  struct FixedSet {
    int32_t number;
    int count;
    int steep;
  };
  // Table number, ramp count and index of the steep ramp; -1 matches no index, so table 3 has
  // none.
  static const FixedSet fixed_sets[] = {{1, 9, 4}, {2, 10, 1}, {3, 9, -1}};
  for (const FixedSet& set : fixed_sets) {
    if (set.number != number) continue;
    std::memset(sim_path_flags, 0, sizeof sim_path_flags);
    // Builds the fixed count even where a path is empty; such a ramp gets length 0.
    for (int k = 0; k < set.count; ++k) config_build_ramp(k, k == set.steep);
    sim_ramp_count = set.count;
    return;
  }
  sim_ramp_count = 0;
  for (int k = 0; k < SIM_PATH_COUNT; ++k) {
    // Takes bit 1 of the flag's low byte: 2 and 3 give 1, while 1 and 4 give 0. It is set before
    // the empty-path test, so empty paths get their flag too.
    sim_path_flags[k] = (sim_catalogue_path_flag(row, k) & 0xFF) >> 1 & 1;
    if (sim_path_counts[k] <= 0) continue;
    config_build_ramp(k, false);
    // Ends as the highest non-empty index plus one, not the number of non-empty paths: paths 0 and
    // 3 alone give 4.
    sim_ramp_count = k + 1;
  }
}

bool sim_load_table_config(const char* path, int row) {
  config_clear();
  size_t size = 0;
  uint8_t* data = config_read_file(path, &size);
  bool complete = false;
  if (!data) {
    sim_print("%s: cannot read the playfield element file", path);
  } else {
    ConfigReader reader = {data, size, 0};
    complete = config_parse(&reader, path);
    std::free(data);
  }
  // Runs after a failed read as well, so paths read whole before the failure still become ramps.
  // It must run once per load, since resampling replaces the file's segments.
  config_build_ramps(row);
  std::memset(sim_passage_states, 0, sizeof sim_passage_states);
  std::memset(sim_ramp_armed, 0, sizeof sim_ramp_armed);
  return complete;
}
