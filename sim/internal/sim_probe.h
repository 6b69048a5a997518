// The ball's probes: the ring of SIM_PROBE_COUNT points around a centre read in the height mask
// or the collision map, the hits gathered with their mean direction, the look-ahead along a move,
// and the ring's second look for a ball still stuck. Every point off the map is clamped or given
// a fixed height or code, so no probe reads outside the map.
#pragma once

#include <cstdint>

#include "sim/sim.h"

// Steps of the height mask (0 is the playfield): a ball on a surface climbs a step of at most
// SIM_HEIGHT_CLIMB; a surface above SIM_HEIGHT_OVERHEAD is a ramp that a ball on the playfield
// rolls under; SIM_HEIGHT_OFF_MAP is the height of all that lies beside and above the map.
constexpr int SIM_HEIGHT_CLIMB = 64;
constexpr int SIM_HEIGHT_OVERHEAD = 100;
constexpr int SIM_HEIGHT_OFF_MAP = 255;

enum SimHitKind { SIM_HIT_NONE, SIM_HIT_WALL, SIM_HIT_BUMPER, SIM_HIT_FLIPPER };

// Where a sub-step records its contacts: the globals for the main ball, the record for a
// multiball ball (the main ball has no wall flag).
struct BallContacts {
  int32_t* bumper;
  int32_t* flipper;
  int32_t* wall;
};

// What one probe found: the hit directions' count and sum, and the kind (and for a flipper, the
// record index of the one that moves, -1 none) of the last hit.
struct ProbeHits {
  int hits;
  int direction_sum;
  int previous;  // the last direction counted as itself, not as its negative twin
  SimHitKind kind;
  int moving_flipper;
};

// The ring around (x, y) against the height mask, for a ball on a surface of height h: a point
// more than SIM_HEIGHT_CLIMB above it is a wall hit.
void sim_probe_heights(ProbeHits* p, float x, float y, int h, BallContacts c);
// The ring around (x, y) against the collision map, for a ball moving at vx: every code that
// blocks it is a hit of its kind, and sets its contact flag.
void sim_probe_codes(ProbeHits* p, float x, float y, float vx, BallContacts c);
// Looks a ball's edge ahead along the move (dx, dy) from (ox, oy) at SIM_PATH_POINTS points;
// returns the first point that meets an obstacle for a ball at level z, 0 for none. A ball that
// does not move has no direction and nothing to check.
int sim_probe_path(float ox, float oy, double dx, double dy, int32_t z);
constexpr int SIM_PATH_POINTS = 14;
// A ball whose look-ahead meets an obstacle stays where it was; before this point it also loses
// half its speed.
constexpr int SIM_PATH_FAR_POINT = 12;
// Whether any point of the ring around (x, y) on the map's rows holds a code that is not free.
bool sim_probe_ring_blocked(float x, float y);
