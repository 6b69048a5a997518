// The game's text files with every line end an editor saves: params.txt, present.txt,
// settings3d.txt, the language files, repertoire.ini and html.ini give the same values with CR LF,
// LF or CR alone, and a diagnostic names the same line; and what a diagnostic shows of a word.
#include "game/config/cfg_words.h"

#include "game/config/cfg_language.h"
#include "game/config/cfg_params.h"
#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game_fixture.h"
#include "platform/diagnostics_capture.h"
#include "platform/win32.h"
#include "sim/sim.h"

namespace {

// Runs the readers of the game's text files on the same content with different line ends, on
// physics numbers outside their limits, and on a word of raw bytes. A test writes the file, starts
// the capture, calls the reader and compares the stored values and the diagnostic, whose line
// number must not depend on the line end. Small helpers build the content and look up ini values.
// The params reader writes globals of the simulation, so TearDown puts the six physics numbers
// back before the base clean-up.
class LineEndTest : public GameFolderTest {
 protected:
  void TearDown() override {
    sim_param_ball_radius = 14.0f, sim_gravity = 9.81f, sim_param_friction = 0.000002f;
    sim_wall_bounce = 0.25f, sim_flipper_bounce = 0.3f, sim_bumper_kick = 5.0f;
    GameFolderTest::TearDown();
  }
};

// Expects text written with LF only: a CR already in it would be copied as it is and stand in
// front of the new line end.
std::string with_line_ends(const std::string& text, const std::string& line_end) {
  std::string out;
  for (char c : text) out += c == '\n' ? line_end : std::string(1, c);
  return out;
}

std::string ini_value(const char* section, const char* key, const char* file) {
  char value[256];
  // The fallback differs from the values the tests expect, so a section or key that is not found
  // fails the comparison instead of passing unseen.
  GetPrivateProfileStringA(section, key, "default", value, sizeof value, file);
  return value;
}

std::string language_file() {
  std::string text = "; notes between the texts\n";
  // Each text carries its own number, so a check can tell which one landed in a slot: the eighth
  // must be T8. The unquoted line before it is no text; counting it as one would shift the texts
  // that follow.
  for (int t = 1; t <= CFG_LANGUAGE_FILE_TEXTS; t++) {
    text += "text " + std::to_string(t) + "\n\"T" + std::to_string(t) + "\"\n";
  }
  return text;
}

TEST_F(LineEndTest, EveryTextFileGivesTheSameValuesWithEveryLineEnd) {
  const std::string long_word(600, 'w');
  struct Case {
    const char* file;
    std::string text;  // written with LF, turned into each line end
    // Null for the two ini files, which fill no globals; their check looks the values up itself.
    void (*read)();
    void (*check)();
    const char* diagnostic;  // the one diagnostic the text gives, naming its line
  };
  const Case cases[] = {
      {"data/txt/params.txt",
       "TITLE\nr 12.5\ng 1e9\nf 0.0001\nw 0.4\nfl 0.35\nb 6.5\n"
       "servers score.example.org 10.0.0.7 TAG1\nfonts data/compo\nunused page closing\n",
       cfg_read_params,
       [] {
         EXPECT_FLOAT_EQ(sim_param_ball_radius, 12.5f);
         // 1e9 is refused and the built-in gravity stays, while the numbers on the lines around it
         // are taken.
         EXPECT_FLOAT_EQ(sim_gravity, 9.81f);
         EXPECT_FLOAT_EQ(sim_bumper_kick, 6.5f);
         EXPECT_STREQ(cfg_upload_tag, "TAG1");
         EXPECT_STREQ(cfg_closing_slide_name, "closing");
       },
       "data/txt/params.txt: line 3: the gravity 1e9 is outside 0 to 100; 9.81 is kept"},
      {"data/txt/present.txt", "3\nfirst\n" + long_word + "\nthird\n", cfg_read_present_list,
       [] {
         // A failing ASSERT_EQ returns from this lambda only; the loop still takes the capture and
         // checks the diagnostic.
         ASSERT_EQ(intro_present_count, 3);
         EXPECT_STREQ(cfg_present_names[0], "first");
         EXPECT_STREQ(cfg_present_names[2], "third");
       },
       "data/txt/present.txt: line 3: a word longer than 511 characters is cut there"},
      {"settings3d.txt",
       "LANGUAGE 3\nAUTOCOMMITSCORE 2\nRESOLUTION 0\nSOUNDCARD 1\nDETAILS 1\nTEXTURING 0\n"
       "DITHERING 0\nVOLUME 7\nINCLINAISON 0.5\nGLOW 1\nSHIFT 0\nKEYS 31 38 208 29 157 x\n",
       cfg_read_settings,
       [] {
         EXPECT_EQ(cfg_language, 3);
         EXPECT_EQ(cfg_volume, 7);
         EXPECT_FLOAT_EQ(cfg_inclinaison, 0.5f);
         EXPECT_EQ(cfg_glow, 1);
         EXPECT_EQ(cfg_keys[CFG_KEY_SECOND_NUDGE], 157);
       },
       "settings3d.txt: line 12: the KEYS value x is not a number"},
      {"data/txt/language0.txt", language_file(), cfg_load_language,
       [] {
         EXPECT_STREQ(cfg_player_names[0], "T1");
         EXPECT_STREQ(cfg_language_text(CFG_TEXT_BALL_NUMBER), "T8");
         EXPECT_STREQ(cfg_page_lines[17], "T132");
       },
       ""},
      {"repertoire.ini", "; the installation\n[Other]\nGamePath=wrong\n[Path]\nGamePath=pin\\\n",
       nullptr,
       [] {
         // Both sections hold the same key, so the lookup has to go by section. The backslash at
         // the end of the line is part of the value.
         EXPECT_EQ(ini_value("Path", "GamePath", ".\\repertoire.ini"), "pin\\");
         EXPECT_EQ(ini_value("Other", "GamePath", ".\\repertoire.ini"), "wrong");
       },
       ""},
      {"data/txt/html.ini", "[Other]\nFileName=no.html\n[Html]\nFileName=end.html\n", nullptr,
       [] { EXPECT_EQ(ini_value("Html", "FileName", ".\\data\\txt\\html.ini"), "end.html"); }, ""},
  };
  for (const Case& c : cases) {
    for (const char* line_end : {"\r\n", "\n", "\r"}) {
      // Names the line end when a check fails. CR LF and CR alone both begin with CR, so the
      // second character decides; for CR alone it is the terminating zero.
      SCOPED_TRACE(std::string(c.file) + (line_end[0] == '\n' ? ", LF"
                                          : line_end[1]       ? ", CR LF"
                                                              : ", CR"));
      // Takes back the settings of the pass before; otherwise volume 7 from the CR LF pass would
      // let the LF pass succeed without reading anything.
      cfg_set_builtin_settings();
      // The settings file goes into the fixture's folder, the others are relative to the working
      // folder. The std::string makes this a comparison of text and not of pointers.
      const std::string path =
          c.file == std::string("settings3d.txt") ? folder + "/" + c.file : std::string(c.file);
      write_file(path, with_line_ends(c.text, line_end));
      plat_diagnostics_capture_start();
      if (c.read) c.read();
      // Runs before the capture is taken, so anything the ini lookups print is counted too.
      c.check();
      const std::string diagnostics = plat_diagnostics_capture_take();
      if (c.diagnostic[0]) {
        EXPECT_EQ(count_lines(diagnostics), 1) << diagnostics;
        EXPECT_EQ(diagnostics.rfind(c.diagnostic, 0), 0u) << diagnostics;
      } else {
        EXPECT_EQ(diagnostics, "");
      }
    }
  }
}

// A physics value that is no finite number, or far beyond what a table plays with, is refused by
// its line and the value before it is kept; the values around it are read.
TEST_F(LineEndTest, PhysicsValuesOutsideTheirRangeAreRefusedByLine) {
  const struct {
    const char* value;
    int pair;  // 0 ball radius ... 5 bumper kick
    // The refused word is shown as it was written, also for 1e39, which is beyond the largest
    // float of about 3.4e38. The kept number is shown in short form, 0.000002 as 2e-06.
    const char* diagnostic;
  } cases[] = {
      {"nan", 0, "line 2: the ball radius nan is outside 1 to 64; 14 is kept"},
      {"inf", 1, "line 3: the gravity inf is outside 0 to 100; 9.81 is kept"},
      {"-INFINITY", 2, "line 4: the friction -INFINITY is outside 0 to 0.01; 2e-06 is kept"},
      {"1e39", 3, "line 5: the wall bounce 1e39 is outside 0 to 2; 0.25 is kept"},
      {"-0.5", 4, "line 6: the flipper bounce -0.5 is outside 0 to 2; 0.3 is kept"},
      {"2147418112", 5, "line 7: the bumper kick 2147418112 is outside 0 to 100; 5 is kept"},
      {"100000", 0, "line 2: the ball radius 100000 is outside 1 to 64; 14 is kept"},
  };
  // These labels differ from the short ones in the other tests, which the reader accepts because
  // it goes by position.
  const char* labels[] = {"radius", "gravity", "friction", "wall", "flipper", "kick"};
  const char* good[] = {"12", "8", "0.00001", "0.5", "0.4", "6"};
  // The four arrays share the index used by pair, so their order must be that of the numbers in
  // params.txt.
  float* values[] = {&sim_param_ball_radius, &sim_gravity,        &sim_param_friction,
                     &sim_wall_bounce,       &sim_flipper_bounce, &sim_bumper_kick};
  const float builtin[] = {14.0f, 9.81f, 0.000002f, 0.25f, 0.3f, 5.0f};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string text = "TITLE\n";
    for (int i = 0; i < 6; i++) {
      text += std::string(labels[i]) + " " + (i == c.pair ? c.value : good[i]) + "\n";
    }
    write_file("data/txt/params.txt", text + "servers a b TAG\nfonts f\nx page closing\n");
    // Needed before each read: a refused number leaves the value before it, so after an earlier
    // case the radius kept would be 12 and not the 14 the diagnostic names.
    for (int i = 0; i < 6; i++) *values[i] = builtin[i];
    plat_diagnostics_capture_start();
    cfg_read_params();
    // The whole output is compared, so a second diagnostic would fail as well.
    EXPECT_EQ(plat_diagnostics_capture_take(),
              std::string("data/txt/params.txt: ") + c.diagnostic + "\n");
    for (int i = 0; i < 6; i++) {
      EXPECT_FLOAT_EQ(*values[i], i == c.pair ? builtin[i] : std::strtof(good[i], nullptr)) << i;
    }
    // This is the last word of the file, which shows that one refused number does not end the
    // reading.
    EXPECT_STREQ(cfg_closing_slide_name, "closing");
  }
}

// A settings file of random bytes: the value it shows is escaped and cut, so nothing raw reaches
// the terminal.
TEST_F(LineEndTest, UnprintableBytesOfAWordAreEscapedInTheDiagnostic) {
  std::string binary = "\x1b[2J\x01\x02";
  // Gives the bytes 0x80 to 0xE3 twice over. None of them is an ASCII space or line end, so they
  // form one long word with the characters before them.
  for (int i = 0; i < 200; i++) binary += static_cast<char>(0x80 + i % 100);
  write_file(folder + "/settings3d.txt", "LANGUAGE " + binary + "\n");
  plat_diagnostics_capture_start();
  cfg_read_settings();
  const std::string diagnostics = plat_diagnostics_capture_take();
  // Printable characters such as the bracket are shown as they are, the others as a backslash, x
  // and two capital hex digits.
  EXPECT_EQ(
      diagnostics.rfind("settings3d.txt: line 1: the LANGUAGE value \\x1B[2J\\x01\\x02\\x80", 0),
      0u)
      << diagnostics;
  // The dots mark where the word was cut. The sentence goes on after them, so the limit applies to
  // the word and not to the whole diagnostic.
  EXPECT_NE(diagnostics.find("... is not a number"), std::string::npos) << diagnostics;
  // Leaves out the last character, the newline that ends the diagnostic. Unsigned, so that a raw
  // 0xFF would be reported as 255 and not as -1.
  for (unsigned char c : diagnostics.substr(0, diagnostics.size() - 1)) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
  }

  // Sixteen bytes hold 15 characters and the terminating zero. The word of 16 characters does not
  // fit and is shown as 12 characters and three dots; the tab and 0xFF take four characters each
  // and fit.
  char shown[16];
  EXPECT_STREQ(cfg_printable("plain", shown, sizeof shown), "plain");
  EXPECT_STREQ(cfg_printable("0123456789abcdef", shown, sizeof shown), "0123456789ab...");
  EXPECT_STREQ(cfg_printable("\t\xff", shown, sizeof shown), "\\x09\\xFF");
}

}  // namespace
