// The game on a copy of the demo data in which one file is damaged: cut short, replaced by random
// bytes of the same length, or emptied, and a table layout also given values no table could hold.
// Each kind of file the game reads is damaged in turn, and the game runs on it in a child process
// without a window: start-up, the main menu over the attract frame, the picture page, a game on
// the damaged table (or its refusal), a few seconds of play, then Escape must still bring up the
// abort question and the game must shut down. A crash, a sanitizer report or a hang in the child
// is the case's failure; a damage the game must name has its line in the child's report, and a
// refused catalogue entry must leave the other tables their numbers and places in the menu.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_main.h"
#include "game/screens/hiscore_store.h"
#include "game/screens/menu_screens.h"
#include "game/slides/game_slides.h"
#include "imaging/imaging.h"
#include "platform/input_script.h"
#include "table/scene/table.h"
#include "tests/support/address_sanitizer.h"
#include "tests/support/game_run.h"
#include "tests/support/temp_folder.h"

#ifdef VELLORAN_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;

enum class Damage { CUT_SHORT, RANDOM_BYTES, EMPTY, NON_FINITE };
const char* damage_name(Damage damage) {
  switch (damage) {
    case Damage::CUT_SHORT: return "cut short";
    case Damage::RANDOM_BYTES: return "random bytes";
    case Damage::EMPTY: return "empty";
    case Damage::NON_FINITE: return "non-finite values";
  }
  return "";
}

// One kind of file. `path` is relative to the working folder; "%s" in it is the folder of table
// `table`. Files of the game folder (under "game/") are written by the game itself on a first
// start, before they are damaged.
struct DamagedFile {
  const char* path;
  int table;         // the table the file belongs to, 0 for the game's own files
  const char* skip;  // the fault, mended elsewhere, that still stops the game on this damage
  const char* cut_short_line = nullptr;   // what the game must say of the file cut short
  const char* non_finite_line = nullptr;  // set: the file's first 4 KB of floats are also made
                                          // NaN, infinite or huge, and the game must say this
};

bool is_catalogue_entry(const DamagedFile& file) {
  return std::string(file.path).find("index.txt") != std::string::npos;
}

constexpr const char* kGameFolder = "game/";

std::string path_of(const DamagedFile& file) {
  std::string path = file.path;
  const size_t at = path.find("%s");
  if (at != std::string::npos) path.replace(at, 2, test_demo_table_folder(file.table));
  return path;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file (a link into the demo data, or a file of the game folder) replaced by a damaged copy.
void damage_file(const fs::path& path, Damage damage) {
  std::string bytes = read_bytes(path);
  fs::remove(path);
  switch (damage) {
    case Damage::CUT_SHORT: bytes.resize(bytes.size() / 2); break;
    case Damage::RANDOM_BYTES: {
      std::mt19937 random(static_cast<uint32_t>(bytes.size()));
      for (char& c : bytes) c = static_cast<char>(random());
      break;
    }
    case Damage::EMPTY: bytes.clear(); break;
    case Damage::NON_FINITE: {  // past a 4-byte version marker
      const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), 1e38f};
      for (size_t at = 4, k = 0; at + 4 <= bytes.size() && at < 4096; at += 4, ++k)
        std::memcpy(&bytes[at], &values[k % 3], 4);
      break;
    }
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

const char* const kLayers[] = {"eteint", "allume", "rampe"};

// The layer cache of every demo table, made once for all the cases of this process: each start
// would otherwise decode every table's three layer pictures again.
const fs::path& shared_layer_cache() {
  static TempFolder cache("layer-cache");
  static bool made = false;
  if (made) return cache.path();
  made = true;
  for (const auto& table : fs::directory_iterator(fs::path(VELLORAN_BUILD_DIR) / "data/tables")) {
    fs::create_directories(cache / table.path().filename());
    for (const char* layer : kLayers) {
      ImageRecord picture = {};
      img_load_image(&picture, (table.path() / "gfx" / layer).c_str());
      std::ofstream out(cache / table.path().filename() / (std::string(layer) + ".raw"),
                        std::ios::binary);
      if (picture.pixels)
        out.write(reinterpret_cast<const char*>(picture.pixels), LAMP_LAYER_BYTES);
      std::free(picture.pixels);
    }
  }
  return cache.path();
}

class GameDamagedDataTest : public GameRunTest, public ::testing::WithParamInterface<DamagedFile> {
 protected:
  // The shared layer cache seen in the game folder, but for the damaged table, whose cache the
  // game makes from its own (perhaps damaged) pictures.
  static void link_layer_cache(int damaged_table) {
    const std::string damaged = damaged_table > 0 ? test_demo_table_folder(damaged_table) : "";
    for (const auto& table : fs::directory_iterator(shared_layer_cache())) {
      if (table.path().filename() == damaged) continue;
      const fs::path to = fs::path("game/saves/tables") / table.path().filename();
      fs::create_directories(to);
      for (const auto& file : fs::directory_iterator(table.path()))
        fs::create_symlink(file.path(), to / file.path().filename());
    }
  }

  // The game folder's own files as a first start writes them.
  static void write_game_files() {
    fs::create_directories("game/saves");
    std::snprintf(cfg_save_path, sizeof cfg_save_path, "%s", "game/saves/");
    cfg_set_first_run_settings();
    cfg_write_settings();
    hiscore_set_defaults();
    hiscore_save_file("game/saves/highscores.dat");
  }

  // The child's whole run: what it prints is the case's report; a failed expectation, a leak or a
  // sanitizer report ends it with a status other than 0.
  // The case's own folder is the working folder, with a copy of the demo data and a game folder.
  static void prepare_case(const fs::path& case_folder, const std::string& path, Damage damage,
                           int table) {
    fs::current_path(case_folder);
    test_mirror_demo_data(case_folder);
    std::ofstream("repertoire.ini") << "[Path]\nGamePath=.\\game\\\n";
    if (path.rfind(kGameFolder, 0) == 0) write_game_files();
    link_layer_cache(table);
    damage_file(path, damage);
  }

  [[noreturn]] void run_child(const fs::path& case_folder, const std::string& path, Damage damage,
                              const DamagedFile& file) {
    const int table = file.table;
    // Nothing of the child may return into the test that forked it.
    try {
      prepare_case(case_folder, path, damage, table);
    } catch (const std::exception& error) {
      std::printf("the case could not be prepared: %s\n", error.what());
      std::fflush(stdout);
      _exit(4);
    }
    int status = 0;
    try {
      run(D3D9_BACKEND_NULL, 640, 480, [&file] { play(file); });
      status = ::testing::Test::HasFailure() ? 1 : 0;
    } catch (...) {
      std::printf("the game run threw an exception\n");
      status = 5;
    }
#ifdef VELLORAN_ASAN
    if (__lsan_do_recoverable_leak_check() != 0) status = 2;
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
  }

  // A refused catalogue entry costs only its own table: every other demo table keeps its number
  // (its row, its high-score slot) and its place in the new-game menu, which passes over the
  // refused one.
  static void expect_the_others_keep_their_numbers(int damaged) {
    for (int number = 1; number <= 4; ++number) {
      if (number == damaged) continue;
      ASSERT_TRUE(table_in_catalogue(number)) << number;
      EXPECT_EQ(table_names[number - 1], test_demo_table_folder(number));
    }
    if (table_in_catalogue(damaged)) return;  // read, all the same
    game_screen_state = SCREEN_NEW_GAME;
    frames(2);
    menu_cursor = 1;  // the table
    const int before = damaged == 1 ? 4 : damaged - 1, after = damaged == 4 ? 1 : damaged + 1;
    game_table_choice = before - 1;
    frames(2);
    tap(DIK_RIGHT);
    EXPECT_EQ(game_table_choice + 1, after);
    tap(DIK_LEFT);
    EXPECT_EQ(game_table_choice + 1, before);
    menu_cursor = 0;
    game_screen_state = SCREEN_MAIN_MENU;
    frames(2);
  }

  static void play(const DamagedFile& file) {
    const int table = file.table;
    game_prepare_slides();  // the picture page and the closing slide are compositions
    frames(10);             // the main menu over the attract frame
    if (is_catalogue_entry(file)) expect_the_others_keep_their_numbers(table);
    game_screen_state = SCREEN_PICTURE_PAGE;
    frames(5);
    tap(DIK_ESCAPE);
    EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
    // A game on the damaged table, or on the table in play when the damaged one is refused.
    game_screen_state = SCREEN_NEW_GAME;
    game_table_choice = table > 0 && table <= table_count ? table - 1 : 0;
    frames(2);
    game_start_game();
    for (int second = 0; second < 2; ++second) {
      frames(50);
      tap(cfg_keys[CFG_KEY_LEFT_FLIPPER]);  // a flipper
    }
    EXPECT_EQ(game_screen_state, SCREEN_PLAY);
    tap(DIK_ESCAPE);
    EXPECT_EQ(game_abort_question, 1) << "the game no longer answers";
    menu_yes_no_choice = 0;
    tap(DIK_RETURN);
    EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
    game_quit = 1;
    frames(1);
    plat_script_key(DIK_ESCAPE, true);  // Escape ends the closing slide's hold at exit
  }
};

// Waits for the child; a child still running after the limit is killed and reported as hung.
std::string wait_for(pid_t child, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return "hung: killed after " + std::to_string(limit.count()) + " s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) == 2) return "leaked memory";
  if (WEXITSTATUS(status) != 0) return "failed with status " + std::to_string(WEXITSTATUS(status));
  return "";
}

bool has_sanitizer_report(const std::string& log) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (log.find(mark) != std::string::npos) return true;
  return false;
}

TEST_P(GameDamagedDataTest, TheGamePlaysOnAndStillAnswers) {
  const DamagedFile& file = GetParam();
  if (file.skip) GTEST_SKIP() << file.skip;
  const std::string path = path_of(file);
  shared_layer_cache();  // made before the children, which then share it
  std::vector<Damage> damages = {Damage::CUT_SHORT, Damage::RANDOM_BYTES, Damage::EMPTY};
  if (file.non_finite_line) damages.push_back(Damage::NON_FINITE);
  for (Damage damage : damages) {
    SCOPED_TRACE(path + " " + damage_name(damage));
    const fs::path case_folder = folder / damage_name(damage);
    fs::create_directory(case_folder);
    const fs::path log = case_folder / "log.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FILE* out = std::freopen(log.c_str(), "w", stdout);
      if (!out || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(3);
      run_child(case_folder, path, damage, file);
    }
    const std::string failure = wait_for(child, std::chrono::seconds(240));
    const std::string report = read_bytes(log);
    EXPECT_EQ(failure, "") << report;
    EXPECT_FALSE(has_sanitizer_report(report)) << report;
    const char* line = damage == Damage::CUT_SHORT    ? file.cut_short_line
                       : damage == Damage::NON_FINITE ? file.non_finite_line
                                                      : nullptr;
    if (line) {
      EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
  }
}

// Every kind of file once, most on table 1, the first one loaded; the scripted rules on table 4;
// a catalogue entry on the first, a middle and the last table, whose refusal leaves the others
// their numbers.
const DamagedFile kDamagedFiles[] = {
    {"data/tables/%s/script/index.txt", 4, nullptr},
    {"data/tables/%s/script/index.txt", 1, nullptr},
    {"data/tables/%s/script/index.txt", 2, nullptr},
    {"data/tables/%s/script/code.txt", 4, nullptr},
    {"data/tables/%s/gfx/table.dat", 1, nullptr, nullptr,
     "gfx/table.dat: shape 0, control point 0: x is nan, where a table holds only finite values"},
    {"data/tables/%s/gfx/config.dat", 1, nullptr},
    {"data/tables/%s/gfx/mask.png", 1, nullptr},
    {"data/tables/%s/gfx/eteint.png", 1, nullptr},
    {"data/tables/%s/gfx/allume.png", 1, nullptr,
     "gfx/allume.png: ends inside its picture data; the rest is black"},
    {"data/tables/%s/gfx/bumper.png", 1, nullptr},
    {"data/tables/%s/gfx/lights.png", 1, nullptr},
    {"data/tables/%s/sound/music.zik", 1, nullptr},
    {"data/tables/%s/sound/cible.snd", 1, nullptr},    // a WAV effect
    {"data/tables/%s/sound/special.snd", 1, nullptr},  // an Ogg effect
    {"data/sound/menu.zik", 0, nullptr},
    {"data/sound/flips.wav", 0, nullptr},
    {"data/gfx/bar.3d", 0, nullptr},
    {"data/gfx/environment.png", 0, nullptr},
    {"data/fonts/font0.png", 0, nullptr},
    {"data/fonts/fontepanneau.raw", 0, nullptr},
    {"data/logo/zav.fnt", 0, nullptr},
    {"data/compo/page.txt", 0, nullptr},
    {"data/txt/params.txt", 0, nullptr},
    {"data/txt/language0.txt", 0, nullptr},
    {"data/txt/present.txt", 0, nullptr},
    {"game/saves/settings3d.txt", 0, nullptr},
    {"game/saves/highscores.dat", 0, nullptr},
};

std::string case_name(const ::testing::TestParamInfo<DamagedFile>& info) {
  std::string name = info.param.table > 0 ? "table" + std::to_string(info.param.table) + "_" : "";
  for (const char* c = info.param.path; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachKindOfFile, GameDamagedDataTest, ::testing::ValuesIn(kDamagedFiles),
                         case_name);

}  // namespace
