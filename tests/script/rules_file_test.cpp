// A whole rules file, plain or packed and with any line ends, read, compiled and run for OPEN and
// six LOOP ticks with the same results; relinking after a free, and files cut mid-function.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "packed_fixture.h"
#include "script/script.h"
#include "script_fixture.h"

// A table's rules as a player would write them: lights, scores through a function, a switch on
// the tick, vector maths on the ball, a loop on a ball field and a built-in with a text.
static const char* kRules =
    "PROG\n{\n"
    "# rules of the test table\n"
    "int ticks=0;\nint score;\nfloat speed=1.5;\nvector pos;\nmatrix rot;\nchar* name=\"BONUS\";\n"
    "\n"
    "int bump(int n)\n{\n  score += n * 10;\n  return score;\n}\n"
    "\n"
    "void OPEN()\n{\n  ticks = 0;\n  score = 0;\n  VAR1 = 0;\n  BALLE.x = 99;\n}\n"
    "\n"
    "void LOOP()\n{\n"
    "  int i;\n"
    "  ticks++;\n"
    "  for (i=0; i<8; i++)\n  {\n"
    "    if (LIGHTS[i] == 0 && i == ticks % 8)\n    {\n      LIGHTS[i] = 1;\n    }\n"
    "  }\n"
    "  if (BALLE.y > 500)\n  {\n    bump(2);\n  }\n  else\n  {\n    bump(1);\n  }\n"
    "  switch (ticks % 3)\n  {\n  case 0:\n    VAR1 = VAR1 + 1;\n    break;\n"
    "  case 1:\n    SPEED = speed * 2;\n    break;\n  }\n"
    "  pos.Init(BALLE.x, BALLE.y, 0);\n"
    "  rot.Translation(1, 2, 3);\n"
    "  pos = pos * rot;\n"
    "  BALLE.vx = pos.x;\n"
    "  while (BALLE.Z < 3)\n  {\n    BALLE.Z++;\n  }\n"
    "  COUNT(ticks, speed, name);\n"
    "}\n}\n";

static void expect_six_ticks(const std::string& file_bytes) {
  use_test_host();
  ScriptProgram* program = fresh_program(7);
  scr_load_source(write_fixture("code.txt", file_bytes).c_str());
  ASSERT_TRUE(scr_link_program(program));
  EXPECT_EQ(scr_parse_error_position, 0) << scr_parse_error_log;
  scr_run_function(program->open_function, nullptr);
  TestBall ball = {10.0f, 600.0f, 0, 0.0f, 0.0f};
  for (int tick = 0; tick < 6; ++tick) scr_run_function(program->loop_function, &ball);
  EXPECT_EQ(program->globals[0].int_value, 6) << "ticks";
  EXPECT_EQ(program->globals[1].int_value, 120) << "score";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(test_host.lights[i], i >= 1 && i <= 6 ? 1 : 0) << i;
  EXPECT_EQ(test_host.var1, 2);
  EXPECT_FLOAT_EQ(test_host.speed, 3.0f);
  EXPECT_FLOAT_EQ(ball.x, 10.0f);
  EXPECT_FLOAT_EQ(ball.vx, 11.0f);
  EXPECT_EQ(ball.z, 3);
  EXPECT_EQ(test_host.count_calls, 6);
  EXPECT_EQ(test_host.last_n, 6);
  EXPECT_FLOAT_EQ(test_host.last_x, 1.5f);
  EXPECT_EQ(test_host.last_name, "BONUS");
}

TEST(RulesFileTests, PlainRulesFileRunsOpenThenLoop) { expect_six_ticks(crlf(kRules)); }

TEST(RulesFileTests, ZzzRulesFileRunsTheSame) {
  expect_six_ticks(packed_rules(crlf(kRules), false));
}

TEST(RulesFileTests, ZzwRulesFileRunsTheSame) {
  expect_six_ticks(packed_rules(crlf(kRules), true));
  expect_six_ticks(packed_rules(crlf(kRules) + " ", true));  // odd size
}

// Saved with LF line ends (as editors here write them) or CR alone, plain or packed, the rules
// read and run as their CR LF form does.
TEST(RulesFileTests, EveryLineEndRunsTheSame) {
  std::string cr_only = kRules;
  for (char& c : cr_only) c = c == '\n' ? '\r' : c;
  for (const std::string& text : {std::string(kRules), cr_only}) {
    SCOPED_TRACE(text == kRules ? "LF" : "CR");
    expect_six_ticks(text);
    expect_six_ticks(packed_rules(text, false));
    expect_six_ticks(packed_rules(text, true));
  }
}

TEST(RulesFileTests, RelinkingAfterFreeStartsOver) {
  for (int round = 0; round < 3; ++round) expect_six_ticks(crlf(kRules));
  scr_free_program(&scr_programs[7]);
  EXPECT_EQ(scr_programs[7].function_list, nullptr);
  EXPECT_FALSE(scr_programs[7].linked);
}

TEST(RulesFileTests, ScriptsCutOffMidFunctionLoadAndRunSafely) {
  std::string rules = crlf(kRules);
  for (size_t cut = 40; cut < rules.size(); cut += 37) {
    use_test_host();
    ScriptProgram* program = fresh_program(8);
    scr_load_source(write_fixture("cut.txt", rules.substr(0, cut)).c_str());
    // Cut inside a function, the file still links when its entry points were read, and the log
    // says where the text ended; cut sooner, it does not link.
    if (scr_link_program(program))
      EXPECT_NE(parse_log(), "") << "cut at " << cut;
    else
      EXPECT_FALSE(program->linked) << "cut at " << cut;
    TestBall ball = {};
    scr_run_function(program->open_function, nullptr);
    scr_run_function(program->loop_function, &ball);
  }
  fresh_program(8);
}
