// The game run in this process in a real window, frame by frame, with keys from xdotool.
#include "tests/play/play_session.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game.h"
#include "platform/audio_output.h"
#include "platform/d3d9_hooks.h"
#include "sim/sim.h"
#include "tests/support/game_run.h"
#include "tests/support/key_presses.h"

namespace fs = std::filesystem;

// libdbus, which SDL's video start-up opens, keeps one allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

double now_seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

constexpr double GAME_STEP_SECONDS = 0.017;  // the frame step's unit
// How long a screen may take to come on a loaded machine (a table loading, the sanitizer build
// beside other tests).
constexpr double STATE_TIMEOUT = 60.0;

}  // namespace

PlaySession::PlaySession(int width, int height) : server_(width, height) {
  test_link_demo_data(folder_.path());
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("VELLORAN_SHELL_OPEN", "0", 1);
}

PlaySession::~PlaySession() {
  // The folder (screenshots, settings, high scores) stays for a look when asked.
  if (std::getenv("VELLORAN_KEEP_PLAY_FOLDER")) {
    std::printf("the play folder stays: %s\n", folder_.path().c_str());
    folder_.keep();
  }
}

std::string PlaySession::unavailable() const {
  // An installed Xvfb that does not come up fails the run instead (run() says so).
  if (!server_.installed()) return "no X server: " + server_.error();
  if (!test_program_exists("xdotool")) return "xdotool is not installed (tools/setup-debian.sh)";
  return "";
}

fs::path PlaySession::high_scores_file() const {
  // The game folder is ZUZUDUZI/ beside the data folder (the demo data's repertoire.ini says so
  // by its absence), its saves in saves/.
  return folder_ / "ZUZUDUZI" / "saves" / "highscores.dat";
}

double PlaySession::seconds_run() const { return now_seconds() - started_; }

void PlaySession::run(const std::function<void()>& body) {
  if (!server_.ok()) {
    ADD_FAILURE() << "no X server: " << server_.error();
    return;
  }
  // The game as a fresh program has it, whatever an earlier session in this process left.
  game_reset_state();
  // The message overlay fades in over the top of the picture two minutes into play by the
  // calendar, which a loaded machine's run reaches before its pictures are taken: its clock stands
  // still here, so what the pictures show does not depend on how long the run took.
  game_overlay_clock = [] { return 0u; };
  plat_window_select_backend(PLAT_WINDOW_SDL);
  started_ = now_seconds();
  int escape = -1;
  test_run_game(D3D9_BACKEND_WINDOW_GL, [&] {
    // Without a window manager nothing gives the window the keyboard, and the keyboard is read
    // only while the window is in front.
    const int focus = test_spawn_program(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "Velloran", "windowfocus"});
    EXPECT_TRUE(run_until_ended(focus, 60)) << "the window could not be given the keyboard";
    // Activation clears the keys, so a key pressed before the game has taken its activation in
    // would be wiped.
    EXPECT_TRUE(frames_until([] { return plat_window_is_active(win_window); }, 60))
        << "the window never became active";
    // The keyboard is acquired at a poll after the activation, and keys before it are dropped:
    // Shift (which no screen reads) is pressed until the game's key state shows it.
    int tries = 0;
    bool reached = false;
    while (!reached && tries++ < 10) {
      run_until_ended(test_key_down("Shift_L"), 30);
      reached = frames_until([] { return game_key_state[DIK_LSHIFT] == 1; }, 3);
      run_until_ended(test_key_up("Shift_L"), 30);
      frames_until([] { return game_key_state[DIK_LSHIFT] == 0; }, 3);
    }
    EXPECT_TRUE(reached) << "no key pressed on the window reached the game";
    std::printf("the keyboard reached the game at press %d, %.1f s after start\n", tries,
                seconds_run());
    body();
    // The closing slide waits for Escape or ten seconds; a person presses Escape.
    escape = test_spawn_program({"xdotool", "sleep", "0.5", "key", "--delay", "300", "Escape",
                                 "Escape", "Escape", "Escape", "Escape"});
  });
  test_stop_program(escape);
  d3d9_hooks_reset();
}

bool PlaySession::frame() {
  if (ended_) return false;
  const double start = now_seconds();
  ended_ = !game_run_iteration();
  longest_frame_ = std::max(longest_frame_, now_seconds() - start);
  game_seconds_ += game_frame_step * GAME_STEP_SECONDS;
  // The capture backend mixes only what is pulled: about a frame's worth keeps the sound going.
  int16_t mixed[2 * 1024];
  plat_audio_capture_pull(mixed, 1024);
  ++frames_;
  const double rest = start + frame_period_ - now_seconds();
  if (rest > 0) {
    const timespec pause = {0, static_cast<long>(rest * 1e9)};
    nanosleep(&pause, nullptr);
  }
  if (after_frame_) after_frame_();
  return !ended_;
}

bool PlaySession::frames_until(const std::function<bool()>& done, double seconds) {
  const double deadline = now_seconds() + seconds;
  while (!done()) {
    if (now_seconds() > deadline || !frame()) return done();
  }
  return true;
}

void PlaySession::frames_for(double seconds) {
  const double until = now_seconds() + seconds;
  frames_until([&] { return now_seconds() >= until; }, seconds + 1);
}

bool PlaySession::game_frames_until(const std::function<bool()>& done, double game_seconds,
                                    double wall_seconds) {
  const double game_deadline = game_seconds_ + game_seconds;
  const double wall_deadline = now_seconds() + wall_seconds;
  while (!done()) {
    if (game_seconds_ > game_deadline || now_seconds() > wall_deadline || !frame()) return done();
  }
  return true;
}

void PlaySession::game_frames_for(double game_seconds, double wall_seconds) {
  const double until = game_seconds_ + game_seconds;
  game_frames_until([&] { return game_seconds_ >= until; }, game_seconds + 1, wall_seconds);
}

bool PlaySession::run_until_ended(int pid, double seconds) {
  int status = -1;
  const bool ended = frames_until([&] { return test_program_ended(pid, &status); }, seconds);
  if (!ended) test_stop_program(pid);
  return ended && status == 0;
}

bool PlaySession::press(const std::string& key, int milliseconds) {
  longest_frame_ = 0;
  press_length_ = milliseconds / 1000.0;
  const bool pressed = run_until_ended(test_press_key(key, milliseconds), 30);
  longest_press_frame_ = longest_frame_;
  // The release reaches the game at its next poll.
  for (int i = 0; i < 3; ++i) frame();
  return pressed;
}

bool PlaySession::press_until(const std::string& key, const std::function<bool()>& done,
                              double seconds) {
  for (int tries = 0; tries < 10; ++tries) {
    press(key);
    if (frames_until(done, seconds)) return true;
    if (!last_press_fell_in_one_frame()) return false;
  }
  return false;
}

bool PlaySession::hold(const std::string& key, int scan_code) {
  const double started = now_seconds();
  if (!run_until_ended(test_key_down(key), 30)) return false;
  if (!frames_until([&] { return game_key_state[scan_code] == 1; }, 30)) return false;
  key_latency_ = now_seconds() - started;
  return true;
}

bool PlaySession::release(const std::string& key, int scan_code) {
  if (!run_until_ended(test_key_up(key), 30)) return false;
  return frames_until([&] { return game_key_state[scan_code] == 0; }, 30);
}

bool PlaySession::hold_for(const std::string& key, int scan_code, double game_seconds) {
  if (!hold(key, scan_code)) return false;
  game_frames_for(game_seconds);
  return release(key, scan_code);
}

Picture PlaySession::screenshot() {
  const auto newest = [] {
    fs::path found;
    if (fs::exists(cfg_capture_path))
      for (const auto& entry : fs::directory_iterator(cfg_capture_path))
        if (entry.path().extension() == ".png" && entry.path() > found) found = entry.path();
    return found;
  };
  const fs::path before = newest();
  game_key_state[DIK_F9] = 1;
  frame();
  const fs::path after = newest();
  return after.empty() || after == before ? Picture{} : read_picture(after.string());
}

bool play_ball_waits_at_plunger() {
  return game_screen_state == SCREEN_PLAY && rules_lancer_balle == RULES_LAUNCH_AT_PLUNGER &&
         game_match_shown == 0 && game_ball_lost_flag == 0;
}

void play_start_game_on(PlaySession& session, int row) {
  const auto in_screen = [](int32_t state) { return game_screen_state == state; };
  ASSERT_TRUE(session.frames_until([&] { return in_screen(SCREEN_MAIN_MENU); }, STATE_TIMEOUT));
  ASSERT_TRUE(session.press_until("Return", [&] { return in_screen(SCREEN_NEW_GAME); }))
      << "Return on the main menu did not open the new-game screen";
  if (game_table_choice != row) {
    ASSERT_TRUE(session.press_until("Down", [] { return menu_cursor == 1; }));
    while (game_table_choice != row) {
      const int before = game_table_choice;
      ASSERT_TRUE(session.press_until("Right", [&] { return game_table_choice != before; }))
          << "Right on the table item chose no other table";
    }
    ASSERT_TRUE(session.frames_until([&] { return game_loaded_table == row + 1; }, STATE_TIMEOUT));
    ASSERT_TRUE(session.press_until("Up", [] { return menu_cursor == 0; }));
  }
  ASSERT_TRUE(session.press_until("Return", [&] { return in_screen(SCREEN_PLAY); }))
      << "Return on start began no game";
  // The serve takes a few steps of game time.
  ASSERT_TRUE(session.game_frames_until(play_ball_waits_at_plunger, 10));
}

int pixels_apart_in(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1,
                    int tolerance) {
  if (a.width != b.width || a.height != b.height || a.rgba.empty()) return -1;
  int apart = 0;
  for (int y = std::max(0, y0); y < std::min(a.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(a.width, x1); ++x) {
      const size_t p = (static_cast<size_t>(y) * a.width + x) * 4;
      int largest = 0;
      for (size_t k = 0; k < 3; ++k)
        largest = std::max(largest, std::abs(int(a.rgba[p + k]) - int(b.rgba[p + k])));
      apart += largest > tolerance;
    }
  return apart;
}

bool display_top_row_reads(const std::string& text) {
  // The text drawn alone where the play frame writes it, into the display's own buffer, which is
  // put back afterwards.
  std::vector<uint8_t> shown(dmd_buffer, dmd_buffer + DMD_BUFFER_BYTES);
  std::memset(dmd_buffer, 0, DMD_BUFFER_BYTES);
  const int start = 245 - dmd_measure_text(text.c_str());
  dmd_draw_text(text.c_str(), start, 1);
  std::vector<uint8_t> expected(dmd_buffer, dmd_buffer + DMD_BUFFER_BYTES);
  std::memcpy(dmd_buffer, shown.data(), DMD_BUFFER_BYTES);
  const auto lit = [](const std::vector<uint8_t>& dots, int x, int y) {
    const size_t p = (static_cast<size_t>(y) * DMD_WIDTH + x) * DMD_DOT_BYTES;
    return dots[p] != 0 || dots[p + 1] != 0 || dots[p + 2] != 0;
  };
  int drawn = 0;
  for (int y = 0; y <= 1 + DMD_FONT_HEIGHT && y < DMD_HEIGHT; ++y)
    for (int x = std::max(0, start - 12); x < DMD_WIDTH; ++x) {
      if (lit(expected, x, y) != lit(shown, x, y)) return false;
      drawn += lit(expected, x, y);
    }
  return drawn > 0;
}
