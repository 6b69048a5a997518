// The game in a real window on a private X server, run in this process so that a test reads the
// game's own state between frames: the SDL2 window with its OpenGL device, the real clock, the
// sound into the capture backend, and keys pressed by xdotool as a person presses them while the
// frames go on. The body runs between start-up (first table loaded, main menu) and shutdown;
// everything it waits for is a state of the game. What takes game time (a pull of the plunger, a
// ball's run, the match draw) is waited for in game time, which a loaded machine runs slower than
// the real clock; what takes the machine's time (a key press through xdotool, a table loading) in
// real time; each wait with a time-out far beyond a loaded machine's pace.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/reference_picture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"

class PlaySession {
 public:
  // A private X server of the given size and a working folder of its own that sees the demo data.
  PlaySession(int width, int height);
  ~PlaySession();
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  // Why the session cannot run here (Xvfb or xdotool not installed), or empty.
  std::string unavailable() const;
  // The game folder's high-score file, to write before run() and read after it.
  std::filesystem::path high_scores_file() const;

  // Starts the game in its window, gives the window the keyboard, runs `body`, shuts down. The
  // message overlay of play never shows.
  void run(const std::function<void()>& body);

  // One main-loop iteration; false once the game has ended its loop.
  bool frame();
  // Frames until `done` holds (true) or `seconds` have passed (false).
  bool frames_until(const std::function<bool()>& done, double seconds);
  // Frames for a while of the real clock.
  void frames_for(double seconds);
  // Game time run so far, in seconds: the frames' smoothed steps of 17 ms added up, by which the
  // ball, the rules and the plunger's charge move on. A frame hands the game three steps at most,
  // so on a machine whose frames take longer the game runs slower than the real clock.
  double game_seconds() const { return game_seconds_; }
  // Frames until `done` holds (true), or until `game_seconds` of game time have run (false); a
  // game that hardly moves on ends the wait after `wall_seconds` of the real clock (false).
  bool game_frames_until(const std::function<bool()>& done, double game_seconds,
                         double wall_seconds = WALL_LIMIT);
  // Frames for `game_seconds` of game time (or `wall_seconds` of the real clock, if sooner).
  void game_frames_for(double game_seconds, double wall_seconds = WALL_LIMIT);
  // The real clock's bound on a wait in game time.
  static constexpr double WALL_LIMIT = 300.0;
  // Each frame from now on lasts at least `seconds` (0: as fast as the machine draws), the rest
  // slept after the iteration: a slowed game loop, as a slow renderer gives.
  void set_frame_period(double seconds) { frame_period_ = seconds; }
  // Called after every frame from now on (empty: none), to watch the game's state frame by frame
  // while a press or a wait runs the frames.
  void watch_frames(std::function<void()> after_frame) { after_frame_ = std::move(after_frame); }

  // A key held for `milliseconds` and let go, frames running meanwhile and a few after, so the
  // game has polled the release. False when xdotool failed or hung.
  bool press(const std::string& key, int milliseconds = 150);
  // Whether some frame while the last press was held took longer than the hold: the game reads
  // the keyboard once a frame, and a press and release inside one frame is no press at all (a
  // table loading behind the menus stalls a frame for seconds).
  bool last_press_fell_in_one_frame() const { return longest_press_frame_ >= press_length_; }
  // A key pressed until `done` holds, again only when a press fell inside one frame; false when
  // a press that the game could see did not bring it about within `seconds`.
  bool press_until(const std::string& key, const std::function<bool()>& done,
                   double seconds = 10.0);
  // A key pressed (or let go), frames running until the game's key state shows it.
  bool hold(const std::string& key, int scan_code);
  bool release(const std::string& key, int scan_code);
  // A key held for `game_seconds` of game time from the frame whose key state shows it, then let
  // go until the key state shows that: a hold that does as much in the game on a slow machine as
  // on a fast one. False when xdotool failed or the game did not see the key.
  bool hold_for(const std::string& key, int scan_code, double game_seconds);
  // Seconds from starting xdotool to the frame whose key state showed the last hold: what a
  // press costs on this machine, from a few milliseconds to a good part of a second when loaded.
  double key_latency() const { return key_latency_; }

  // The game's own screenshot of the next frame, read back.
  Picture screenshot();

  int frames_run() const { return frames_; }
  double seconds_run() const;

 private:
  bool run_until_ended(int pid, double seconds);

  TestXServer server_;
  TempFolder folder_{"play", TempFolder::WORKING};
  int frames_ = 0;
  double longest_frame_ = 0, longest_press_frame_ = 0, press_length_ = 0;
  double key_latency_ = 0;
  double frame_period_ = 0;
  double game_seconds_ = 0;
  std::function<void()> after_frame_;
  bool ended_ = false;
  double started_ = 0;
};

// The ball waits at the plunger for its serve: a game in play, the ball served, and no lost ball
// being ended. The match draw after a player's last ball keeps the ball lost while it puts it back
// at the serve point every frame, where for a frame it can look served, and a pull then would
// launch it into a ball save.
bool play_ball_waits_at_plunger();
// From the main menu into a game on catalogue row `row`: the new-game screen, the table item moved
// right until the row is chosen and loaded, then start, until the first ball waits at the plunger.
void play_start_game_on(PlaySession& session, int row);

// Pixels of the rectangle (x0, y0)-(x1, y1) whose largest channel differs by more than `tolerance`
// between two pictures of one size.
int pixels_apart_in(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1,
                    int tolerance = 32);

// Whether the score display's top row shows `text` at its right end, where the play frame writes
// the ball number: every dot of the text as the panel font draws it is lit, and no dot around it.
bool display_top_row_reads(const std::string& text);
