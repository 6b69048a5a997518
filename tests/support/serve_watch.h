// Where a served ball goes first, with no flipper pressed: to a flipper's reach, past the
// flippers into a drain, back onto the plunger, or into a lock that holds it while a new ball
// is served. Shared by the headless serve count and the
// one at the real window.
#pragma once

#include <string>

struct BallRecord;

enum class ServeEnd { FLIPPER, DRAIN, PLUNGER, HELD, NOWHERE };
constexpr int SERVE_END_COUNT = 5;

const char* serve_end_name(ServeEnd end);

// The ball touches a main flipper: a flipper cell of the collision map lies within a little more
// than the ball's radius of its centre.
bool serve_at_a_flipper(const BallRecord& ball);

// Where the ball has got to after a frame of its serve, NOWHERE while it is still on its way;
// x_before is where across the table it was before the frame.
ServeEnd serve_end_after_frame(float x_before);

// The serves of one table by where each ended, and the hold and end of each for a message.
struct ServeCount {
  int serves = 0;
  int ends[SERVE_END_COUNT] = {};
  std::string course;
  void add(int hold, ServeEnd end);
  int count(ServeEnd end) const { return ends[static_cast<int>(end)]; }
  std::string summary() const;
};

// The next ball from the plunger as the game serves one, never the last of the game, so that
// serving goes on.
void serve_again_from_plunger();
