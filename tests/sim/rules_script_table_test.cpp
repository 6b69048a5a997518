// A scripted table end to end: its rules text compiled and linked against the game's own host
// table, then OPEN and the rules tick run it against the real game state.
#include "rules_fixture.h"
#include "script/script.h"

namespace {

// Compiles a small rules script, links it to the real host tables and plays it tick by tick. OPEN
// is run by hand, then each step moves the ball or sets a ramp passage, runs one tick and reads
// the result from the game's own variables. The steps of the long test share one running score and
// tick count, so their order matters and adding a tick changes the later sums.
constexpr int kTable = 7;

// Each branch of LOOP adds its own amount or counter, so a result shows which branch ran. LIGHTS
// has 128 elements, so LIGHTS[200] exercises an index past its end.
const char* kTableRules =
    "PROG\n{\n"
    "int HIT;\n"
    "int TICKS=0;\n"
    "void OPEN()\n{\n"
    "CIBLES[0]=1;\n"
    "NBREDEBILLESENJEU=1;\n"
    "VAR2=77;\n"
    "TICKS=0;\n"
    "}\n"
    "void LOOP()\n{\n"
    "TICKS=TICKS+1;\n"
    "HIT=TESTE_CIBLES(0,BALLE.x,BALLE.y);\n"
    "if(HIT==1)\n{\nINCSCORE+=10000;\nMSG(0,10000,\"CIBLE\");\n}\n"
    "HIT=TESTE_LIGHTS(3,BALLE.x,BALLE.y);\n"
    "if(HIT==1)\n{\nINCSCORE+=5000;\n}\n"
    "if(RAMPE==2)\n{\nINCSCORE+=25000;\nSET_LOCK_LIGHT(20);\nLOCK1.x=LOCK1.x+5;\n}\n"
    "if(TESTE_LOCK(1,BALLE.x,BALLE.y)==1)\n{\nVAR3=VAR3+1;\n}\n"
    "if(TESTE_LOCK_LIGHT(20,BALLE.x,BALLE.y)==1)\n{\nENDMSG(0,0,\"X\");\nVAR2=VAR2+1;\n}\n"
    "LIGHTS[7]=CLIGNO;\n"
    "LIGHTS[200]=5;\n"
    "BALLE.vy=BALLE.vy-1;\n"
    "VAR1=BALLE.Z*100+RAND(1)+TICKS;\n"
    "}\n"
    "}\n";

class RulesScriptTableTest : public RulesTest {
 protected:
  ScriptProgram* program = nullptr;
  void SetUp() override {
    RulesTest::SetUp();
    place_element(sim_target_records[0], 100, 500);
    place_element(sim_light_records[3], 150, 120);
    place_element(sim_light_records[20], 300, 300);
    place_element(sim_lock1, 400, 700);
    // Loading only compiles and links. Each test runs OPEN itself.
    program = load_table_rules(kTable, kTableRules);
  }
};

TEST_F(RulesScriptTableTest, LinksAgainstTheGameHostTable) {
  ASSERT_TRUE(program->linked) << scr_parse_error_log;
  EXPECT_EQ(scr_parse_error_position, 0) << scr_parse_error_log;
  EXPECT_EQ(program->host_table, rules_host_table);
  EXPECT_EQ(program->context_fields, rules_context_fields);
  ASSERT_NE(program->open_function, nullptr);
  ASSERT_NE(program->loop_function, nullptr);

  // OPEN reads no BALLE field, so it can run without a ball record.
  scr_run_function(program->open_function, nullptr);
  EXPECT_EQ(rules_cibles[0], 1);
  EXPECT_EQ(rules_nbredebillesenjeu, 1);
  EXPECT_EQ(rules_var2, 77);
}

TEST_F(RulesScriptTableTest, ScoresThroughIncscoreAndLightsThroughTheHostTable) {
  ASSERT_TRUE(program->linked) << scr_parse_error_log;
  scr_run_function(program->open_function, nullptr);
  put_ball(600, 600);  // off every element
  sim_main_ball.z = 2;
  sim_main_ball.vy = 3;
  rules_run_tick(kTable);
  // Height 2 times 100, plus 0 from RAND(1), plus 1 for the first tick.
  EXPECT_EQ(rules_var1, 201) << "BALLE.Z read from the host record, RAND and a global";
  EXPECT_FLOAT_EQ(sim_main_ball.vy, 2) << "BALLE.vy written into the main ball";
  EXPECT_EQ(rules_lights[7], rules_cligno);
  EXPECT_EQ(total_score(), 0);

  put_ball(100, 510);  // on target 0
  rules_run_tick(kTable);
  EXPECT_EQ(rules_cibles[0], 0) << "knocked down by TESTE_CIBLES";
  EXPECT_EQ(total_score(), 10000) << "scripts add their scores unmultiplied";
  EXPECT_STREQ(rules_message_text, "CIBLE");
  EXPECT_EQ(rules_message_ticks, 90);
  EXPECT_EQ(rules_message_value, 10000);

  put_ball(155, 120);  // on light 3
  rules_run_tick(kTable);
  EXPECT_EQ(rules_lights[3], 1);
  EXPECT_EQ(total_score(), 15000);

  rules_rampe = 2;  // the ball physics saw a ramp-1 passage this frame
  rules_run_tick(kTable);
  // The script tests RAMPE on every tick, so leaving it at 2 would pay 25000 and move the lock
  // again.
  rules_rampe = 0;
  EXPECT_EQ(total_score(), 40000);
  EXPECT_EQ(rules_lock_count, 1);
  EXPECT_EQ(rules_lights[20], 1);
  EXPECT_EQ(cell(300, 300), SIM_CODE_WALL) << "SET_LOCK_LIGHT drew its octagon";
  EXPECT_EQ(sim_lock1.x, 405) << "a script that writes LOCK1.x moves the lock";

  put_ball(430, 700);  // 25 from the moved lock's centre, 30 from where it was
  rules_var3 = 0;
  rules_run_tick(kTable);
  EXPECT_EQ(rules_var3, 1);

  put_ball(320, 310);  // within lock light 20
  // The text from the target hit must still be there, or its absence afterwards would not prove
  // that ENDMSG removed it.
  ASSERT_STREQ(rules_message_text, "CIBLE");
  rules_run_tick(kTable);
  // OPEN set 77, and this is the first tick with the ball on lock light 20.
  EXPECT_EQ(rules_var2, 78);
  EXPECT_STREQ(rules_message_text, "") << "ENDMSG";
  EXPECT_EQ(rules_message_ticks, 0);

  run_ticks(kTable, 400);
  EXPECT_EQ(rules_score, 40000) << "everything rolled in";
  EXPECT_EQ(rules_incscore, 0);
  // TICKS is the second global declared, hence index 1. The six single ticks above and these 400
  // make 406.
  EXPECT_EQ(program->globals[1].int_value, 406) << "TICKS";
}

}  // namespace
