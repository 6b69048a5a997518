// The DirectInput 8 keyboard over the window layer's key events.
// A device buffers events only while acquired; a full buffer drops the newest events and reports
// DI_BUFFEROVERFLOW at the next read. Foreground devices lose acquisition with their window's
// activation and report DIERR_INPUTLOST once, as DirectInput does.
#include "platform/dinput8.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "platform/system/internal/com_object.h"
#include "platform/video/internal/window_backend.h"
#include "platform/win32_window.h"

// Gives the game a keyboard device whose buffer is filled from the window layer.
// DirectInput8Create installs plat_keyboard_sink, CreateDevice adds each new PlatKeyboard to the
// plat_keyboards list, and the sink passes key events to the listed devices, which queue them
// until GetDeviceData copies them out. The data format has to be set before Acquire, and neither
// it nor the buffer size can change while the device is acquired. Acquire and GetDeviceData pump
// the window queue themselves, so waiting events reach the devices within those calls.
const GUID DIPROP_BUFFERSIZE = {0x00000001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x49}};

namespace {

constexpr std::array<DIOBJECTDATAFORMAT, 256> plat_keyboard_objects() {
  std::array<DIOBJECTDATAFORMAT, 256> objects{};
  for (DWORD i = 0; i < 256; i++) {
    // Object i has offset i and instance i, so a key's scan code doubles as its offset in the
    // 256-byte format: scan code 0x1C is at offset 28.
    objects[i] =
        DIOBJECTDATAFORMAT{&GUID_Key, i, DIDFT_BUTTON | DIDFT_OPTIONAL | DIDFT_MAKEINSTANCE(i), 0};
  }
  return objects;
}
constexpr std::array<DIOBJECTDATAFORMAT, 256> plat_keyboard_format_objects =
    plat_keyboard_objects();

struct PlatKeyboard;
// These pointers own nothing: CreateDevice adds a device and last_release takes it out.
std::vector<PlatKeyboard*> plat_keyboards;
// Shared by all keyboards and raised before use: the first recorded event gets 1, and later ones
// count on from there whichever device queues them.
DWORD plat_input_sequence = 0;

struct PlatKeyboard final
    : PlatComObject<PlatKeyboard, IDirectInputDevice8A, IID_IDirectInputDevice8A> {
  bool format_set = false;
  HWND window = nullptr;
  DWORD cooperation = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  DWORD buffer_size = 0;
  bool acquired = false;
  bool input_lost = false;
  bool overflowed = false;
  std::deque<DIDEVICEOBJECTDATA> events;

  bool foreground() const { return (cooperation & DISCL_FOREGROUND) != 0; }

  // Takes the device off the list that plat_keyboard_sink walks, which would otherwise keep a
  // dangling pointer. The search finds it because CreateDevice lists every keyboard it makes.
  void last_release() {
    plat_keyboards.erase(std::find(plat_keyboards.begin(), plat_keyboards.end(), this));
  }

  HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
    if (acquired) return DIERR_ACQUIRED;
    // Only the shape of the format is checked, not its objects: recorded events carry the scan
    // code whatever the objects say.
    if (!format || format->dwSize != sizeof(DIDATAFORMAT) ||
        format->dwObjSize != sizeof(DIOBJECTDATAFORMAT) || format->dwDataSize != 256 ||
        format->dwNumObjs != 256 || !format->rgodf) {
      return DIERR_INVALIDPARAM;
    }
    format_set = true;
    return DI_OK;
  }

  HRESULT SetCooperativeLevel(HWND target, DWORD flags) override {
    bool exclusive = flags & DISCL_EXCLUSIVE, nonexclusive = flags & DISCL_NONEXCLUSIVE;
    bool front = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
    // Each pair needs exactly one of its two flags; neither and both are refused alike.
    if (exclusive == nonexclusive || front == back) return DIERR_INVALIDPARAM;
    if (exclusive && back) return DIERR_UNSUPPORTED;  // no exclusive background keyboard
    if (front && !target) return E_HANDLE;
    window = target;
    cooperation = flags;
    return DI_OK;
  }

  HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override {
    if (property != DIPROP_BUFFERSIZE) return DIERR_UNSUPPORTED;
    // The dwSize check makes sure that the header begins a whole DIPROPDWORD, which the cast below
    // relies on.
    if (!header || header->dwSize != sizeof(DIPROPDWORD) ||
        header->dwHeaderSize != sizeof(DIPROPHEADER) || header->dwHow != DIPH_DEVICE ||
        header->dwObj != 0) {
      return DIERR_INVALIDPARAM;
    }
    if (acquired) return DIERR_ACQUIRED;
    buffer_size = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    return DI_OK;
  }

  HRESULT Acquire() override {
    if (!format_set) return DIERR_INVALIDPARAM;
    // Pumping can change the window's activation and even take this device's acquisition away, so
    // both tests below have to come after it.
    plat_window_pump();
    if (acquired) return DI_NOEFFECT;
    if (foreground() && !plat_window_is_active(window)) return DIERR_OTHERAPPHASPRIO;
    acquired = true;
    input_lost = false;
    overflowed = false;
    events.clear();
    return DI_OK;
  }

  HRESULT Unacquire() override {
    if (!acquired) return DI_NOEFFECT;
    acquired = false;
    events.clear();
    return DI_OK;
  }

  // Hands out up to *in_out of the oldest events and writes back how many. With 5 queued and room
  // for 3, 3 are copied and removed and 2 stay for the next call. A null data pointer skips the
  // copy but still removes events; DIGDD_PEEK leaves both the events and the overflow mark in
  // place.
  HRESULT GetDeviceData(DWORD object_size, LPDIDEVICEOBJECTDATA data, LPDWORD in_out,
                        DWORD flags) override {
    if (!in_out || object_size != sizeof(DIDEVICEOBJECTDATA)) return DIERR_INVALIDPARAM;
    plat_window_pump();
    if (!acquired) {
      *in_out = 0;
      // The loss is told once; further reads get DIERR_NOTACQUIRED until the device is acquired
      // again.
      if (!input_lost) return DIERR_NOTACQUIRED;
      input_lost = false;
      return DIERR_INPUTLOST;
    }
    if (buffer_size == 0) return DIERR_NOTBUFFERED;
    DWORD count = std::min<DWORD>(*in_out, static_cast<DWORD>(events.size()));
    if (data) std::copy_n(events.begin(), count, data);
    HRESULT result = overflowed ? DI_BUFFEROVERFLOW : DI_OK;
    if (!(flags & DIGDD_PEEK)) {
      events.erase(events.begin(), events.begin() + count);
      overflowed = false;
    }
    *in_out = count;
    return result;
  }

  // The buffer holds one event less than its size, as DirectInput documents.
  void record(const PlatInputEvent& event) {
    if (!acquired || buffer_size == 0) return;
    // With a buffer_size of 16 the fifteenth event still fits (14 + 1 < 16) and the sixteenth is
    // dropped (15 + 1 >= 16).
    if (events.size() + 1 >= buffer_size) {
      overflowed = true;
      return;
    }
    DWORD data = event.down ? 0x80 : 0x00;
    events.push_back(DIDEVICEOBJECTDATA{event.dik, data, event.time, ++plat_input_sequence, 0});
  }

  // Unlike Unacquire, this sets input_lost, so that the next read can tell a loss from a device
  // that was let go on purpose.
  void lose_acquisition() {
    if (!acquired) return;
    acquired = false;
    input_lost = true;
    events.clear();
  }
};

// Called by the window layer for every input event, in order, as the queue is pumped.
void plat_keyboard_sink(HWND window, const PlatInputEvent& event) {
  for (PlatKeyboard* keyboard : plat_keyboards) {
    // A background device takes events from any window, a foreground one only from the window
    // given to SetCooperativeLevel.
    bool ours = !keyboard->foreground() || keyboard->window == window;
    if (!ours) continue;
    // Auto-repeat is left out, so a held key queues a single press.
    if (event.kind == PLAT_INPUT_KEY && !event.repeat && event.dik != 0) keyboard->record(event);
    if (event.kind == PLAT_INPUT_ACTIVATE && !event.down && keyboard->foreground()) {
      keyboard->lose_acquisition();
    }
  }
}

struct PlatDirectInput final : PlatComObject<PlatDirectInput, IDirectInput8A, IID_IDirectInput8A> {
  HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** out, LPUNKNOWN outer) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return DIERR_NOAGGREGATION;
    if (device != GUID_SysKeyboard) return DIERR_DEVICENOTREG;
    PlatKeyboard* keyboard = new PlatKeyboard;
    plat_keyboards.push_back(keyboard);
    *out = keyboard;
    return DI_OK;
  }
};

}  // namespace

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT),
                                     sizeof(DIOBJECTDATAFORMAT),
                                     DIDF_RELAXIS,
                                     256,
                                     256,
                                     plat_keyboard_format_objects.data()};

// COM needs no set-up here: the layer's objects are plain C++ objects.
HRESULT CoInitialize(LPVOID) { return S_OK; }
void CoUninitialize() {}

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out,
                           LPUNKNOWN outer) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (!instance) return DIERR_INVALIDPARAM;
  if (outer) return DIERR_NOAGGREGATION;
  if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
  if (riid != IID_IDirectInput8A) return DIERR_NOINTERFACE;
  // The sink works on the global device list, not on the object made below, so all DirectInput
  // objects share it.
  plat_window_set_input_sink(plat_keyboard_sink);
  *out = static_cast<IDirectInput8A*>(new PlatDirectInput);
  return DI_OK;
}
