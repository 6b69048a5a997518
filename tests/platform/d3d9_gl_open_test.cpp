// An OpenGL device whose opening fails after its context is made gives the context and the
// backend's record back. The sanitizer's leak checker judges it, in a fresh run of this test whose
// allocator refuses anything over 2 MiB: the device's 4 MiB stream buffer among it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/address_sanitizer.h"
#include "tests/support/scoped_variable.h"

#ifdef VELLORAN_ASAN
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef VELLORAN_ASAN
namespace {

constexpr const char* CHILD_VARIABLE = "VELLORAN_GL_OPEN_CHILD";

// Two opens, so that the second one's context is the current one and a record the first left
// behind is reachable from nothing: the leak checker then names it.
void open_two_devices_that_fail() {
  d3d9_hook_select_backend(D3D9_BACKEND_HEADLESS_GL);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    D3DPRESENT_PARAMETERS p = {};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                &device),
              D3DERR_NOTAVAILABLE)
        << "the open was meant to fail at the stream buffer";
    if (device) device->Release();
  }
  d3d->Release();
  d3d9_hooks_reset();
  EXPECT_EQ(d3d9_live_object_count(), 0);
}

}  // namespace
#endif

TEST(D3D9GLOpenTest, AnOpenThatFailsAfterItsContextLeavesNothingBehind) {
#ifndef VELLORAN_ASAN
  GTEST_SKIP() << "the sanitizer build's leak checker judges this";
#else
  if (std::getenv(CHILD_VARIABLE)) {
    open_two_devices_that_fail();
    return;
  }
  char program[4096];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  ASSERT_GT(length, 0);
  program[length] = '\0';
  ScopedVariable child(CHILD_VARIABLE, "1");
  ScopedVariable options("ASAN_OPTIONS",
                         "detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=2");
  const std::string command =
      std::string("'") + program + "' --gtest_filter=D3D9GLOpenTest.AnOpenThatFails* 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char text[4096];
  for (size_t read; (read = fread(text, 1, sizeof text, pipe)) > 0;) output.append(text, read);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
#endif
}
