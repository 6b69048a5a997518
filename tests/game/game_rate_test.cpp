// The same game at every frame rate: the real main loop and play frame on the demo tables (null
// device, scripted clock) at 20, 30, 60 and 144 frames a second. A ramp passage and a bumper hit
// pay their award once, a multiball ball's passage pays once, a drain while captured balls wait
// to come out loses none of them, a ramp ride lasts as long, and the display's messages last
// their ticks of 17 ms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <vector>

#include "game/frames/game_play.h"
#include "game/game.h"
#include "game/screens/game_screens.h"
#include "sim/sim.h"
#include "tests/support/game_run.h"

namespace {

struct Rate {
  int per_second;
  int64_t microseconds;  // one frame
};
constexpr Rate RATES[] = {{20, 50000}, {30, 33333}, {60, 16667}, {144, 6944}};
constexpr double TICK_SECONDS = 0.017;

class FrameRateTest : public GameRunTest {
 protected:
  // One main-loop iteration a frame of the rate after the previous one.
  static bool frame_at(const Rate& rate) {
    clock += rate.microseconds - FRAME_MICROSECONDS;
    return iteration();
  }
  static int32_t points() { return rules_score + rules_incscore; }
  // A new game on table `number`, the frame step settled at the rate, the ball at the plunger.
  static void start_at(int number, const Rate& rate) {
    start_game_on_table(number);
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(frame_at(rate));
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    ASSERT_EQ(rules_lancer_balle, RULES_LAUNCH_AT_PLUNGER);
  }
  // The main ball let go at (x, y) with velocity (vx, vy), nothing pending about it.
  static void throw_ball(float x, float y, float vx, float vy) {
    sim_main_ball.x = x, sim_main_ball.y = y, sim_main_ball.vx = vx, sim_main_ball.vy = vy;
    sim_main_ball.z = 0;
    rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
    rules_la_balle_suit_trajec = -1;
    rules_translation = RULES_TRANSLATION_NONE;
    rules_ball_hold = 0;
    for (int32_t& state : sim_passage_states) state = 0;
  }
  // A ball 20 units below the mouth of guide path k, heading into it at 14 units a step: fast
  // enough to climb the whole ramp.
  static BallRecord ball_below_mouth(int k) {
    const PathSegment& mouth = sim_paths[k][0];
    const float dx = mouth.x1 - mouth.x0, dy = mouth.y1 - mouth.y0;
    const float length = std::hypot(dx, dy);
    BallRecord ball = {};
    ball.x = mouth.x0 - 20.0f * dx / length, ball.y = mouth.y0 - 20.0f * dy / length;
    ball.vx = 14.0f * dx / length, ball.vy = 14.0f * dy / length;
    ball.ramp = -1;
    return ball;
  }
  // Multiball ball i held still in spot `spot` of the launch lane, which has no drain test and
  // scores nothing, its record otherwise as it is; true, so that it can run before each frame of
  // frames_while.
  static bool park(int i, int spot) {
    BallRecord& ball = sim_multiball_balls[i];
    ball.x = sim_paths[0][0].x0, ball.y = sim_paths[0][0].y0 - 60.0f - 80.0f * spot;
    ball.vx = ball.vy = 0.0f;
    ball.ramp = -1;
    return true;
  }
  // Frames at the rate while `going` holds, at most `seconds`; the frames run.
  static int frames_while(const Rate& rate, double seconds, const std::function<bool()>& going) {
    const int limit = static_cast<int>(seconds * rate.per_second);
    int frames = 0;
    while (frames < limit && going()) {
      if (!frame_at(rate)) break;
      ++frames;
    }
    return frames;
  }
};

// Table 1's right outlane sensor (guide path 8, passed downward: RAMPE -9) pays 10,000.
TEST_F(FrameRateTest, ARampPassageAndABumperHitPayTheirAwardOnceAtEveryRate) {
  constexpr int PASSAGES = 60, HITS = 30;
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    for (const Rate& rate : RATES) {
      SCOPED_TRACE(rate.per_second);
      start_at(1, rate);
      ASSERT_FALSE(HasFatalFailure());
      std::vector<int32_t> passage, hit;
      for (int i = 0; i < PASSAGES; ++i) {
        throw_ball(498.0f, 716.0f + 0.37f * static_cast<float>(i % 11), 0.0f,
                   4.0f + 0.05f * static_cast<float>(i % 7));
        const int32_t before = points();
        frames_while(rate, 2.0, [] { return sim_main_ball.y < 960.0f; });
        passage.push_back(points() - before);
      }
      // A ball thrown up at the left bumper, counted from its throw until a while after it
      // bounced off, before it falls back among the drop targets.
      for (int i = 0; i < HITS; ++i) {
        throw_ball(204.0f + 0.2f * static_cast<float>(i % 9), 366.0f + 0.3f * (i % 5), 0.0f, -5.0f);
        const int32_t before = points();
        frames_while(rate, 1.0, [] { return sim_main_ball.vy < 0.0f; });
        ASSERT_GT(sim_main_ball.vy, 0.0f) << "the ball never met the bumper";
        frames_while(rate, 0.15, [] { return true; });
        hit.push_back(points() - before);
      }
      double sum = 0;
      int nothing = 0;
      for (int32_t award : passage) sum += award, nothing += award == 0;
      double hit_sum = 0;
      for (int32_t award : hit) hit_sum += award;
      std::printf(
          "%3d frames a second: a passage worth 10000 paid %.0f on average (%d of %d nothing); "
          "a bumper hit worth 5000 paid %.0f\n",
          rate.per_second, sum / PASSAGES, nothing, PASSAGES, hit_sum / HITS);
      EXPECT_EQ(passage, std::vector<int32_t>(PASSAGES, 10000));
      EXPECT_EQ(hit, std::vector<int32_t>(HITS, 5000));
    }
  });
}

// Demo table 4's centre ramp (guide path 1) pays 200,000 for a ride from its start to its end.
// One multiball ball rides it while the other waits in the launch lane, where nothing scores;
// then both wait there.
TEST_F(FrameRateTest, AMultiballBallsRampPassagePaysOnceAtEveryRate) {
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    for (const Rate& rate : RATES) {
      SCOPED_TRACE(rate.per_second);
      start_at(4, rate);
      ASSERT_FALSE(HasFatalFailure());
      rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
      rules_lancer_multibilles = -1;
      rules_nbredebillesenjeu = 2;
      rules_nbredebillescapturees = 0;
      BallRecord& rider = sim_multiball_balls[0];
      rider = ball_below_mouth(1);
      sim_multiball_balls[1] = {};
      const int32_t before = points();
      frames_while(rate, 0.5, [&] { return park(1, 0) && rider.ramp != 1; });
      ASSERT_EQ(rider.ramp, 1) << "the ball never took the ramp";
      frames_while(rate, 5.0, [&] { return park(1, 0) && rider.ramp == 1; });
      ASSERT_EQ(rider.ramp, -1) << "the ball never left the ramp";
      frames_while(rate, 1.0, [] { return park(0, 1) && park(1, 0); });
      ASSERT_EQ(rules_lancer_multibilles, -1);
      const int32_t paid = points() - before;
      std::printf("%3d frames a second: a multiball passage worth 200000 paid %d in a second\n",
                  rate.per_second, paid);
      EXPECT_EQ(paid, 200000);
    }
  });
}

// Three lock lights hold balls when multiball starts: the first comes out at once, the other two
// one by one. The balls in play wait in the launch lane, and the first of them drains before the
// second ball comes out, between the second and the third or after the third; every captured
// ball still comes out once, from its own light, and no two balls ever share a spot.
TEST_F(FrameRateTest, ADrainAtAnyMomentOfATwoBallReleaseKeepsEveryWaitingBall) {
  // Lights of table 4: its lock light, and two more set on free playfield for the test.
  constexpr int LIGHTS[3] = {20, 30, 31};
  const int spots[2][2] = {{250, 640}, {350, 640}};
  enum Moment { BEFORE_THE_FIRST, BETWEEN, AFTER_THE_SECOND };
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    for (const Rate& rate : RATES) {
      for (Moment moment : {BEFORE_THE_FIRST, BETWEEN, AFTER_THE_SECOND}) {
        SCOPED_TRACE(testing::Message()
                     << rate.per_second << " frames a second, moment " << moment);
        start_at(4, rate);
        ASSERT_FALSE(HasFatalFailure());
        for (int k = 0; k < 2; ++k) {
          PlayfieldElement& light = sim_light_records[LIGHTS[k + 1]];
          const int x = spots[k][0], y = spots[k][1];
          light = {x - 10, y - 10, x - 2, y - 4, x, y, {}, 0};
          for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -12; dx <= 12; ++dx)
              ASSERT_EQ(sim_collision_map[(y + dy) * SIM_MAP_WIDTH + x + dx], SIM_CODE_FREE);
        }
        // The next rules tick starts the multiball with the balls of the lock lights alone.
        throw_ball(sim_paths[0][0].x0, sim_paths[0][0].y0 - 40.0f, 0.0f, 0.0f);
        rules_nbredebillesenjeu = 0;
        rules_lock_count = 3;
        for (int k = 0; k < 3; ++k) rules_lock_list[k] = LIGHTS[k], rules_lights[LIGHTS[k]] = 1;
        rules_nbredebillescapturees = 3;
        rules_lancer_multibilles = 1;
        std::vector<int> came_out;  // the lights balls came out of, in turn
        int in_play = rules_nbredebillesenjeu, releases = 0, drains = 0;
        int drain_at = moment == BEFORE_THE_FIRST ? rate.per_second : -1;
        // Every release is due within six seconds.
        for (int frames = 0; frames < 8 * rate.per_second; ++frames) {
          // The balls in play wait in the launch lane, each in its own spot, but for the one
          // drained.
          for (int i = 0; i < rules_nbredebillesenjeu; ++i) park(i, i);
          if (drain_at >= 0 && frames >= drain_at && drains == 0 && rules_nbredebillesenjeu > 0) {
            sim_multiball_balls[0].x = 300.0f, sim_multiball_balls[0].y = 1045.0f;
            ++drains;
          }
          ASSERT_TRUE(frame_at(rate));
          const int now = rules_nbredebillesenjeu;
          if (rules_lancer_multibilles == -1 && now > in_play) {
            for (int i = in_play; i < now; ++i) {
              const BallRecord& ball = sim_multiball_balls[i];
              int light = -1;
              for (int l : LIGHTS) {
                const PlayfieldElement& e = sim_light_records[l];
                if (std::fabs(ball.x - e.x) < 0.5f && std::fabs(ball.y - e.y) < 0.5f) light = l;
              }
              came_out.push_back(light);
              ++releases;
            }
            if (moment == BETWEEN && releases == 2) drain_at = frames + rate.per_second / 2;
            if (moment == AFTER_THE_SECOND && releases == 3)
              drain_at = frames + rate.per_second / 2;
          }
          in_play = now;
          for (int i = 0; i < now; ++i)
            for (int j = i + 1; j < now; ++j)
              ASSERT_GT(std::hypot(sim_multiball_balls[i].x - sim_multiball_balls[j].x,
                                   sim_multiball_balls[i].y - sim_multiball_balls[j].y),
                        0.5f)
                  << "balls " << i << " and " << j << " on one spot, frame " << frames;
        }
        EXPECT_EQ(drains, 1);
        EXPECT_EQ(came_out, (std::vector<int>{20, 30, 31}));
        EXPECT_EQ(rules_nbredebillescapturees, 0);
      }
    }
  });
}

// The main ball and a multiball ball ride table 1's left ramp, which climbs, from its mouth to its
// far end in the same time at every rate, within a tick and a frame.
TEST_F(FrameRateTest, ARampRideLastsAsLongAtEveryRate) {
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    double seconds[2][4] = {};
    for (int multiball = 0; multiball < 2; ++multiball) {
      for (int r = 0; r < 4; ++r) {
        const Rate& rate = RATES[r];
        SCOPED_TRACE(testing::Message() << rate.per_second << " frames a second, "
                                        << (multiball ? "multiball" : "main ball"));
        start_at(1, rate);
        ASSERT_FALSE(HasFatalFailure());
        const BallRecord ball = ball_below_mouth(1);
        throw_ball(ball.x, ball.y, ball.vx, ball.vy);
        std::function<bool()> riding;
        if (multiball) {
          rules_lancer_multibilles = -1;
          rules_nbredebillesenjeu = 2;
          rules_nbredebillescapturees = 0;
          sim_multiball_balls[0] = ball;
          sim_multiball_balls[1] = {};
          riding = [] { return park(1, 0) && sim_multiball_balls[0].ramp == 1; };
        } else {
          riding = [] { return rules_la_balle_suit_trajec == 1; };
        }
        frames_while(rate, 0.5, [&] { return !riding(); });
        ASSERT_TRUE(riding()) << "the ball never took the ramp";
        const int frames = frames_while(rate, 10.0, riding);
        ASSERT_FALSE(riding()) << "the ball never left the ramp";
        seconds[multiball][r] = frames * static_cast<double>(rate.microseconds) / 1e6;
      }
      std::printf("%s ride: %.3f s at 20 frames a second, %.3f at 30, %.3f at 60, %.3f at 144\n",
                  multiball ? "multiball" : "main ball", seconds[multiball][0],
                  seconds[multiball][1], seconds[multiball][2], seconds[multiball][3]);
      for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(seconds[multiball][r], seconds[multiball][2],
                    TICK_SECONDS + RATES[r].microseconds / 1e6)
            << RATES[r].per_second << " frames a second, " << (multiball ? "multiball" : "main");
    }
  });
}

// Each line of the display shows for its ticks of 17 ms, within a tick and a frame.
TEST_F(FrameRateTest, EachMessageOfTheDisplayLastsItsTicksAtEveryRate) {
  struct Case {
    const char* line;
    int32_t* countdown;
    int32_t ticks;
  };
  const Case cases[] = {
      {"message (MSG with no wait: 1.5 x FRAMES)", &rules_message_ticks, 90},
      {"bonus shown for 70", &rules_ibonus, 70},
      {"multiplier message", &rules_multiplier_message_ticks, 80},
      {"extra-ball message", &rules_extraball_message_ticks, 100},
      {"match result blinking", &game_match_blink, 100},
  };
  constexpr int CASES = static_cast<int>(std::size(cases));
  double seconds[CASES][4] = {};
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    for (int r = 0; r < 4; ++r) {
      const Rate& rate = RATES[r];
      start_at(1, rate);
      ASSERT_FALSE(HasFatalFailure());
      for (int k = 0; k < CASES; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(testing::Message() << rate.per_second << " frames a second: " << c.line);
        rules_message_value = 0;
        *c.countdown = c.ticks;
        const int frames = frames_while(rate, 20.0, [&] { return *c.countdown > 0; });
        seconds[k][r] = frames * static_cast<double>(rate.microseconds) / 1e6;
        EXPECT_NEAR(seconds[k][r], c.ticks * TICK_SECONDS, TICK_SECONDS + rate.microseconds / 1e6);
      }
    }
  });
  for (int k = 0; k < CASES; ++k)
    std::printf(
        "%-42s %.3f s of ticks: %.3f s at 20 frames a second, %.3f at 30, %.3f at 60, "
        "%.3f at 144\n",
        cases[k].line, cases[k].ticks * TICK_SECONDS, seconds[k][0], seconds[k][1], seconds[k][2],
        seconds[k][3]);
}

}  // namespace
