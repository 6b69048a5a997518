// A private X server for tests that need a real display: starts Xvfb on a free display number,
// points DISPLAY at it, and stops it when the object goes away.
#pragma once

#include <sys/types.h>

#include <string>

class TestXServer {
 public:
  // Starts Xvfb with one screen of the given size; ok() tells whether it came up.
  TestXServer(int width, int height);
  ~TestXServer();
  TestXServer(const TestXServer&) = delete;
  TestXServer& operator=(const TestXServer&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& error() const { return error_; }      // why it did not start

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// Runs a program (looked up in PATH) with its arguments, no shell; returns its exit status, or
// -1 when it could not be started or did not end within the time limit.
int test_run_program(const char* const* argv, int timeout_ms);

// Whether a program can be found in PATH.
bool test_program_exists(const char* name);
