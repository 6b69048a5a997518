// The ways the desktop ends the game: a quit signal (SIGTERM at a logout or from kill, SIGINT from
// Ctrl-C, SIGHUP when the terminal closes) and the window's close button. Each is a quit through
// the real main loop: the loop ends, the shutdown runs in its order without the closing slide,
// and the program's status is 0; a second signal during the shutdown ends the program at once.
// The signals go to a child process that runs the game on the demo data without a window (the
// scripted input backend, the device that draws nothing), as a person's shell would send them.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/config/cfg_folders.h"
#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game/loop/game_main.h"
#include "game/screens/game_screens.h"
#include "game/screens/hiscore_store.h"
#include "game/shell/win_main.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"
#include "tools/demo_data/table_model.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The shutdown as the game names its steps, without the closing slide.
const std::vector<std::string> kShutdownSteps = {
    "write high scores", "cfg_write_settings", "table_unload",   "table_release_all",
    "mus_stop",          "snd_shutdown",       "free programs",  "table_free_part_meshes",
    "free maps",         "free slides",        "lib3d_shutdown", "closing page"};

// What the child has told the parent, one line a message: "ready <save folder>" once it waits
// for the signal, then "step <name>" for every step of the shutdown.
int child_channel = -1;
bool hold_in_shutdown = false;  // the child stops at the shutdown's first step for a while

void child_say(const std::string& line) {
  const std::string text = line + "\n";
  if (write(child_channel, text.data(), text.size()) < 0) _exit(97);
}

void child_trace(const char* step) {
  child_say(std::string("step ") + step);
  if (hold_in_shutdown && std::strcmp(step, "write high scores") == 0)
    for (int i = 0; i < 300; ++i) usleep(100 * 1000);
}

enum class Where { MENUS, PLAY };

struct Child {
  pid_t pid = -1;
  int from_child = -1;
  std::vector<std::string> lines;  // what the child said so far
  std::string partial;

  // One more piece of what the child says; false when it said nothing within `milliseconds` or
  // has closed its end.
  bool hear(int milliseconds) {
    pollfd wanted = {from_child, POLLIN, 0};
    if (poll(&wanted, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(from_child, buffer, sizeof buffer);
    if (got <= 0) return false;
    partial.append(buffer, size_t(got));
    for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
      lines.push_back(partial.substr(0, end));
    return true;
  }
  // Listens until a line starts with `prefix` and gives back its rest; false when none came
  // within `seconds`.
  bool wait_for(const std::string& prefix, double seconds, std::string* rest = nullptr) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (size_t seen = 0;;) {
      for (; seen < lines.size(); ++seen) {
        if (lines[seen].rfind(prefix, 0) != 0) continue;
        if (rest) *rest = lines[seen].substr(prefix.size());
        return true;
      }
      if (Clock::now() > end) return false;
      hear(100);
    }
  }
  // The child's wait status once it has ended, or -1 when it still ran after `seconds` (it is
  // then killed).
  int status(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int result = 0;
    while (waitpid(pid, &result, WNOHANG) == 0) {
      hear(20);
      if (Clock::now() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &result, 0);
        result = -1;
        break;
      }
    }
    while (hear(0)) {
    }
    close(from_child);
    return result;
  }
  // The steps the child went through after it said it was ready.
  std::vector<std::string> steps() const {
    std::vector<std::string> found;
    bool ready = false;
    for (const std::string& line : lines) {
      if (ready && line.rfind("step ", 0) == 0) found.push_back(line.substr(5));
      ready = ready || line.rfind("ready", 0) == 0;
    }
    return found;
  }
  std::string said() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
};

class GameQuitTest : public GameRunTest {
 protected:
  // Forks a child that plays the game up to `where`, says "ready" and runs the main loop until it
  // ends; the child's status is the program's (99 when one of its own checks failed).
  Child start_child(Where where, int ignored_signal = 0) {
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
      if (ignored_signal) signal(ignored_signal, SIG_IGN);  // as nohup starts a program
      close(channel[0]);
      child_channel = channel[1];
      game_trace = child_trace;
      run(D3D9_BACKEND_NULL, 320, 256, [&] { play_until_signalled(where); });
      _exit(::testing::Test::HasFailure() ? 99 : game_exit_status);
    }
    close(channel[1]);
    child.from_child = channel[0];
    return child;
  }

  // A listed score, the name ZED entered on the name entry, then the main menu (and for PLAY, a
  // new game served); then the main loop runs until something ends it.
  static void play_until_signalled(Where where) {
    frames(4);
    const int32_t table = table_numbers[game_loaded_table - 1];
    for (HighScoreEntry& entry : hiscore_store[table]) entry.score = 0;
    cfg_autocommit_score = 0;
    rules_player_count = 1;
    rules_players[0].score = 4500;
    game_screen_state = SCREEN_GAME_OVER;
    menu_game_over_phase = 0;
    frames(2);
    ASSERT_EQ(game_screen_state, SCREEN_NAME_ENTRY);
    for (int key : {44, 18, 32, DIK_RETURN}) tap(key);  // Z, E, D
    ASSERT_EQ(game_screen_state, SCREEN_GAME_OVER);
    tap(DIK_RIGHT);
    tap(DIK_RETURN);  // no second game
    ASSERT_EQ(game_screen_state, SCREEN_MAIN_MENU);
    if (where == Where::PLAY) {
      tap(DIK_RETURN);
      ASSERT_EQ(game_screen_state, SCREEN_NEW_GAME);
      tap(DIK_RETURN);
      ASSERT_EQ(game_screen_state, SCREEN_PLAY);
      frames(60);
    }
    // The name entry saved the list at once: only the shutdown can bring the file back. The
    // volume is set where only the shutdown writes it.
    std::remove((std::string(cfg_save_path) + "highscores.dat").c_str());
    cfg_volume = 7;
    child_say("ready " + std::to_string(table) + " " + cfg_save_path);
    const auto end = Clock::now() + std::chrono::seconds(120);
    while (iteration()) {
      if (Clock::now() > end) _exit(98);  // the loop never ended
    }
  }

  static std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(GameQuitTest, EachQuitSignalEndsTheGameInTheMenusAndInPlayWithTheFullShutdown) {
  const struct {
    int signal;
    Where where;
  } cases[] = {
      {SIGTERM, Where::MENUS}, {SIGINT, Where::MENUS}, {SIGHUP, Where::MENUS},
      {SIGTERM, Where::PLAY},  {SIGINT, Where::PLAY},  {SIGHUP, Where::PLAY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.where == Where::PLAY ? " in play" : ""));
    Child child = start_child(c.where);
    std::string ready;
    ASSERT_TRUE(child.wait_for("ready ", 180, &ready)) << child.said();
    const int table = std::stoi(ready);
    const std::string save_folder = ready.substr(ready.find(' ') + 1);
    const auto sent = Clock::now();
    kill(child.pid, c.signal);
    const int status = child.status(120);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << child.said();
    EXPECT_EQ(WEXITSTATUS(status), 0) << child.said();
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(8)) << "no closing slide's hold";
    EXPECT_EQ(child.steps(), kShutdownSteps);
    hiscore_set_defaults();
    ASSERT_EQ(hiscore_load_file((save_folder + "highscores.dat").c_str()), HISCORE_FILE_READ);
    EXPECT_STREQ(hiscore_store[table][0].name, "ZED");
    EXPECT_NE(file_text(save_folder + "settings3d.txt").find("VOLUME 7\n"), std::string::npos);
  }
}

TEST_F(GameQuitTest, ASecondSignalDuringTheShutdownEndsTheProgramAtOnce) {
  hold_in_shutdown = true;
  Child child = start_child(Where::MENUS);
  hold_in_shutdown = false;
  ASSERT_TRUE(child.wait_for("ready ", 180)) << child.said();
  kill(child.pid, SIGTERM);
  ASSERT_TRUE(child.wait_for("step write high scores", 120)) << child.said();
  const auto sent = Clock::now();
  kill(child.pid, SIGINT);
  const int status = child.status(60);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << child.said();
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_LT(Clock::now() - sent, std::chrono::seconds(10)) << "before the held step was over";
}

TEST_F(GameQuitTest, UnderNohupTheTerminalClosingLeavesTheGameRunning) {
  Child child = start_child(Where::PLAY, SIGHUP);
  ASSERT_TRUE(child.wait_for("ready ", 180)) << child.said();
  kill(child.pid, SIGHUP);
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < end) child.hear(100);
  EXPECT_TRUE(child.steps().empty()) << child.said();
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "the game ended, status " << status;
  kill(child.pid, SIGTERM);
  status = child.status(120);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << child.said();
  EXPECT_EQ(WEXITSTATUS(status), 0) << child.said();
  EXPECT_EQ(child.steps(), kShutdownSteps);
}

// The demo data with the scripted table's rules looping without end in every tick.
void write_endless_rules_data(const fs::path& folder) {
  const fs::path demo = fs::path(VELLORAN_BUILD_DIR) / "data";
  // Each folder on the way to the rules file is made for real, everything beside it linked.
  const auto mirror = [](const fs::path& from, const fs::path& to, const fs::path& keep) {
    fs::create_directory(to);
    for (const auto& entry : fs::directory_iterator(from))
      if (entry.path().filename() != keep)
        fs::create_symlink(entry.path(), to / entry.path().filename());
  };
  fs::path scripted;
  for (const auto& entry : fs::directory_iterator(demo / "tables"))
    if (fs::exists(entry.path() / "script" / "code.txt")) scripted = entry.path().filename();
  ASSERT_FALSE(scripted.empty());
  mirror(demo, folder / "data", "tables");
  mirror(demo / "tables", folder / "data" / "tables", scripted);
  mirror(demo / "tables" / scripted, folder / "data" / "tables" / scripted, "script");
  mirror(demo / "tables" / scripted / "script", folder / "data" / "tables" / scripted / "script",
         "code.txt");
  std::ifstream in(demo / "tables" / scripted / "script" / "code.txt", std::ios::binary);
  std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string loop = "void LOOP()\r\n{\r\n";
  const size_t at = rules.find(loop);
  ASSERT_NE(at, std::string::npos);
  rules.insert(at + loop.size(), "while (1) { }\r\n");
  std::ofstream(folder / "data" / "tables" / scripted / "script" / "code.txt", std::ios::binary)
      << rules;
}

TEST_F(GameQuitTest, ASignalEndsAGameWhoseRulesLoopWithoutEnd) {
  fs::remove(folder / "data");
  write_endless_rules_data(folder);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    close(channel[0]);
    child_channel = channel[1];
    run(D3D9_BACKEND_NULL, 320, 256, [] {
      frames(4);
      ASSERT_EQ(table_count, DEMO_TABLE_COUNT);
      ASSERT_GE(table_numbers[3], TABLE_FIRST_SCRIPTED);
      // The new-game screen loads the scripted table, whose rules run under the menu's camera.
      game_table_choice = 3;
      game_screen_state = SCREEN_NEW_GAME;
      child_say("ready");
      while (iteration()) {
      }
    });
    _exit(::testing::Test::HasFailure() ? 99 : game_exit_status);
  }
  close(channel[1]);
  child.from_child = channel[0];
  ASSERT_TRUE(child.wait_for("ready", 180)) << child.said();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the rules are looping by now
  kill(child.pid, SIGTERM);
  const int status = child.status(120);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << child.said();
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The shutdown's steps in this process, and whether the window was still there when the device
// was released.
std::vector<std::string> steps_seen;
bool window_at_device_release = false;
void note_step(const char* step) {
  steps_seen.push_back(step);
  RECT client;
  if (std::strcmp(step, "lib3d_shutdown") == 0)
    window_at_device_release = GetClientRect(win_window, &client) == TRUE;
}

TEST_F(GameQuitTest, TheCloseButtonIsAQuitAtTheNextIterationAndTheWindowStaysToTheEnd) {
  int iterations = 0;
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    frames(4);
    tap(DIK_RETURN);
    tap(DIK_RETURN);
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    frames(30);
    game_trace = note_step;
    plat_script_close();
    while (iteration() && iterations < 100) ++iterations;
  });
  EXPECT_EQ(iterations, 1) << "the close is taken, and the quit it makes ends the next iteration";
  EXPECT_EQ(steps_seen, kShutdownSteps);
  EXPECT_TRUE(window_at_device_release);
  EXPECT_EQ(game_exit_status, 0);
}

}  // namespace
