// Timing, threads with suspend and resume, machine identity, the adapter-name lookup and
// ShellExecuteA.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Exercises the Win32 calls that the platform layer supplies: the performance counter and Sleep,
// threads, volume and computer names, the adapter lookup and ShellExecuteA. Results that come from
// another thread or process are polled with wait_until, whose limit is measured on this same
// counter, so a condition that stays false fails the test instead of hanging it. Threads report
// through atomics. The machine-id path, the adapter name, the environment and the current
// directory belong to the whole process, so the tests that set them also put them back.
int64_t now_ms() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  // The counter runs in nanoseconds, so 2500000 counts become 2 ms; the fraction is dropped.
  return count.QuadPart / 1000000;
}

// Waits (bounded) until the condition holds.
template <typename Condition>
bool wait_until(Condition condition, int limit_ms = 3000) {
  int64_t deadline = now_ms() + limit_ms;
  // The condition is tested before the clock, so one that already holds succeeds whatever the
  // limit.
  while (!condition()) {
    if (now_ms() > deadline) return false;
    Sleep(1);
  }
  return true;
}

TEST(TimingTest, PerformanceCounterIsMonotonicNanosecondsAndSleepWaits) {
  LARGE_INTEGER frequency, before, after;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000000);
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  LONGLONG previous = before.QuadPart;
  for (int i = 0; i < 10000; i++) {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    // Equal readings are accepted: the counter may stand still between two calls but must not go
    // back.
    ASSERT_GE(count.QuadPart, previous);
    previous = count.QuadPart;
  }
  Sleep(20);
  QueryPerformanceCounter(&after);
  double elapsed_ms =
      double(after.QuadPart - before.QuadPart) * 1000.0 / double(frequency.QuadPart);
  // The lower bound is strict because Sleep must not return early; the upper one leaves room for a
  // busy machine.
  EXPECT_GE(elapsed_ms, 20.0);
  EXPECT_LT(elapsed_ms, 1000.0);
}

// Shared between the test and its thread, hence the atomics. It lives on the test's stack, so the
// thread has to be finished with it before the test returns.
struct Worker {
  std::atomic<int> rounds{0};
  std::atomic<bool> stop{false};
};

// Each round is counted before its Sleep, and Sleep is where a suspension takes hold, so a held
// thread shows as a count that stops rising.
DWORD sleeping_loop(LPVOID parameter) {
  Worker* worker = static_cast<Worker*>(parameter);
  while (!worker->stop.load()) {
    worker->rounds.fetch_add(1);
    Sleep(1);
  }
  return 0;
}

// The thread made no progress over a while: it is held at its safe point.
bool stays_still(const Worker& worker) {
  Sleep(30);  // let it reach its next Sleep
  int held = worker.rounds.load();
  // A running thread would add many rounds in 60 ms, so an unchanged count means that it is held.
  Sleep(60);
  return worker.rounds.load() == held;
}

TEST(ThreadTest, SuspendedThreadStopsAtItsNextSleepUntilResumed) {
  Worker worker;
  HANDLE thread = CreateThread(nullptr, 0, sleeping_loop, &worker, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
  ASSERT_TRUE(wait_until([&] { return worker.rounds.load() > 5; }));

  // Both calls return the suspend count as it was before them: suspending gives 0 then 1, resuming
  // gives 2 then 1, and only the resume that returns 1 lets the thread run.
  EXPECT_EQ(SuspendThread(thread), 0u);
  EXPECT_TRUE(stays_still(worker));
  EXPECT_EQ(SuspendThread(thread), 1u);  // counts nest
  EXPECT_EQ(ResumeThread(thread), 2u);
  EXPECT_TRUE(stays_still(worker));
  EXPECT_EQ(ResumeThread(thread), 1u);
  // The thread may already be running when this is read, so progress is measured from this value
  // and not from the held one.
  int resumed_at = worker.rounds.load();
  EXPECT_TRUE(wait_until([&] { return worker.rounds.load() > resumed_at + 5; }));
  EXPECT_EQ(ResumeThread(thread), 0u);  // not suspended: nothing changes

  worker.stop = true;
  EXPECT_TRUE(wait_until([&] { return plat_thread_finished(thread); }));
  EXPECT_EQ(SuspendThread(nullptr), static_cast<DWORD>(-1));
}

// The thread is created with a null parameter, so it reports through this global, which the test
// resets first.
std::atomic<int> exit_steps{0};
DWORD exits_early(LPVOID) {
  exit_steps = 1;
  // ExitThread does not return, which is why the function has no return statement.
  ExitThread(7);
}

TEST(ThreadTest, CreatedSuspendedWaitsAndExitThreadEndsIt) {
  exit_steps = 0;
  HANDLE thread = CreateThread(nullptr, 0, exits_early, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  // Gives a thread that wrongly started at once the time to show itself by setting exit_steps.
  Sleep(30);
  EXPECT_EQ(exit_steps.load(), 0);
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_TRUE(wait_until([&] { return plat_thread_finished(thread); }));
  EXPECT_EQ(exit_steps.load(), 1);
}

TEST(SystemTest, MachineIdentityComesFromTheMachineIdAndHostName) {
  const TempFolder folder("machine");
  const fs::path fixture = folder / "machine-id";
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read. The first eight hex digits, 0123abcd, become the serial 0x0123ABCD.
  std::ofstream(fixture) << "0123abcdef4567890123abcdef456789\n";
  plat_set_machine_id_path(fixture.c_str());
  DWORD serial = 0, length = 0, flags = 0;
  char volume[16], file_system[16];
  ASSERT_TRUE(GetVolumeInformationA(nullptr, volume, sizeof volume, &serial, &length, &flags,
                                    file_system, sizeof file_system));
  EXPECT_EQ(serial, 0x0123ABCDu);
  EXPECT_STREQ(volume, "");
  // The path is unchanged, so this failure also shows that the file is read again on each call.
  std::ofstream(fixture) << "not hexadecimal";
  EXPECT_FALSE(GetVolumeInformationA(nullptr, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  plat_set_machine_id_path(nullptr);
  EXPECT_FALSE(GetVolumeInformationA("D:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  // Bit 0 stands for A:, so C: is bit 2 and the mask is 1 << 2 = 4.
  EXPECT_EQ(GetLogicalDrives(), 4u);  // C: alone

  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  // Keeps the part before the first dot, or the whole name if there is none: "box.lan" gives
  // "box", later "BOX".
  std::string expected(host, strcspn(host, "."));
  expected.resize(std::min<size_t>(expected.size(), MAX_COMPUTERNAME_LENGTH));
  for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(std::string(name), expected);
  EXPECT_EQ(size, expected.size());
  // The size goes in as the buffer's capacity. On success it comes back as the length without the
  // terminator, on overflow as the room needed with it.
  size = static_cast<DWORD>(expected.size());  // no room for the terminator
  EXPECT_FALSE(GetComputerNameA(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, expected.size() + 1);
}

// The adapter name as the game looks it up: through User32.DLL at run time.
std::string adapter_name() {
  DISPLAY_DEVICEA device = {};
  device.cb = sizeof device;
  HMODULE library = LoadLibraryA("User32.DLL");
  if (!library) return "(no library)";
  auto enumerate =
      reinterpret_cast<PFN_EnumDisplayDevicesA>(GetProcAddress(library, "EnumDisplayDevicesA"));
  // A missing entry point short-circuits to FALSE, so the caller gets an empty name instead of a
  // call through null.
  BOOL found = enumerate && enumerate(nullptr, 0, &device, 0);
  FreeLibrary(library);
  return found ? device.DeviceString : "";
}

TEST(SystemTest, AdapterNameIsWhatTheVideoBackendReported) {
  plat_set_display_adapter_name(nullptr);
  EXPECT_EQ(adapter_name(), "");
  // DeviceString is a 128-character array, so 200 characters are cut to 127 and a terminator.
  plat_set_display_adapter_name(std::string(200, 'G').c_str());
  EXPECT_EQ(adapter_name(), std::string(127, 'G'));
  plat_set_display_adapter_name("llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_EQ(adapter_name(), "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_EQ(LoadLibraryA("kernel32.dll"), nullptr);
  HMODULE library = LoadLibraryA("user32.dll");
  EXPECT_EQ(GetProcAddress(library, "EnumDisplaySettingsA"), nullptr);
  EXPECT_TRUE(FreeLibrary(library));
  // The one reference was released by the line above, so a second release must fail.
  EXPECT_FALSE(FreeLibrary(library));
  plat_set_display_adapter_name(nullptr);
}

class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "html");
    // A stand-in opener that records the arguments it was given.
    std::ofstream(folder / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.out.tmp\" && mv \"$0.out.tmp\" "
           "\"$0.out\"\n";
    fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
    for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "VELLORAN_SHELL_OPEN"}) {
      const char* value = getenv(name);
      saved.push_back({name, value ? value : "", value != nullptr});
    }
    setenv("PATH", ((folder / "bin").string() + ":" + getenv("PATH")).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("VELLORAN_SHELL_OPEN");
    start = fs::current_path();
    fs::current_path(folder);
  }
  void TearDown() override {
    fs::current_path(start);
    // An absent variable is removed, not set to an empty string, because the two states differ to
    // getenv.
    for (const Saved& s : saved) {
      if (s.present)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }
  std::string opened() {
    fs::path out = folder / "bin" / "xdg-open.out";
    if (!wait_until([&] { return fs::exists(out); })) return "";
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  struct Saved {
    const char* name;
    std::string value;
    bool present;
  };
  std::vector<Saved> saved;
  // Must be declared before folder, which is initialised from it.
  TempFolder temp{"shell"};
  const fs::path folder = temp.path();
  fs::path start;
};

TEST_F(ShellOpenTest, OpensADocumentWithItsNameAsOneArgument) {
  // If the name passed through a shell, its semicolon, $( ) and backquotes would run touch and
  // leave the files checked for below.
  const char* hostile = "end; touch PWNED $(touch PWNED2) `touch PWNED3`.html";
  std::ofstream(folder / "html" / hostile) << "<html></html>";
  setenv("DISPLAY", ":99", 1);
  // The folder is given in capitals with a backslash, yet must resolve to html/ on a
  // case-sensitive disk.
  HINSTANCE result = ShellExecuteA(nullptr, "open", (std::string("HTML\\") + hostile).c_str(),
                                   nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_GT(reinterpret_cast<intptr_t>(result), 32);
  EXPECT_EQ(opened(), "1\n" + (fs::canonical(folder) / "html" / hostile).string() + "\n");
  for (const char* planted : {"PWNED", "PWNED2", "PWNED3"})
    EXPECT_FALSE(fs::exists(folder / planted));
}

TEST_F(ShellOpenTest, FailsWithoutADesktopOrADocument) {
  std::ofstream(folder / "page.html") << "x";
  // SetUp has already removed WAYLAND_DISPLAY, so without DISPLAY there is no desktop at all.
  unsetenv("DISPLAY");
  auto code = [](HINSTANCE result) { return reinterpret_cast<intptr_t>(result); };
  EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "page.html", nullptr, nullptr, 1)), SE_ERR_NOASSOC);
  setenv("DISPLAY", ":99", 1);
  setenv("VELLORAN_SHELL_OPEN", "0", 1);
  EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "page.html", nullptr, nullptr, 1)), SE_ERR_NOASSOC);
  unsetenv("VELLORAN_SHELL_OPEN");
  EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "missing.html", nullptr, nullptr, 1)), SE_ERR_FNF);
  EXPECT_EQ(code(ShellExecuteA(nullptr, "print", "page.html", nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  // None of the refused calls may have started the opener.
  EXPECT_FALSE(fs::exists(folder / "bin" / "xdg-open.out"));
}

}  // namespace
