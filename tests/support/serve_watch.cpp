// Watching a served ball: where it ends first (a flipper's reach, a drain, the plunger, a lock),
// the tally of those ends, and serving again from the plunger.
#include "tests/support/serve_watch.h"

#include <cstdio>

#include "game/game.h"
#include "sim/sim.h"

namespace {

constexpr float SERVE_LANE_LEFT = 528.0f;  // the shooter lane's wall

}  // namespace

const char* serve_end_name(ServeEnd end) {
  switch (end) {
    case ServeEnd::FLIPPER: return "flipper";
    case ServeEnd::DRAIN: return "drain";
    case ServeEnd::PLUNGER: return "plunger";
    case ServeEnd::HELD: return "held";
    case ServeEnd::NOWHERE: return "nowhere";
  }
  return "?";
}

bool serve_at_a_flipper(const BallRecord& ball) {
  const int reach = static_cast<int>(sim_ball_radius) + 3;
  const int cx = static_cast<int>(ball.x), cy = static_cast<int>(ball.y);
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const int x = cx + dx, y = cy + dy;
      if (dx * dx + dy * dy > reach * reach) continue;
      if (x < 0 || y < 0 || x >= SIM_MAP_WIDTH || y >= SIM_MAP_HEIGHT) continue;
      const uint8_t code = sim_collision_map[y * SIM_MAP_WIDTH + x];
      if (code == SIM_CODE_LEFT_FLIPPER || code == SIM_CODE_RIGHT_FLIPPER) return true;
    }
  return false;
}

ServeEnd serve_end_after_frame(float x_before) {
  const BallRecord& ball = sim_main_ball;
  if (serve_at_a_flipper(ball)) return ServeEnd::FLIPPER;
  // Below the flippers' line no flipper reaches the ball any more; in the shooter lane the ball
  // sinks that low with the plunger's charge.
  if ((ball.y > 1010.0f && ball.x < SERVE_LANE_LEFT) || game_ball_drained(ball))
    return ServeEnd::DRAIN;
  // A new serve while the ball was out on the playfield: a lock took it.
  if (rules_lancer_balle != RULES_LAUNCH_IN_PLAY)
    return x_before > SERVE_LANE_LEFT ? ServeEnd::PLUNGER : ServeEnd::HELD;
  return ServeEnd::NOWHERE;
}

void ServeCount::add(int hold, ServeEnd end) {
  ++serves;
  ++ends[static_cast<int>(end)];
  course += std::to_string(hold) + ":" + serve_end_name(end);
  // A drain is named by its side: the left outlane, the middle, the right outlane.
  if (end == ServeEnd::DRAIN) course += "@" + std::to_string(static_cast<int>(sim_main_ball.x));
  course += " ";
}

std::string ServeCount::summary() const {
  char text[160];
  std::snprintf(
      text, sizeof text,
      "%d of %d serves reach a flipper, %d drain, %d back at the plunger, %d held, %d nowhere",
      count(ServeEnd::FLIPPER), serves, count(ServeEnd::DRAIN), count(ServeEnd::PLUNGER),
      count(ServeEnd::HELD), count(ServeEnd::NOWHERE));
  return std::string(text) + "\n  " + course;
}

void serve_again_from_plunger() {
  rules_players[0].balls_per_game = rules_balls_used + 3;
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  rules_la_balle_suit_trajec = -1;
}
