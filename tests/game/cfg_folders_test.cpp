// The game folder of repertoire.ini: drive roots, relative folders, backslashes and mixed case,
// the folders made inside it, and the files of the first run.
#include "game/config/cfg_folders.h"
#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game/screens/hiscore_store.h"
#include "game_fixture.h"
#include "platform/diagnostics_capture.h"

namespace {

using FoldersTest = GameFolderTest;

// Each case writes an ini file, runs cfg_init_folders and compares the path strings it forms with
// the folders found on disk. Paths with a drive letter or a leading backslash land under the test
// folder's root; the others stay relative.
TEST_F(FoldersTest, GamePathFormsTheFoldersAndPaths) {
  struct Case {
    const char* ini;
    std::string game_folder;  // where the folders are made, relative to the test folder
    std::string save_path;    // cfg_save_path as formed
  };
  const std::string root = folder + "/root/";
  const Case cases[] = {
      {"[Path]\r\nGamePath=D:\\Games\\Pin\\\r\n", "root/Games/Pin", root + "Games/Pin/saves/"},
      {"[Path]\nGamePath=\\Pin\\\n", "root/Pin", root + "Pin/saves/"},
      {"[Path]\nGamePath=Pin\\\n", "Pin", "Pin/saves/"},
      {"[Path]\nGamePath=Deep\\er/Pin\n", "Deep/er/Pin", "Deep/er/Pin/saves/"},
      {"; the section and key in another case\n[PATH]\ngamepath = .\\Mixed\\Case\\\n", "Mixed/Case",
       "./Mixed/Case/saves/"},
      {"[Other]\nGamePath=Ignored\\\n", "ZUZUDUZI", "ZUZUDUZI/saves/"},
  };
  for (const Case& c : cases) {
    // The first two cases both build under root, so it is removed to make each call create its
    // whole chain of folders again. The relative cases use names that differ from one another, so
    // leftovers of one cannot satisfy the next.
    std::filesystem::remove_all(folder + "/root");
    write_file(folder + "/repertoire.ini", c.ini);
    cfg_init_folders();
    EXPECT_EQ(std::string(cfg_save_path), c.save_path) << c.ini;
    // Cuts the 6 characters of "saves/" off the end, so "Pin/saves/" leaves "Pin/", the base that
    // the cache and capture paths must share.
    std::string base = c.save_path.substr(0, c.save_path.size() - 6);
    EXPECT_EQ(std::string(cfg_cache_path), base + "saves/tables/") << c.ini;
    EXPECT_EQ(std::string(cfg_capture_path), base + "captures/") << c.ini;
    for (const char* sub : {"/captures", "/saves", "/saves/tables"}) {
      EXPECT_TRUE(std::filesystem::is_directory(folder + "/" + c.game_folder + sub))
          << c.ini << sub;
    }
    // The relative paths hold only while the current folder stays the test folder, so the call
    // must leave it where it was.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
    EXPECT_EQ(std::string(cfg_start_folder), folder);
  }
}

TEST_F(FoldersTest, TheIniFileIsFoundWhateverTheCaseOfItsName) {
  write_file(folder + "/REPERTOIRE.INI", "[Path]\nGamePath=Upper\\\n");
  cfg_init_folders();
  EXPECT_EQ(std::string(cfg_save_path), "Upper/saves/");
}

// The path of 600 characters is refused whole, not cut short: one diagnostic line, then the same
// default folder as when the ini names none.
TEST_F(FoldersTest, AGamePathTooLongForThePathsTakesTheDefault) {
  write_file(folder + "/repertoire.ini", "[Path]\nGamePath=" + std::string(600, 'x') + "\\\n");
  plat_diagnostics_capture_start();
  cfg_init_folders();
  EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 1);
  EXPECT_EQ(std::string(cfg_save_path), "ZUZUDUZI/saves/");
}

TEST_F(FoldersTest, FirstRunCreatesTheHighScoresAndSettingsAndALaterRunKeepsThem) {
  write_file(folder + "/repertoire.ini", "[Path]\nGamePath=Game\\\n");
  cfg_dithering = 1;  // not a first-run value: written as it stands
  cfg_init_folders();
  std::string scores = read_file("Game/saves/highscores.dat");
  ASSERT_EQ(scores.size(), size_t(HISCORE_FILE_BYTES));
  // The length of 7 is given because the signature holds a zero byte; built from the literal
  // alone, the string would stop after 6 characters.
  EXPECT_EQ(scores.substr(0, 7), std::string("Z.A.V.\0", 7));
  EXPECT_EQ(read_file("Game/saves/settings3d.txt"),
            "LANGUAGE 0\nAUTOCOMMITSCORE 0\nRESOLUTION 0\nSOUNDCARD 1\nDETAILS 0\nTEXTURING 0\n"
            "DITHERING 1\nVOLUME 10\nINCLINAISON 0.200000\nGLOW 0\nSHIFT 0\n"
            "KEYS 31 38 208 29 157 57\n");

  // A file of one line stands in for settings the player already has; the second run must neither
  // replace it nor add the lines it lacks.
  write_file("Game/saves/settings3d.txt", "LANGUAGE 2\n");
  hiscore_store[5][0].score = 9999999;
  ASSERT_TRUE(cfg_write_high_scores());
  // Puts the defaults back in memory, so the 9999999 checked below can only have come from the
  // file.
  hiscore_set_defaults();
  cfg_init_folders();
  EXPECT_EQ(read_file("Game/saves/settings3d.txt"), "LANGUAGE 2\n");
  EXPECT_EQ(hiscore_store[5][0].score, 9999999);
}

// A high-score file that is there but cannot be read is never written over: not at start-up, not
// after a name entry, not at exit. The session plays on the defaults, and says so once.
TEST_F(FoldersTest, AnUnreadableHighScoreFileIsNeverWrittenOver) {
  write_file(folder + "/repertoire.ini", "[Path]\nGamePath=Game\\\n");
  const std::string path = folder + "/Game/saves/highscores.dat";
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas below capture nothing and get the path as
    // their argument.
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a folder in its place",
       [](const std::string& p) {
         std::filesystem::create_directories(p);
         // The file inside shows afterwards that the folder was neither emptied nor replaced.
         write_file(p + "/kept", "x");
       }},
      {"a link to itself", [](const std::string& p) { std::filesystem::create_symlink(p, p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder + "/Game");
    std::filesystem::create_directories(folder + "/Game/saves");
    c.make(path);
    // symlink_status looks at the link itself; following a link that points to itself would fail.
    const auto kind = std::filesystem::symlink_status(path).type();
    hiscore_set_defaults();
    plat_diagnostics_capture_start();
    cfg_init_folders();
    EXPECT_EQ(count_lines(plat_diagnostics_capture_take()), 1);
    EXPECT_EQ(hiscore_store[5][0].score, 5000000) << "the defaults are played with";
    // Changes the store after the defaults are loaded, so the write that follows has a new score
    // to save and must still refuse.
    hiscore_store[5][0].score = 9999999;
    plat_diagnostics_capture_start();
    EXPECT_FALSE(cfg_write_high_scores());
    EXPECT_EQ(plat_diagnostics_capture_take(), "") << "said once, at start-up";
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind);
    if (kind == std::filesystem::file_type::directory) {
      EXPECT_EQ(read_file(path + "/kept"), "x");
    }
    // The refusal must also leave no set-aside copy or half-written file beside the original.
    EXPECT_FALSE(exists(path + ".bad"));
    EXPECT_FALSE(exists(path + ".tmp"));
  }
  // Once the file reads again, the game writes it as before.
  std::filesystem::remove(path);
  // The link was the last case, so the remove above deleted a single entry; a folder with a file
  // in it would have made it throw. With nothing at the path, start-up creates the file, and the
  // earlier refusal no longer holds.
  cfg_init_folders();
  EXPECT_EQ(read_file(path).size(), size_t(HISCORE_FILE_BYTES));
  hiscore_store[5][0].score = 9999999;
  EXPECT_TRUE(cfg_write_high_scores());
}

TEST_F(FoldersTest, UploadLoginComesFromTheInstallationWithItsDefault) {
  write_file(folder + "/repertoire.ini", "[Path]\nGamePath=Game\\\n");
  cfg_init_folders();
  EXPECT_STREQ(cfg_login_name, "zavtcp");
  write_file(folder + "/repertoire.ini",
             "[Path]\nGamePath=Game\\\n[Upload]\nLogin=someone\nPassword=ab123456\nKey=KEYBYTE\n");
  cfg_init_folders();
  EXPECT_STREQ(cfg_login_name, "someone");
  EXPECT_STREQ(cfg_login_password, "ab123456");
  EXPECT_STREQ(cfg_upload_key, "KEYBYTE");
  // A key of the wrong length is refused without showing it.
  write_file(folder + "/repertoire.ini", "[Path]\nGamePath=Game\\\n[Upload]\nKey=SHORT\n");
  plat_diagnostics_capture_start();
  cfg_init_folders();
  std::string diagnostics = plat_diagnostics_capture_take();
  EXPECT_EQ(diagnostics.find("SHORT"), std::string::npos);
  // The refused key leaves the one read by the previous call in place, so the order of the ini
  // files in this test matters.
  EXPECT_STREQ(cfg_upload_key, "KEYBYTE");
  // These settings are globals that outlive the test, so the values read here are overwritten
  // before another test runs. The 8 bytes copied are seven characters and their terminator.
  std::memcpy(cfg_upload_key, "0000000", 8);
  std::snprintf(cfg_login_name, sizeof cfg_login_name, "zavtcp");
  cfg_login_password[0] = '\0';
}

}  // namespace
