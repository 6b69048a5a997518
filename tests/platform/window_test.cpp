// The window layer and the DirectInput keyboard over the scripted backend: injected input
// arrives as the messages and buffered keyboard events the game reads, in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dinput8.h"
#include "platform/input_script.h"
#include "platform/win32_window.h"
#include "tests/support/com_answers.h"

namespace {

// Drives the window layer and the DirectInput keyboard through a scripted backend, with no real
// display or input device. The fixture selects the backend, registers a class and creates a window
// of the desktop's size; a test then shows the window, which activates it, and injects keys,
// buttons or activation changes. The same injected key can surface twice, as a posted window
// message and as a buffered keyboard event, and the tests compare the two streams separately. The
// keyboard can be acquired only while the window is active, so ShowWindow comes before Acquire.
// This list records what reaches the window procedure, not what is merely queued.
std::vector<UINT> proc_messages;

// Records each message before handling it, so nested calls appear in the order they begin.
// WM_DESTROY posts the quit here; everything else goes to the default procedure, which is what
// turns WM_CLOSE into destruction.
LRESULT test_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  proc_messages.push_back(message);
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

class ScriptedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend and the desktop size must be set before the window is created, because the
    // window takes its size from the desktop.
    plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
    plat_script_set_desktop(800, 600);
    // The list is global and would otherwise carry over messages from an earlier test.
    proc_messages.clear();
    WNDCLASSA window_class = {};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = test_window_proc;
    window_class.hInstance = plat_module_instance();
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = "APP";
    ASSERT_NE(RegisterClassA(&window_class), 0);
    RECT desktop;
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
    window = CreateWindowExA(0, "APP", "Velloran", WS_POPUP, 0, 0, desktop.right, desktop.bottom,
                             nullptr, nullptr, plat_module_instance(), nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // Both pointers stay null in tests that never call open_keyboard. The device is released
    // before the DirectInput object that created it.
    if (keyboard) keyboard->Release();
    if (input) input->Release();
    plat_window_shutdown();
  }

  // The keyboard set up as the game does it: foreground, non-exclusive, 256 buffered events.
  void open_keyboard() {
    ASSERT_EQ(DirectInput8Create(plat_module_instance(), DIRECTINPUT_VERSION, IID_IDirectInput8,
                                 reinterpret_cast<void**>(&input), nullptr),
              DI_OK);
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    // Format, cooperative level and buffer size are all set before any Acquire; the buffer size is
    // refused once the device is acquired.
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(keyboard->SetCooperativeLevel(window, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE), DI_OK);
    // The first size covers the whole structure and the second its header alone. DIPH_DEVICE with
    // object 0 addresses the device as a whole.
    DIPROPDWORD property = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 256};
    ASSERT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DI_OK);
  }

  // Empties the queue without dispatching, so the window procedure does not see these messages.
  // The null window filter also lets thread messages through.
  std::vector<MSG> take_messages() {
    std::vector<MSG> taken;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) taken.push_back(msg);
    return taken;
  }

  // The count goes in as the capacity and comes back as the number of events, to which the vector
  // is then cut. Flags of 0 remove the events that are read, so a second call sees only newer
  // ones.
  std::vector<DIDEVICEOBJECTDATA> read_keyboard(HRESULT expected = DI_OK) {
    std::vector<DIDEVICEOBJECTDATA> events(256);
    DWORD count = 256;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events.data(), &count, 0),
              expected);
    events.resize(count);
    return events;
  }

  HWND window = nullptr;
  IDirectInput8* input = nullptr;
  IDirectInputDevice8* keyboard = nullptr;
};

TEST_F(ScriptedWindowTest, WindowCoversTheDesktopAndShowingItActivatesIt) {
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  // ShowWindow returns whether the window was visible before, and it was created hidden.
  EXPECT_EQ(ShowWindow(window, SW_SHOWDEFAULT), FALSE);
  EXPECT_TRUE(UpdateWindow(window));
  std::vector<MSG> messages = take_messages();
  // Showing and updating leave just the activation in the queue; no paint or size message is
  // expected.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, static_cast<UINT>(WM_ACTIVATE));
  EXPECT_EQ(LOWORD(messages[0].wParam), WA_ACTIVE);
  EXPECT_TRUE(plat_window_is_active(window));
}

TEST_F(ScriptedWindowTest, InputArrivesAsMessagesAndKeyboardEventsInOrder) {
  ShowWindow(window, SW_SHOWDEFAULT);
  open_keyboard();
  // Drops the activation message, so the comparison below starts with the first injected key.
  take_messages();
  ASSERT_EQ(keyboard->Acquire(), DI_OK);

  plat_script_key(DIK_A, true);
  plat_script_key(DIK_A, false);
  plat_script_mouse_button(0, true);
  plat_script_key(DIK_UP, true);
  plat_script_key_vk(DIK_UP, VK_UP, true, true);  // auto-repeat: a message, no keyboard event
  plat_script_mouse_button(0, false);
  plat_script_mouse_button(1, true);
  plat_script_key(DIK_NUMPAD7, true);
  plat_script_key(DIK_UP, false);
  plat_script_mouse_button(1, false);

  struct Expected {
    UINT message;
    WPARAM wparam;
    DWORD scan;
    bool extended;
    bool repeat;
  };
  // Ten inputs give eight messages, because the two key releases post none. DIK_UP is 0xC8: the
  // message carries its low seven bits, 0x48, and marks the rest with the extended flag.
  const Expected expected[] = {
      {WM_KEYDOWN, 'A', DIK_A, false, false},
      {WM_LBUTTONDOWN, MK_LBUTTON, 0, false, false},
      {WM_KEYDOWN, VK_UP, DIK_UP & 0x7F, true, false},
      {WM_KEYDOWN, VK_UP, DIK_UP & 0x7F, true, true},
      {WM_LBUTTONUP, 0, 0, false, false},
      {WM_RBUTTONDOWN, MK_RBUTTON, 0, false, false},
      {WM_KEYDOWN, VK_NUMPAD0 + 7, DIK_NUMPAD7, false, false},
      {WM_RBUTTONUP, 0, 0, false, false},
  };
  std::vector<MSG> messages = take_messages();
  ASSERT_EQ(messages.size(), std::size(expected));
  for (size_t i = 0; i < messages.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(messages[i].hwnd, window);
    EXPECT_EQ(messages[i].message, expected[i].message);
    EXPECT_EQ(messages[i].wParam, expected[i].wparam);
    // The fields below exist only in a key message's lParam; for a mouse message it holds the
    // pointer position.
    if (expected[i].message != WM_KEYDOWN) continue;
    DWORD bits = static_cast<DWORD>(messages[i].lParam);
    // Bits 16 to 23 hold the scan code, bit 24 the extended flag and bit 30 whether the key was
    // already down. The repeated up arrow therefore reads 0x48, 1 and 1.
    EXPECT_EQ((bits >> 16) & 0xFF, expected[i].scan);
    EXPECT_EQ((bits >> 24) & 1, expected[i].extended ? 1u : 0u);
    EXPECT_EQ((bits >> 30) & 1, expected[i].repeat ? 1u : 0u);
  }

  struct Key {
    DWORD scan;
    DWORD data;
  };
  // Here releases do count, while mouse buttons and the auto-repeat are absent. The offset is the
  // full DIK code, 0xC8 for the up arrow, and 0x80 in the data marks a press.
  const Key keys[] = {{DIK_A, 0x80}, {DIK_A, 0}, {DIK_UP, 0x80}, {DIK_NUMPAD7, 0x80}, {DIK_UP, 0}};
  std::vector<DIDEVICEOBJECTDATA> events = read_keyboard();
  ASSERT_EQ(events.size(), std::size(keys));
  for (size_t i = 0; i < events.size(); i++) {
    EXPECT_EQ(events[i].dwOfs, keys[i].scan) << i;
    EXPECT_EQ(events[i].dwData, keys[i].data) << i;
    if (i > 0) {
      // Sequence numbers must rise strictly, which lets a reader order events, but they need not
      // be consecutive.
      EXPECT_GT(events[i].dwSequence, events[i - 1].dwSequence);
    }
  }
  EXPECT_TRUE(read_keyboard().empty());
}

TEST_F(ScriptedWindowTest, LosingActivationLosesTheKeyboardUntilReacquired) {
  ShowWindow(window, SW_SHOWDEFAULT);
  open_keyboard();
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  take_messages();

  plat_script_key(DIK_S, true);
  plat_script_activate(false);
  plat_script_activate(false);     // no change: no second message
  plat_script_key(DIK_L, true);    // pressed while inactive: never reaches the keyboard
  read_keyboard(DIERR_INPUTLOST);  // the press before the loss went with the acquisition
  // The loss is reported once; after that the device is simply not acquired.
  read_keyboard(DIERR_NOTACQUIRED);
  // The foreground level ties the keyboard to an active window, so acquiring fails until
  // activation returns.
  EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);

  plat_script_activate(true);
  EXPECT_EQ(keyboard->Acquire(), DI_OK);
  EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
  // Only this release is buffered, since its press came while the keyboard was lost. A reader must
  // therefore accept a release without a matching press.
  plat_script_key(DIK_L, false);
  std::vector<DIDEVICEOBJECTDATA> events = read_keyboard();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dwOfs, static_cast<DWORD>(DIK_L));
  EXPECT_EQ(events[0].dwData, 0u);

  std::vector<MSG> messages = take_messages();
  std::vector<std::pair<UINT, WPARAM>> seen;
  for (const MSG& msg : messages) seen.push_back({msg.message, msg.wParam});
  // The window still gets the L press between the two activations, although the keyboard did not.
  // The release of L posts nothing.
  std::vector<std::pair<UINT, WPARAM>> wanted = {
      {WM_KEYDOWN, 'S'}, {WM_ACTIVATE, WA_INACTIVE}, {WM_KEYDOWN, 'L'}, {WM_ACTIVATE, WA_ACTIVE}};
  EXPECT_EQ(seen, wanted);
}

TEST_F(ScriptedWindowTest, FullKeyboardBufferKeepsTheOldestEventsAndReportsOverflow) {
  ShowWindow(window, SW_SHOWDEFAULT);
  open_keyboard();
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  // Cycles through ten neighbouring keys, pressing on even i and releasing on odd i. Event 13, for
  // example, is a release of DIK_Q + 3. Ten is even, so a given key always gets the same state.
  for (int i = 0; i < 300; i++) plat_script_key(static_cast<uint8_t>(DIK_Q + i % 10), i % 2 == 0);

  DWORD peeked = 1;
  DIDEVICEOBJECTDATA first;
  // Peeking returns the oldest event and the overflow but clears neither, as the full read below
  // shows.
  EXPECT_EQ(keyboard->GetDeviceData(sizeof first, &first, &peeked, DIGDD_PEEK), DI_BUFFEROVERFLOW);
  std::vector<DIDEVICEOBJECTDATA> events = read_keyboard(DI_BUFFEROVERFLOW);
  ASSERT_EQ(events.size(), 255u);  // a buffer of n events holds n - 1
  EXPECT_EQ(events[0].dwSequence, first.dwSequence);
  for (size_t i = 0; i < events.size(); i++) {
    // Event i matches injection i, so the first 255 were kept and the last 45 dropped.
    ASSERT_EQ(events[i].dwOfs, static_cast<DWORD>(DIK_Q + i % 10)) << i;
    ASSERT_EQ(events[i].dwData, i % 2 == 0 ? 0x80u : 0u) << i;
  }
  // The full read clears the overflow along with the events, and the buffer then accepts input
  // again.
  EXPECT_TRUE(read_keyboard(DI_OK).empty());
  plat_script_key(DIK_E, true);
  EXPECT_EQ(read_keyboard(DI_OK).size(), 1u);
}

TEST_F(ScriptedWindowTest, CloseDestroysTheWindowAndQuitComesAfterQueuedMessages) {
  ShowWindow(window, SW_SHOWDEFAULT);
  take_messages();
  plat_script_close();
  plat_script_close();  // a second request while the first is queued adds nothing
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
  PostMessageA(window, WM_USER + 1, 0, 0);  // goes with the window
  PostMessageA(nullptr, WM_USER, 7, 0);     // a thread message stays
  // WM_CLOSE goes through test_window_proc to the default procedure, which destroys the window;
  // the WM_DESTROY that follows posts the quit.
  DispatchMessageA(&msg);                   // default procedure: destroy, which posts the quit
  EXPECT_EQ(proc_messages, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  // The WM_USER + 1 message vanished with its window, so the thread message is next, ahead of the
  // quit.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  // Looks without removing, so the quit is still there for GetMessageA, which returns FALSE for
  // it.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 0u);
  // The quit is delivered once and leaves the queue empty.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  RECT client;
  EXPECT_FALSE(GetClientRect(window, &client));
}

TEST_F(ScriptedWindowTest, AltAndF10GiveSystemKeysAndPointerEntryAsksForTheCursor) {
  ShowWindow(window, SW_SHOWDEFAULT);
  take_messages();
  // F10 gives a system key even without Alt. Alt itself and X with Alt held give two more; after
  // Alt is released, which posts nothing, X is an ordinary key again.
  plat_script_key(DIK_F10, true);
  plat_script_key(DIK_LMENU, true);
  plat_script_key(DIK_X, true);
  plat_script_key(DIK_LMENU, false);
  plat_script_key(DIK_X, true);
  plat_script_enter_window();
  std::vector<UINT> kinds;
  for (const MSG& msg : take_messages()) kinds.push_back(msg.message);
  EXPECT_EQ(kinds, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_KEYDOWN,
                                      WM_SETCURSOR}));
  // SetCursor returns the cursor it replaces: first the arrow, then the null just set.
  EXPECT_NE(SetCursor(nullptr), nullptr);  // the arrow was showing
  EXPECT_EQ(SetCursor(nullptr), nullptr);
}

TEST_F(ScriptedWindowTest, DirectInputRefusesWhatItCannotDo) {
  void* out = nullptr;
  HINSTANCE instance = plat_module_instance();
  // Versions on both sides of 0x0800 are refused, each with its own code.
  EXPECT_EQ(DirectInput8Create(instance, 0x0700, IID_IDirectInput8, &out, nullptr),
            DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(DirectInput8Create(instance, 0x0900, IID_IDirectInput8, &out, nullptr),
            DIERR_BETADIRECTINPUTVERSION);
  EXPECT_EQ(DirectInput8Create(instance, 0x0800, IID_IUnknown, &out, nullptr), DIERR_NOINTERFACE);
  // The failed calls must leave no object behind for the caller to release.
  EXPECT_EQ(out, nullptr);
  open_keyboard();
  IDirectInputDevice8* mouse = nullptr;
  EXPECT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), DIERR_DEVICENOTREG);
  // Foreground and background exclude each other, so asking for both is a bad parameter, whereas
  // exclusive background access is well formed but unsupported.
  EXPECT_EQ(keyboard->SetCooperativeLevel(window,
                                          DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NONEXCLUSIVE),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_BACKGROUND),
            DIERR_UNSUPPORTED);
  // The first size is the header's instead of the whole property's, which is enough for a refusal.
  DIPROPDWORD wrong = {{sizeof(DIPROPHEADER), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 8};
  EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &wrong.diph), DIERR_INVALIDPARAM);
  ShowWindow(window, SW_SHOW);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  DIPROPDWORD property = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 16};
  EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DIERR_ACQUIRED);
  DWORD count = 1;
  DIDEVICEOBJECTDATA event;
  // The element size must equal the event structure's own size; this is checked even while the
  // device is acquired.
  EXPECT_EQ(keyboard->GetDeviceData(20, &event, &count, 0), DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->Unacquire(), DI_OK);
  EXPECT_EQ(keyboard->GetDeviceData(sizeof event, &event, &count, 0), DIERR_NOTACQUIRED);
}

TEST_F(ScriptedWindowTest, DirectInputAndItsKeyboardAnswerTheirOwnInterfacesOnly) {
  open_keyboard();
  // The flag tells whether the query must succeed. Input object and keyboard both answer IUnknown
  // and their own interface, but not each other's.
  expect_com_answers(input, {{"unknown", &IID_IUnknown, true},
                             {"input", &IID_IDirectInput8A, true},
                             {"keyboard", &IID_IDirectInputDevice8A, false}});
  expect_com_answers(keyboard, {{"unknown", &IID_IUnknown, true},
                                {"keyboard", &IID_IDirectInputDevice8A, true},
                                {"input", &IID_IDirectInput8A, false}});
}

// A program registers its class, asks for the desktop's size (which starts the backend the
// environment names) and only then creates its window: the class must still be there.
TEST(WindowClassOrder, ClassRegisteredBeforeTheBackendStartsMakesTheWindow) {
  // Drops a backend left by an earlier test, so that the desktop query below has to start one from
  // the environment.
  plat_window_forget_backend();
  const char* saved = std::getenv("VELLORAN_VIDEO");
  // Copied at once, because the setenv that follows may invalidate the pointer from getenv.
  std::string previous = saved ? saved : "";
  setenv("VELLORAN_VIDEO", "headless", 1);
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = test_window_proc;
  window_class.hInstance = plat_module_instance();
  window_class.lpszClassName = "FIRST";
  ASSERT_NE(RegisterClassA(&window_class), 0);
  RECT desktop;
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  // "headless" selects the scripted backend, and the desktop query alone has started it.
  EXPECT_EQ(plat_window_backend_kind(), PLAT_WINDOW_SCRIPTED);
  HWND window = CreateWindowExA(0, "FIRST", "Velloran", WS_POPUP, 0, 0, desktop.right,
                                desktop.bottom, nullptr, nullptr, plat_module_instance(), nullptr);
  EXPECT_NE(window, nullptr);
  // Forgotten again so that later tests do not inherit a backend chosen by this temporary setting.
  plat_window_forget_backend();
  if (saved)
    setenv("VELLORAN_VIDEO", previous.c_str(), 1);
  else
    unsetenv("VELLORAN_VIDEO");
}

}  // namespace
