// Starts and stops a private Xvfb for display tests.
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

int64_t test_now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for a child to end within the limit; kills it when it does not.
int test_wait_child(pid_t pid, int timeout_ms) {
  int64_t deadline = test_now_ms() + timeout_ms;
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (test_now_ms() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    timespec pause = {0, 2 * 1000000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

bool test_program_exists(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

int test_run_program(const char* const* argv, int timeout_ms) {
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    return -1;
  }
  return test_wait_child(pid, timeout_ms);
}

TestXServer::TestXServer(int width, int height) {
  if (!test_program_exists("Xvfb")) {
    error_ = "Xvfb is not installed (tools/setup-debian.sh installs it)";
    return;
  }
  installed_ = true;
  // A machine loaded with parallel builds and tests can take long to bring up a server: each try
  // waits longer, and a server that stays silent is killed before the next one starts.
  const int waits_ms[] = {10000, 20000, 40000};
  for (int wait_ms : waits_ms) {
    if (start(width, height, wait_ms)) return;
  }
}

bool TestXServer::start(int width, int height, int wait_ms) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    error_ = "pipe failed";
    return false;
  }
  // Xvfb picks a free display itself and writes its number to the descriptor given.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const char* argv[] = {"Xvfb",         "-displayfd", "3",   "-screen",  "0",
                        screen.c_str(), "-nolisten",  "tcp", "-noreset", nullptr};
  pid_t pid = -1;
  int spawned =
      posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    error_ = "Xvfb could not be started";
    return false;
  }
  std::string number;
  int64_t deadline = test_now_ms() + wait_ms;
  while (number.find('\n') == std::string::npos && test_now_ms() < deadline) {
    pollfd wait_for = {pipe_fds[0], POLLIN, 0};
    if (poll(&wait_for, 1, 100) <= 0) continue;
    char buffer[32];
    ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  if (number.find('\n') == std::string::npos) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    error_ = "Xvfb did not report a display within " + std::to_string(wait_ms / 1000) + " s";
    return false;
  }
  number.erase(number.find('\n'));
  pid_ = pid;
  display_ = ":" + number;
  error_.clear();
  setenv("DISPLAY", display_.c_str(), 1);
  return true;
}

TestXServer::~TestXServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  test_wait_child(pid_, 3000);  // kills it when it does not end
}
