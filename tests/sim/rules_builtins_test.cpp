// The script built-ins: hit tests by squared distance, lights and targets with their re-arm
// counts, lock lights, the display message, the seeded random source and out-of-range numbers.
#include <climits>
#include <set>

#include "rules_fixture.h"

namespace {

// The callee's parameter records as the script language hands them to a built-in.
struct Params {
  ScriptVariable p[SCR_MAX_PARAMS] = {};
  // The number goes in as an int and the coordinates as floats, each in its own field, because a
  // built-in reads the field of the type it expects. A test that needs an int in the second place
  // sets it by hand.
  Params(int32_t n, float x = 0, float y = 0) {
    p[0].int_value = n;
    p[1].float_value = x;
    p[2].float_value = y;
  }
  // Replaces the third argument with a string. Only the pointer is stored, so the buffer must
  // outlive the call; returning the object lets a temporary be chained.
  Params& text(char* t) {
    p[2].string_value = t;
    return *this;
  }
  // The pointer leads into the object itself. For a temporary it holds until the end of the full
  // expression, long enough for the built-in call around it but not for keeping.
  ScriptVariable* operator*() { return p; }
};

using Builtin = int32_t (*)(ScriptVariable*);

class RulesBuiltinsTest : public RulesTest {
 protected:
  // Light 5, target 5 and lock 1 share the centre (100, 100), so one ball position can serve all
  // three tests. Locks 2 and 3 stand far off, so a mixed-up lock number shows as a miss.
  void SetUp() override {
    RulesTest::SetUp();
    place_element(sim_light_records[5], 100, 100);
    place_element(sim_target_records[5], 100, 100);
    place_element(sim_lock1, 100, 100);
    place_element(sim_lock2, 200, 300);
    place_element(sim_lock3, 400, 500);
    rules_cibles[5] = 1;
  }
};

TEST_F(RulesBuiltinsTest, HitTestsUseSquaredDistanceThresholds) {
  struct Case {
    const char* what;
    Builtin builtin;
    int32_t n;
    // Offset of the ball from the shared centre (100, 100).
    float dx, dy;
    int32_t expected;
  };
  // The squared distance is cut to an integer before the comparison. For a light, 29.99 gives
  // 899.4, cut to 899, which hits, while 30 gives 900 and misses. A lock hits at 26 (676) and
  // misses at 27 (729).
  const Case cases[] = {
      {"light at 29", TESTE_LIGHTS, 5, 29, 0, 1},
      {"light at 30", TESTE_LIGHTS, 5, 30, 0, 0},
      {"light diagonal 21,21 (882)", TESTE_LIGHTS, 5, 21, 21, 1},
      {"light at 29.99 (899.4 truncated)", TESTE_LIGHTS, 5, 29.99f, 0, 1},
      {"target at 23", TESTE_CIBLES, 5, 0, 23, 1},
      {"target at 24", TESTE_CIBLES, 5, 0, 24, 0},
      {"target at 23.401 (547.61 truncated)", TESTE_CIBLES, 5, 23.401f, 0, 1},
      {"lock light at 26", TESTE_LOCK_LIGHT, 5, -26, 0, 1},
      {"lock light at 27", TESTE_LOCK_LIGHT, 5, -27, 0, 0},
      {"lock 1 at 26", TESTE_LOCK, 1, 0, -26, 1},
      {"lock 1 at 27", TESTE_LOCK, 1, 0, -27, 0},
      {"lock 0", TESTE_LOCK, 0, 0, 0, 0},
      {"lock 4", TESTE_LOCK, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A hit in one case lights the light or drops the target and starts its wait, which would make
    // the next case miss at any distance.
    rules_lights[5] = 0;
    rules_light_countdowns[5] = 0;
    rules_cibles[5] = 1;
    rules_attente_cibles[5] = 0;
    EXPECT_EQ(c.builtin(*Params(c.n, 100 + c.dx, 100 + c.dy)), c.expected);
  }
  // Each lock number tests its own lock's centre.
  EXPECT_EQ(TESTE_LOCK(*Params(2, 200, 300)), 1);
  EXPECT_EQ(TESTE_LOCK(*Params(3, 400, 500)), 1);
  EXPECT_EQ(TESTE_LOCK(*Params(2, 400, 500)), 0);
}

TEST_F(RulesBuiltinsTest, LightCountsDownAndRelightsOnlyAfterFiftyCalls) {
  EXPECT_EQ(TESTE_LIGHTS(*Params(5, 100, 100)), 1);
  EXPECT_EQ(rules_lights[5], 1);
  EXPECT_EQ(rules_light_countdowns[5], 50);
  EXPECT_EQ(TESTE_LIGHTS(*Params(5, 100, 100)), 0) << "already lit";
  EXPECT_EQ(rules_light_countdowns[5], 49) << "a lit light still counts down";
  rules_lights[5] = 0;  // the script puts it out
  // The count stands at 49 here. These 48 calls bring it to 1, and the next call takes it to 0
  // before testing, so that same call can hit.
  for (int call = 2; call < 50; ++call) ASSERT_EQ(TESTE_LIGHTS(*Params(5, 100, 100)), 0) << call;
  EXPECT_EQ(TESTE_LIGHTS(*Params(5, 100, 100)), 1) << "the 50th call after the hit";
}

TEST_F(RulesBuiltinsTest, LightsAndTargetsAreNotHitWhileTheBallFollowsARamp) {
  rules_la_balle_suit_trajec = 2;
  EXPECT_EQ(TESTE_LIGHTS(*Params(5, 100, 100)), 0);
  EXPECT_EQ(TESTE_CIBLES(*Params(5, 100, 100)), 0);
  // A refused hit must also leave the light and target states alone, not just return 0.
  EXPECT_EQ(rules_lights[5], 0);
  EXPECT_EQ(rules_cibles[5], 1);
}

TEST_F(RulesBuiltinsTest, TargetFallsOnceAndNeedsStandingUpAndHundredCalls) {
  EXPECT_EQ(TESTE_CIBLES(*Params(5, 100, 100)), 1);
  EXPECT_EQ(rules_cibles[5], 0);
  EXPECT_EQ(rules_attente_cibles[5], 100);
  EXPECT_EQ(TESTE_CIBLES(*Params(5, 100, 100)), 0) << "down";
  rules_cibles[5] = 1;  // the script stands it up
  // The call on the fallen target already took the wait from 100 to 99. These 98 calls leave 1,
  // and the following one ends the wait and hits.
  for (int call = 2; call < 100; ++call) ASSERT_EQ(TESTE_CIBLES(*Params(5, 100, 100)), 0) << call;
  EXPECT_EQ(TESTE_CIBLES(*Params(5, 100, 100)), 1) << "the 100th call after the hit";

  rules_cibles[6] = 2;  // only a state of exactly 1 stands
  place_element(sim_target_records[6], 100, 100);
  for (int call = 0; call < 3; ++call) EXPECT_EQ(TESTE_CIBLES(*Params(6, 100, 100)), 0);
}

TEST_F(RulesBuiltinsTest, LockLightDrawsOneOctagonPerLightAndIgnoresTheSeventeenth) {
  place_element(sim_light_records[5], 300, 400);
  EXPECT_EQ(SET_LOCK_LIGHT(*Params(5)), 0);
  EXPECT_EQ(cell(300, 400), SIM_CODE_WALL);
  EXPECT_EQ(cell(300, 391), SIM_CODE_WALL);
  EXPECT_EQ(cell(300, 420), SIM_CODE_FREE);
  EXPECT_EQ(rules_lights[5], 1);
  // Wipes the centre cell of the octagon by hand; the index is row times map width plus column.
  map[size_t(400) * SIM_MAP_WIDTH + 300] = 0;  // a second draw would show here
  SET_LOCK_LIGHT(*Params(5));
  EXPECT_EQ(rules_lock_count, 1);
  EXPECT_EQ(cell(300, 400), SIM_CODE_FREE) << "the same light twice draws once";

  rules_lightlocks[7] = 3;  // still counting after a release: blocked
  place_element(sim_light_records[7], 100, 200);
  SET_LOCK_LIGHT(*Params(7));
  EXPECT_EQ(rules_lock_count, 1);
  EXPECT_EQ(rules_lights[7], 0);
  EXPECT_EQ(cell(100, 200), SIM_CODE_FREE);

  // Light 5 already holds the first place, so of these 16 lights 10 to 24 fill the other 15 and
  // light 25 finds the list full. The spacing of 30 keeps light 24's octagon, at x 450, off the
  // cell checked at 480.
  for (int light = 10; light < 26; ++light) {
    place_element(sim_light_records[light], 30 * (light - 9), 700);
    SET_LOCK_LIGHT(*Params(light));
  }
  EXPECT_EQ(rules_lock_count, RULES_LOCK_LIST_SIZE);
  EXPECT_EQ(rules_lock_list[0], 5);
  EXPECT_EQ(rules_lock_list[15], 24);
  EXPECT_EQ(rules_lights[25], 0) << "the 17th lock light is ignored";
  EXPECT_EQ(cell(30 * 16, 700), SIM_CODE_FREE);
}

TEST_F(RulesBuiltinsTest, MessageTimesAndCopiesItsText) {
  char text[] = "RAMPE";
  MSG(*Params(0, 0, 0).text(text));
  EXPECT_EQ(rules_message_ticks, 90) << "wait 0 lasts one and a half seconds at 60 ticks";
  text[0] = 'X';  // the caller's work string is reused after the call
  EXPECT_STREQ(rules_message_text, "RAMPE");

  Params timed(25);
  // The message value is read as an int, which the constructor leaves at 0.
  timed.p[1].int_value = 5000;
  MSG(*timed.text(text));
  EXPECT_EQ(rules_message_ticks, 25);
  EXPECT_EQ(rules_message_value, 5000);

  // The default duration is derived from the tick rate, so a rate of 0 gives a message of no
  // ticks.
  rules_frames = 0.0f;  // before the attract mode has run
  MSG(*Params(0).text(text));
  EXPECT_EQ(rules_message_ticks, 0);

  std::string long_text(300, 'A');
  // Text beyond 255 characters is cut rather than written past the message buffer.
  MSG(*Params(10).text(long_text.data()));
  EXPECT_EQ(std::string(rules_message_text), std::string(255, 'A'));
  MSG(*Params(10));  // no text at all
  EXPECT_STREQ(rules_message_text, "");

  // Gives ticks, value and text something to lose, so the checks below prove that ENDMSG clears
  // all three.
  MSG(*timed.text(text));
  EXPECT_EQ(ENDMSG(*Params(7, 7, 7)), 0);
  EXPECT_EQ(rules_message_ticks, 0);
  EXPECT_EQ(rules_message_value, 0);
  EXPECT_STREQ(rules_message_text, "");
}

TEST_F(RulesBuiltinsTest, RandomStaysInRangeAndRepeatsUnderASeed) {
  // A bound of 0 has no remainder to take and must give 0.
  EXPECT_EQ(RAND(*Params(0)), 0);
  std::set<int32_t> below_ten, negative_bound;
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(RAND(*Params(1)), 0);
    const int32_t v = RAND(*Params(10));
    const int32_t w = RAND(*Params(-7));
    // INT_MIN has no positive counterpart in 32 bits, so simply negating the bound would overflow.
    const int32_t z = RAND(*Params(INT_MIN));
    ASSERT_TRUE(v >= 0 && v < 10) << v;
    ASSERT_TRUE(w >= 0 && w < 7) << w;
    ASSERT_GE(z, 0);
    below_ten.insert(v);
    negative_bound.insert(w);
  }
  // Every value of 0 to 9 has to turn up, and every one of 0 to 6 for the bound -7. With 500 even
  // draws, missing one is practically impossible.
  EXPECT_EQ(below_ten.size(), 10u);
  EXPECT_EQ(negative_bound.size(), 7u);

  rules_seed_random(99);
  // The initialisers run left to right, so a is the first draw after seeding and b the second.
  const int32_t a = rules_random(), b = rules_random();
  rules_seed_random(99);
  EXPECT_EQ(rules_random(), a);
  EXPECT_EQ(rules_random(), b);
  EXPECT_NE(a, b);
}

TEST_F(RulesBuiltinsTest, NumbersOutsideTheTablesAreRefusedSafely) {
  // Every record is at (0, 0) and so is the ball: a number read past its table would hit.
  std::memset(sim_light_records, 0, sizeof sim_light_records);
  std::memset(sim_target_records, 0, sizeof sim_target_records);
  // With every target standing, only the number itself can cause a refusal.
  for (int32_t& state : rules_cibles) state = 1;
  // 128 is the first number past the lights; the negative ones catch a check of the upper end
  // alone.
  for (int32_t n : {-1, 128, 1000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(TESTE_LIGHTS(*Params(n, 0, 0)), 0);
    EXPECT_EQ(TESTE_LOCK_LIGHT(*Params(n, 0, 0)), 0);
    EXPECT_EQ(SET_LOCK_LIGHT(*Params(n)), 0);
    EXPECT_EQ(TESTE_LOCK(*Params(n, 0, 0)), 0);
  }
  EXPECT_EQ(rules_lock_count, 0);
  // The target table is half as long, so 64 and 127, valid for lights, must be refused here.
  for (int32_t n : {-1, 64, 127, 1000, INT_MIN}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(TESTE_CIBLES(*Params(n, 0, 0)), 0);
  }
  // The edges of the tables are in them.
  EXPECT_EQ(TESTE_LOCK_LIGHT(*Params(127, 0, 0)), 1);
  EXPECT_EQ(TESTE_CIBLES(*Params(63, 0, 0)), 1);
}

}  // namespace
