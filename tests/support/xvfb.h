// A private X server for tests that need a real display: starts Xvfb on a free display number,
// points DISPLAY at it, and stops it when the object goes away.
#pragma once

#include <sys/types.h>

#include <string>

class TestXServer {
 public:
  // Starts Xvfb with one screen of the given size, trying again with longer waits when it stays
  // silent; ok() tells whether it came up.
  TestXServer(int width, int height);
  ~TestXServer();
  TestXServer(const TestXServer&) = delete;
  TestXServer& operator=(const TestXServer&) = delete;

  bool ok() const { return pid_ > 0; }
  // Whether Xvfb is installed at all: a test may skip without it, but an installed server that
  // does not come up is a failure, not a reason to pass unseen.
  bool installed() const { return installed_; }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& error() const { return error_; }      // why it did not start

 private:
  bool start(int width, int height, int wait_ms);

  bool installed_ = false;
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// In a test: skips it on a machine without Xvfb, fails it when the installed Xvfb did not come up.
#define TEST_NEED_X_SERVER(server)                                                  \
  do {                                                                              \
    if (!(server).installed()) GTEST_SKIP() << "no X server: " << (server).error(); \
    ASSERT_TRUE((server).ok()) << "no X server: " << (server).error();              \
  } while (0)

// Runs a program (looked up in PATH) with its arguments, no shell; returns its exit status, or
// -1 when it could not be started or did not end within the time limit.
int test_run_program(const char* const* argv, int timeout_ms);

// Whether a program can be found in PATH.
bool test_program_exists(const char* name);
