// A table and rules for whole games without a window: the physics fixture table with an open
// drain and a launch lane into the playfield, a scripted table's rules with two targets, and
// everything a game starts from, as the table loader and the new-game screen leave it.
#pragma once

#include <string>
#include <vector>

#include "script/script.h"
#include "sim/internal/dmd_display.h"
#include "sim/internal/rules_builtins.h"
#include "sim/internal/rules_reset.h"
#include "sim/internal/rules_state.h"
#include "sim/internal/rules_tick.h"
#include "sim/rules_host.h"
#include "tests/sim/physics_fixture.h"
#include "tools/writers/panel_font_writer.h"

namespace headless_game {

constexpr int ROW = 1;  // the fixture imports make every row the scripted table 5
constexpr int PROGRAM_SLOT = 5;

// Targets in the bumper area score and show a message; bumpers and flipper presses score a
// little. The script stands its own targets again at every reset.
inline const char* const kRules =
    "PROG\n{\nint HIT;\n"
    "void OPEN()\n{\nCIBLES[0]=1;\nCIBLES[1]=1;\n}\n"
    "void LOOP()\n{\n"
    "HIT=TESTE_CIBLES(0,BALLE.x,BALLE.y);\n"
    "if(HIT==1)\n{\nINCSCORE+=5000;\nMSG(0,5000,\"TARGET\");\n}\n"
    "HIT=TESTE_CIBLES(1,BALLE.x,BALLE.y);\n"
    "if(HIT==1)\n{\nINCSCORE+=5000;\n}\n"
    "if(COLLISIONBUMPER==1)\n{\nINCSCORE+=100;\n}\n"
    "if(FLIPPERGAUCHE==1)\n{\nINCSCORE+=10;\n}\n"
    "if(FLIPPERDROIT==1)\n{\nINCSCORE+=10;\n}\n"
    "}\n}\n";

// The physics fixture table with its floor opened between the flippers, so balls drain.
inline FixtureTable drain_table() {
  FixtureTable t = fixture_soak_table();
  fixture_fill_rect(t.codes, 0, 1030, SIM_MAP_WIDTH, SIM_MAP_HEIGHT, SIM_CODE_WALL);
  fixture_fill_rect(t.codes, 150, 1000, 426, SIM_MAP_HEIGHT, SIM_CODE_FREE);
  // The launch lane bends left at the top, so a launched ball leaves it into the playfield.
  t.config.paths[0] = fixture_polyline({545, 800, 545, 160, 500, 70, 400, 45});
  t.config.targets[0].x = 250, t.config.targets[0].y = 420;
  t.config.targets[1].x = 330, t.config.targets[1].y = 420;
  return t;
}

}  // namespace headless_game

class HeadlessGameFixture : public PhysicsTest {
 protected:
  FixtureTable table = headless_game::drain_table();

  void SetUp() override {
    PhysicsTest::SetUp();
    rules_install_host_tables();
    fixture_write_file(file("panel.raw"), panel_font_synthetic());
    ASSERT_TRUE(dmd_load_font_file(file("panel.raw").c_str()));
  }
  void TearDown() override {
    scr_reset_state();
    PhysicsTest::TearDown();
  }

  void load_rules(const std::string& rules) {
    std::string text;
    for (char c : rules) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(
        fixture_write_file(file("code.txt"), std::vector<uint8_t>(text.begin(), text.end())));
    scr_free_program(&scr_programs[headless_game::PROGRAM_SLOT]);
    scr_current_program = &scr_programs[headless_game::PROGRAM_SLOT];
    scr_load_source(file("code.txt").c_str());
    ASSERT_TRUE(scr_link_program(scr_current_program));
  }

  // Everything a game starts from, as the table loader and the new-game screen leave it; the
  // fixture's rules unless others are given.
  void start_game(uint32_t seed, int players, const std::string& rules = headless_game::kRules) {
    reset_flippers();
    reset_config();
    reset_balls();
    install_table(table);
    load_rules(rules);
    rules_seed_random(seed);
    rules_frames = 60.0f;
    for (int32_t& light : rules_lights) light = 0;
    for (int32_t& target : rules_cibles) target = 0;
    rules_incscore = rules_shootagain = rules_ball_hold = 0;
    rules_translation = RULES_TRANSLATION_NONE;
    rules_extraball = rules_lancer_multibilles = rules_nbredebillescapturees = 0;
    rules_lock_count = rules_release_countdown = 0;
    rules_blink_counter = rules_blink_counter2 = 0;
    rules_multiplier_message_ticks = rules_extraball_message_ticks = 0;
    game_ball_end_countdown = game_tilted = 0;
    rules_player_count = players;
    rules_current_player = 0;
    for (PlayerRecord& record : rules_players) record = {1, 0, 3, "PLAYER", 0, 0};
    rules_score = 0;
    rules_balls_used = 1;
    rules_bonus_level = rules_spare = 0;
    rules_game_over_delay = 0;
    rules_reset_game(headless_game::ROW);
    rules_reset_ball();
  }
};
