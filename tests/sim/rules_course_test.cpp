// A minute of rules ticks for each demo table and for a scripted table that uses every runtime
// path of the rules language, hashed tick by tick and held to the recorded course. The ball and
// the physics' reports are driven by a fixed schedule over the table's own elements, so the
// rules meet their targets, lights, locks, ramp passages, bumper hits, flipper presses and
// multiball. The recorded hashes pin what the rules compute: any change of the interpreter or of
// the built-in rules that alters one value on one tick shows here. Also the lock of demo table 4
// on its own, tick by tick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/script.h"
#include "sim/internal/rules_state.h"
#include "sim/internal/rules_tick.h"
#include "sim/sim.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

constexpr int kTicks = 3530;  // 60 s of rules ticks at 17 ms

// Every runtime path of the language against the game's host table: user functions with int,
// float, char * and struct parameters, return values, for, while, switch with break, else,
// the vector and matrix methods, vector and matrix products, cross and dot products, maths
// functions, string bytes and the memory built-ins.
const char* kEveryPathRules =
    "PROG\n{\n"
    "int ticks=0;\nint bonus=0;\nint combo=0;\nint hits[8];\nfloat dist;\nfloat angle=0.5;\n"
    "vector pos;\nvector vel;\nvector side;\nmatrix tilt;\nmatrix turn;\nmatrix both;\n"
    "char* label=\"LOOP\";\nchar* work;\n"
    "int lit(int n, float x, float y)\n{\nif (TESTE_LIGHTS(n, x, y) == 1)\n{\nreturn 1;\n}\n"
    "return 0;\n}\n"
    "float half(float v)\n{\nreturn v/2;\n}\n"
    "void spread(vector v, float k)\n{\nv.x = v.x*k;\nv.y = v.y-k;\n}\n"
    "void say(int value, char* text)\n{\nMSG(0, value, text);\n}\n"
    "void OPEN()\n{\nint j;\nfor (j=0; j<12; j++)\n{\nCIBLES[j]=1;\n}\nNBREDEBILLESENJEU=1;\n"
    "work = malloc(16);\nmemset(work, 'a', 8);\n}\n"
    "void LOOP()\n{\nint i;\nint k=3;\nticks++;\n"
    "for (i=0; i<8; i++)\n{\nif (lit(i, BALLE.x, BALLE.y) == 1)\n{\nINCSCORE += 1000;\n"
    "combo++;\nhits[i] = hits[i] + 1;\n}\n}\n"
    "for (i=0; i<12; i++)\n{\nif (TESTE_CIBLES(i, BALLE.x, BALLE.y) == 1)\n{\n"
    "bonus += 500 + i*10;\nsay(bonus, label);\nif (i > 9)\n{\nbreak;\n}\n}\n}\n"
    "if (combo > 3)\n{\nINCSCORE += combo * 100;\ncombo = 0;\n}\nelse\n{\nVAR3 = VAR3 + k;\n}\n"
    "switch (ticks % 5)\n{\ncase 0:\nVAR1 = VAR1 + 1;\nbreak;\ncase 1:\nVAR2 = VAR2 - 2;\n"
    "case 2:\nVAR3 = VAR1 + VAR2 % 7;\nbreak;\ncase 4:\nLIGHTS[ticks % 100] = CLIGNO;\nbreak;\n}\n"
    "pos.Init(BALLE.x, BALLE.y, BALLE.Z);\nvel.Init(BALLE.vx, BALLE.vy, 0);\n"
    "tilt.Translation(1, half(BALLE.vy), 0);\nturn.Rotation(angle, angle*2, 0.25);\n"
    "both = tilt*turn;\nside = pos ^ vel;\npos = pos * both;\nvel = turn * vel;\n"
    "spread(pos, 1.5);\ndist = pos.x * pos.x + pos.y * pos.y + pos | vel;\n"
    "angle = angle + 0.01;\nif (angle > 6.28)\n{\nangle = 0;\n}\n"
    "VAR1 = VAR1 + sqrt(U(side.z)) + cos(angle) * 3;\n"
    "if (dist > 250000 && BALLE.vy > 0 || RAMPE == 3)\n{\nbonus = bonus + 1;\n}\n"
    "if (RAMPE != 0)\n{\nINCSCORE += 25000;\nRAMPE = 0;\n}\n"
    "while (bonus > 10000)\n{\nbonus = bonus - 10000;\nINCSCORE += 1;\n}\n"
    "work[ticks % 16] = ticks;\nif (work[3] == 'a')\n{\nVAR2 = VAR2 + 1;\n}\n"
    "if (ticks % 200 == 0)\n{\nSET_LOCK_LIGHT(ticks % 6 + 1);\nLANCER_MULTIBILLES = 1;\n}\n"
    "if (TESTE_LOCK_LIGHT(ticks % 6 + 1, BALLE.x, BALLE.y) == 1 || ticks % 450 == 0)\n{\n"
    "NBREDEBILLESCAPTUREES = NBREDEBILLESCAPTUREES + 1;\nVAR2 = RAND(50);\n}\n"
    "BALLE.vy = BALLE.vy - 0.5;\n"
    "}\n}\n";

struct CourseHash {
  uint64_t value = 14695981039346656037ull;
  void bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  template <typename T>
  void mix(const T& v) {
    bytes(&v, sizeof v);
  }
};

PlayfieldElement element_of(const ModelElement& e) {
  PlayfieldElement out = {};
  out.x1 = e.x1, out.y1 = e.y1, out.x2 = e.x2, out.y2 = e.y2, out.x = e.x, out.y = e.y;
  out.angle = e.angle;
  return out;
}

class RulesCourseTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> map = std::vector<uint8_t>(SIM_MAP_CELLS, SIM_CODE_FREE);
  std::vector<PlayfieldElement> spots;  // where the ball goes, in turn

  void SetUp() override {
    sim_reset_state();
    sim_collision_map = map.data();
    rules_install_host_tables();
  }
  void TearDown() override {
    scr_reset_state();
    sim_reset_state();
  }

  // The table's elements placed as its loader places them, a served game's rules state.
  void lay_out(const TableModel& model) {
    sim_reset_state();
    sim_collision_map = map.data();
    // Every variable a script sees at 0, as a table's OPEN finds them.
    for (const ScriptHostEntry* e = rules_host_table; e->kind != SCR_HOST_END; ++e) {
      if (e->kind == SCR_HOST_INT) *e->int_address = 0;
      if (e->kind == SCR_HOST_FLOAT) *e->float_address = 0.0f;
      if (e->kind == SCR_HOST_INT_ARRAY)
        std::memset(e->int_address, 0, sizeof(int32_t) * size_t(e->element_count));
    }
    spots.clear();
    for (size_t j = 0; j < model.targets.size() && j < RULES_TARGET_COUNT; ++j) {
      sim_target_records[j] = element_of(model.targets[j]);
      rules_cibles[j] = 1;
      spots.push_back(sim_target_records[j]);
    }
    for (size_t j = 0; j < model.lights.size() && j < RULES_LIGHT_COUNT; ++j) {
      sim_light_records[j] = element_of(model.lights[j]);
      if (j % 3 == 0) spots.push_back(sim_light_records[j]);
    }
    sim_lock3 = element_of(model.locks[0]);
    sim_lock1 = element_of(model.locks[1]);
    sim_lock2 = element_of(model.locks[2]);
    for (const PlayfieldElement* lock : {&sim_lock1, &sim_lock2, &sim_lock3})
      if (lock->x || lock->y) spots.push_back(*lock);
    rules_frames = 60.0f;
    rules_best_high_score = 5000000;
    rules_la_balle_suit_trajec = -1;
    rules_right_speed_seen = rules_left_speed_seen = -1.0f;
    rules_seed_random(4242);
    sim_pushed_body.x = 300, sim_pushed_body.y = 700;
    rules_reset_builtin_counters();
  }

  // Tick t of the schedule: the ball stays five ticks on each spot, then three spots' worth of
  // ticks away from them all; the ramps, bumpers and flippers report at their own rhythms.
  void drive(int t) {
    const int stops = static_cast<int>(spots.size()) + 3;
    const int stop = (t / 5) % stops;
    const float wobble = static_cast<float>(t % 5 - 2);
    if (stop < static_cast<int>(spots.size())) {
      sim_main_ball.x = static_cast<float>(spots[size_t(stop)].x) + wobble;
      sim_main_ball.y = static_cast<float>(spots[size_t(stop)].y) - wobble * 0.5f;
    } else {
      sim_main_ball.x = 20.0f + static_cast<float>(t % 7);
      sim_main_ball.y = 1000.0f;
    }
    sim_main_ball.vx = static_cast<float>(t % 9) - 4.0f;
    sim_main_ball.vy = static_cast<float>(t % 13) * 0.75f - 3.0f;
    sim_main_ball.z = (t / 50) % 2;
    static const int32_t passages[] = {1, 2, 3, 4, 5, 6, 7, 8, -1, -2, -3, -4, -5, -6, -7, -8};
    rules_rampe = t % 23 == 0 ? passages[(t / 23) % 16] : 0;
    rules_collisionbumper = t % 11 == 0 ? 1 : 0;
    rules_collisionflipper = t % 17 == 0 ? 1 : 0;
    sim_flipper_left_speed = (t / 9) % 2 ? 0.3f : -0.1f;
    sim_flipper_right_speed = (t / 14) % 2 ? 0.3f : -0.1f;
    rules_la_balle_suit_trajec = t % 97 < 4 ? 0 : -1;
    sim_pushed_body.y = (t / 40) % 2 ? 700.0f : 640.0f;
    for (int i = 0; i < SIM_MULTIBALL_COUNT; ++i) {
      const PlayfieldElement& spot = spots[size_t(t / 5 + 3 * i) % spots.size()];
      sim_multiball_balls[i].x = static_cast<float>(spot.x) + wobble;
      sim_multiball_balls[i].y = static_cast<float>(spot.y);
      sim_multiball_balls[i].rampe = i == t % 16 ? rules_rampe : 0;
    }
  }

  static void mix_state(CourseHash& h, const ScriptProgram* program) {
    for (const ScriptHostEntry* e = rules_host_table; e->kind != SCR_HOST_END; ++e) {
      if (e->kind == SCR_HOST_INT) h.mix(*e->int_address);
      if (e->kind == SCR_HOST_FLOAT) h.mix(*e->float_address);
      if (e->kind == SCR_HOST_INT_ARRAY)
        h.bytes(e->int_address, sizeof(int32_t) * size_t(e->element_count));
    }
    h.mix(rules_score), h.mix(rules_incscore), h.mix(rules_ball_hold);
    h.mix(rules_ball_hold_x), h.mix(rules_ball_hold_y);
    h.mix(rules_message_ticks), h.mix(rules_message_value);
    h.bytes(rules_message_text, std::strlen(rules_message_text));
    h.mix(rules_light_countdowns), h.mix(rules_lock_list), h.mix(rules_lock_count);
    h.mix(rules_release_countdown), h.mix(rules_multipliers), h.mix(rules_current_multiplier);
    h.mix(rules_multiplier_message_ticks), h.mix(rules_extraball_message_ticks);
    h.mix(rules_best_score_flag), h.mix(rules_blink_counter), h.mix(rules_blink_counter2);
    h.mix(rules_right_speed_seen), h.mix(rules_left_speed_seen), h.mix(rules_extraball_jingle);
    h.mix(sim_main_ball), h.mix(sim_multiball_balls), h.mix(sim_pushed_body);
    if (!program) return;
    for (int g = 0; g < program->global_count; ++g) {
      const ScriptVariable& v = program->globals[g];
      h.mix(v.int_value), h.mix(v.float_value);
      if ((v.kind == SCR_KIND_INT_ARRAY || v.kind == SCR_KIND_FLOAT_ARRAY ||
           v.kind == SCR_KIND_STRUCT) &&
          v.int_array)
        h.bytes(v.int_array, sizeof(int32_t) * size_t(v.element_count));
      if (v.kind == SCR_KIND_STRING && v.string_value)
        h.bytes(v.string_value, size_t(v.string_size));
    }
  }

  // A scripted table's rules, with the CR line ends of a rules file, compiled and linked as the
  // catalogue links them.
  static ScriptProgram* link_rules(int number, const std::string& text) {
    std::string bytes;
    for (char c : text) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
    ScriptProgram* program = &scr_programs[number];
    scr_free_program(program);
    scr_current_program = program;
    scr_load_source_memory(bytes.data(), bytes.size(), "code.txt");
    EXPECT_EQ(scr_parse_error_position, 0) << scr_parse_error_log;
    EXPECT_TRUE(scr_link_program(program));
    return program;
  }

  uint64_t play(int number, const ScriptProgram* program) {
    if (program) scr_run_function(program->open_function, nullptr);
    CourseHash h;
    for (int t = 0; t < kTicks; ++t) {
      drive(t);
      rules_run_tick(number);
      mix_state(h, program);
    }
    return h.value;
  }
};

TEST_F(RulesCourseTest, BuiltinTablesFollowTheirRecordedCourse) {
  struct Case {
    int number;
    uint64_t hash;
    int32_t least_score;  // the course must reach the rules' scoring paths
  };
  const Case cases[] = {
      {1, 0xbc44dbc736ddbcadull, 1},
      {2, 0x37ad5712cd5db488ull, 1},
      {3, 0x852c426150d3d9adull, 1},
  };
  const TableModel models[] = {demo_table1(), demo_table2(), demo_table3()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    lay_out(models[c.number - 1]);
    const uint64_t hash = play(c.number, nullptr);
    EXPECT_GE(rules_score, c.least_score);
    EXPECT_EQ(hash, c.hash) << std::hex << hash;
  }
}

TEST_F(RulesCourseTest, ScriptedTablesFollowTheirRecordedCourse) {
  const TableModel table4 = demo_table4();
  struct Case {
    const char* name;
    std::string rules;
    uint64_t hash;
  };
  const Case cases[] = {
      {"demo table 4", table4.rules, 0x0447c3d1fb79d025ull},
      {"every path", kEveryPathRules, 0x086fb467497c7499ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay_out(table4);
    ScriptProgram* program = link_rules(table4.number, c.rules);
    const uint64_t hash = play(table4.number, program);
    EXPECT_GT(rules_score, 0);
    EXPECT_EQ(hash, c.hash) << std::hex << hash;
  }
}

// Demo table 4's lit lock captures a ball only when SET_LOCK_LIGHT takes the lock's light: not
// in the light's wait after it let a ball go, nor while it holds a ball already. A ball the light
// refuses is neither counted nor served again, and the lock stays lit for the next ball.
TEST_F(RulesCourseTest, DemoTable4CountsOnlyTheBallsItsLockLightTook) {
  constexpr int LOCK_LIGHT = 20;
  const TableModel table4 = demo_table4();
  lay_out(table4);
  ScriptProgram* program = link_rules(table4.number, table4.rules);
  scr_run_function(program->open_function, nullptr);
  const auto tick_at = [&](const PlayfieldElement& spot) {
    sim_main_ball.x = static_cast<float>(spot.x), sim_main_ball.y = static_cast<float>(spot.y);
    rules_run_tick(table4.number);
  };
  PlayfieldElement away = {};
  away.x = 20, away.y = 1000;
  // Every drop target down lights the lock; the targets stand again and can fall once their
  // wait of 100 tests has passed.
  const auto light_the_lock = [&] {
    for (int i = 0; i < 100; ++i) tick_at(away);
    for (size_t j = 0; j < table4.targets.size(); ++j) tick_at(sim_target_records[j]);
  };
  const auto lock_lit = [&] { return rules_lights[LOCK_LIGHT] == rules_cligno; };
  const PlayfieldElement& lock = sim_light_records[LOCK_LIGHT];

  // A free light holds the ball, and a new one is served.
  light_the_lock();
  tick_at(lock);
  EXPECT_EQ(rules_nbredebillescapturees, 1);
  EXPECT_EQ(rules_lock_count, 1);
  EXPECT_EQ(rules_lock_list[0], LOCK_LIGHT);
  EXPECT_EQ(rules_lights[LOCK_LIGHT], 1);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_SERVE);

  // The lock lit again while its light holds that ball: the next ball rolls on.
  rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
  light_the_lock();
  for (int i = 0; i < 3; ++i) tick_at(lock);
  EXPECT_EQ(rules_nbredebillescapturees, 1);
  EXPECT_EQ(rules_lock_count, 1);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_IN_PLAY);
  EXPECT_TRUE(lock_lit());

  // The drain lets the held ball out of the light, which then waits: no ball is held in that
  // while, and the ball still there is once it is over.
  rules_lock_count = 0, rules_nbredebillescapturees = 0;
  rules_lights[LOCK_LIGHT] = 0;
  rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
  light_the_lock();
  rules_lightlocks[LOCK_LIGHT] = 30;
  tick_at(lock);
  EXPECT_EQ(rules_nbredebillescapturees, 0);
  EXPECT_EQ(rules_lock_count, 0);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_IN_PLAY);
  EXPECT_TRUE(lock_lit());
  for (int i = 0; i < 40 && rules_lock_count == 0; ++i) tick_at(lock);
  EXPECT_EQ(rules_nbredebillescapturees, 1);
  EXPECT_EQ(rules_lock_count, 1);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_SERVE);
}

}  // namespace
