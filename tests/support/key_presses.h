// Keys pressed on the private X server as a person presses them, by xdotool run beside the test:
// the test goes on running frames of the game while a key is held, and asks whether the press is
// over.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts a program (looked up in PATH) with its arguments and no shell, its output dropped;
// returns its process id, or -1 when it could not be started.
pid_t test_spawn_program(const std::vector<std::string>& argv);
// Whether a program started by test_spawn_program has ended (its exit status in *status, -1 when
// killed); a pid of -1 has ended at once with -1.
bool test_program_ended(pid_t pid, int* status);
// Ends a program that is still running and waits for it.
void test_stop_program(pid_t pid);

// xdotool holding `key` (an X key name: "s", "Down", "Return") for `milliseconds`, then letting
// it go; returns the process doing it.
pid_t test_press_key(const std::string& key, int milliseconds);
// xdotool pressing or releasing a key and returning at once.
pid_t test_key_down(const std::string& key);
pid_t test_key_up(const std::string& key);
