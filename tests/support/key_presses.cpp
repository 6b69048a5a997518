// Key presses on the X server through xdotool, run without waiting for it.
#include "tests/support/key_presses.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

// Each key function builds an xdotool command line for test_spawn_program, and the pid it returns
// is polled with test_program_ended or killed with test_stop_program.
extern char** environ;

pid_t test_spawn_program(const std::vector<std::string>& argv) {
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  // posix_spawnp finds the end of the arguments by this null pointer.
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

bool test_program_ended(pid_t pid, int* status) {
  *status = -1;
  if (pid <= 0) return true;
  int raw = 0;
  // WNOHANG gives 0 while the child runs; once it has ended this call reaps it, so asking again
  // about the same pid yields true with -1.
  const pid_t done = waitpid(pid, &raw, WNOHANG);
  if (done == 0) return false;
  if (done == pid && WIFEXITED(raw)) *status = WEXITSTATUS(raw);
  return true;
}

void test_stop_program(pid_t pid) {
  int status = 0;
  if (pid <= 0 || test_program_ended(pid, &status)) return;
  kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so this blocking wait is short and leaves no zombie.
  waitpid(pid, &status, 0);
}

pid_t test_press_key(const std::string& key, int milliseconds) {
  char seconds[32];
  // 250 milliseconds become "0.250", as xdotool's sleep takes seconds.
  std::snprintf(seconds, sizeof seconds, "%.3f", milliseconds / 1000.0);
  return test_spawn_program({"xdotool", "keydown", key, "sleep", seconds, "keyup", key});
}

pid_t test_key_down(const std::string& key) {
  return test_spawn_program({"xdotool", "keydown", key});
}
pid_t test_key_up(const std::string& key) { return test_spawn_program({"xdotool", "keyup", key}); }
