// The diagnostics sink's capture: each line kept once with one line end, long lines kept whole,
// and the lines of other threads captured too.
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/diagnostics_capture.h"

TEST(Diagnostics, CaptureKeepsEachLineWithOneLineEnd) {
  plat_diagnostics_capture_start();
  plat_print("first");
  plat_print("second\n");
  plat_printf("%s: %d", "third", 3);
  plat_print("");
  EXPECT_EQ(plat_diagnostics_capture_take(), "first\nsecond\nthird: 3\n\n");
  // The capture ended: nothing is kept for the next one.
  plat_print("to stderr");
  plat_diagnostics_capture_start();
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
}

TEST(Diagnostics, LongLineIsKeptWhole) {
  const std::string text(3000, 'x');
  plat_diagnostics_capture_start();
  plat_printf("shader: %s", text.c_str());
  EXPECT_EQ(plat_diagnostics_capture_take(), "shader: " + text + "\n");
}

TEST(Diagnostics, LinesOfOtherThreadsAreCaptured) {
  plat_diagnostics_capture_start();
  std::thread worker([] {
    for (int i = 0; i < 100; ++i) plat_printf("worker %d", i);
  });
  for (int i = 0; i < 100; ++i) plat_print("main");
  worker.join();
  const std::string captured = plat_diagnostics_capture_take();
  EXPECT_NE(captured.find("worker 99\n"), std::string::npos);
  size_t lines = 0;
  for (char c : captured) lines += c == '\n';
  EXPECT_EQ(lines, 200u);
}
