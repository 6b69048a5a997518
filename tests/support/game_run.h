// The game program run in this process on the demo data. test_run_game is the run itself, for a
// real window as for none; GameRunTest runs it without a window: the scripted input backend, the
// capture sound backend, a chosen Direct3D backend and a scripted clock that the test moves on,
// from a fresh folder that sees the demo data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "game/game.h"
#include "platform/audio_output.h"
#include "platform/d3d9_hooks.h"
#include "platform/input_script.h"
#include "tests/support/temp_folder.h"

// Runs the game through win_main on `device`, the window backend the caller chose and the capture
// sound output, with `body` in game_main's place between start-up (first table loaded) and
// shutdown.
void test_run_game(D3D9BackendKind device, const std::function<void()>& body);

// The build's demo data folder seen as data/ inside `folder`.
void test_link_demo_data(const std::filesystem::path& folder);
// The demo data's folders copied as data/ inside `folder` and its files linked: a file can then be
// damaged (replaced) without touching the demo data.
void test_mirror_demo_data(const std::filesystem::path& folder);
// The folder under data/tables of the demo table numbered `number` (its index.txt's NUMBER).
std::string test_demo_table_folder(int number);

class GameRunTest : public ::testing::Test {
 protected:
  static constexpr int64_t FRAME_MICROSECONDS = 17000;

  void SetUp() override;
  void TearDown() override;

  // Runs the game on `device` with a desktop of width x height; `frames` runs after start-up, once
  // the scripted window has been told it is active.
  void run(D3D9BackendKind device, int width, int height, const std::function<void()>& frames);

  // One main-loop iteration 17 ms after the previous one; the sound output moves on by as much.
  static bool iteration();
  // The clock moves on by one frame (for calling a frame driver directly).
  static void tick() { clock += FRAME_MICROSECONDS; }
  // Up to `count` iterations, fewer when the game ends its loop; false once it has.
  static bool frames(int count);
  // A key goes down (or up) and frames run on until the game has its message and its keyboard
  // poll; a tap is both.
  static void press(int code);
  static void release(int code);
  static void tap(int code) {
    press(code);
    release(code);
  }
  // The program's state put back to a fresh start's, for a test that runs the game more than
  // once and wants each run to depend on nothing an earlier one left: the smoothed frame step and
  // the frame's tick remainder, the camera, the rules' and the table's records.
  static void start_afresh();
  // Table `number` loaded in place of the first and a game started on it, its rules given the
  // ticks a second that the main menu's attract frame gives them before any game.
  static void start_game_on_table(int number);

  inline static int64_t clock = 0;  // microseconds
  TempFolder work{"run", TempFolder::WORKING};
  const std::filesystem::path folder = work.path();  // the working folder while the test runs

 private:
  static void prepare_fresh_program();
  static void forget_program();
  static BOOL scripted_counter(LARGE_INTEGER* count);
  static BOOL scripted_frequency(LARGE_INTEGER* frequency);
};
