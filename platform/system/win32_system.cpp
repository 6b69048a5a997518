// Machine identity, the adapter name and the run-time library lookup.
#include "platform/win32_system.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/system/internal/win32_instance.h"

namespace {

// Answers Win32 queries about the volume, the computer name and the display adapter from Linux
// sources and from values set by the rest of the program. The adapter name and the machine id path
// come in through the two setters at the end, and plat_system_lock guards both along with the
// library's reference count. A caller reaches EnumDisplayDevicesA either directly or by the
// run-time route of LoadLibraryA, GetProcAddress and FreeLibrary, which knows a single library
// with a single function.
std::mutex plat_system_lock;
std::string plat_adapter_name;
std::string plat_machine_id_path;
PlatInstance plat_user32 = {0};

// Cuts text to fit and always terminates it; a null target or a capacity of 0 is left alone, which
// lets callers pass on optional buffers unchecked.
void plat_copy_text(char* target, size_t capacity, const std::string& text) {
  if (!target || capacity == 0) return;
  size_t count = std::min(text.size(), capacity - 1);
  std::memcpy(target, text.data(), count);
  target[count] = '\0';
}

// The first 8 hexadecimal digits of the machine id as a 32-bit number.
bool plat_read_machine_serial(const char* path, DWORD* serial) {
  FILE* file = std::fopen(path, "r");
  if (!file) return false;
  char digits[9] = {};
  size_t got = std::fread(digits, 1, 8, file);
  std::fclose(file);
  // A file shorter than 8 characters gives no serial, and *serial stays untouched on each failure.
  if (got != 8) return false;
  DWORD value = 0;
  for (char c : std::string(digits, 8)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Each digit shifts the value by 4 bits: "1a" gives 1, then 1 * 16 + 10 = 26. Eight digits
    // fill the 32 bits exactly, so nothing overflows.
    value = value * 16 +
            static_cast<DWORD>(std::isdigit(static_cast<unsigned char>(c))
                                   ? c - '0'
                                   : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  *serial = value;
  return true;
}

BOOL plat_machine_serial(DWORD* serial) {
  std::string custom;
  {
    std::lock_guard<std::mutex> hold(plat_system_lock);
    // The path is copied so that the lock is not held while the file is read.
    custom = plat_machine_id_path;
  }
  // A path that was set replaces the system files; when it cannot be read, they are not tried
  // instead.
  if (!custom.empty()) return plat_read_machine_serial(custom.c_str(), serial);
  return plat_read_machine_serial("/etc/machine-id", serial) ||
         plat_read_machine_serial("/var/lib/dbus/machine-id", serial);
}

}  // namespace

BOOL GetVolumeInformationA(LPCSTR root_path, LPSTR volume_name, DWORD volume_name_size,
                           LPDWORD serial_number, LPDWORD max_component_length,
                           LPDWORD file_system_flags, LPSTR file_system_name,
                           DWORD file_system_name_size) {
  // The only volume is the root file system, drive C:.
  if (root_path && strcasecmp(root_path, "C:\\") != 0 && strcmp(root_path, "/") != 0 &&
      strcmp(root_path, "\\") != 0) {
    SetLastError(3);  // the path is not found
    return FALSE;
  }
  DWORD serial = 0;
  // The serial is read before any output is written, so a failure leaves the caller's buffers as
  // they were.
  if (!plat_machine_serial(&serial)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (serial_number) *serial_number = serial;
  if (max_component_length) *max_component_length = 255;
  if (file_system_flags) *file_system_flags = 0x00000003;  // case-sensitive names, case kept
  plat_copy_text(volume_name, volume_name_size, "");
  plat_copy_text(file_system_name, file_system_name_size, "LINUX");
  return TRUE;
}

// Bit 0 stands for A:, so bit 2 is C:, the one volume GetVolumeInformationA knows.
DWORD GetLogicalDrives() { return 1u << 2; }

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char host[256] = {};
  // The last byte of the zeroed array is never offered to gethostname, so the name is terminated
  // even when it was cut short.
  if (gethostname(host, sizeof host - 1) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // Only the part before the first dot is kept: "game.local" becomes "GAME".
  std::string name(host, strcspn(host, "."));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A short buffer gets the needed size with the terminator, success the length without it: 5 and
  // 4 for "GAME".
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  plat_copy_text(buffer, *size, name);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, PDISPLAY_DEVICEA display_device, DWORD) {
  // The caller must fill in cb first; a smaller structure could not hold the fields written below.
  if (!display_device || display_device->cb < sizeof(DISPLAY_DEVICEA)) return FALSE;
  // One adapter at index 0 and no monitors below it, so a loop over rising indices ends at 1.
  if (device || index != 0) return FALSE;
  std::string name;
  {
    std::lock_guard<std::mutex> hold(plat_system_lock);
    name = plat_adapter_name;
  }
  // Until plat_set_display_adapter_name has given a name, no adapter is listed at all.
  if (name.empty()) return FALSE;
  plat_copy_text(display_device->DeviceName, sizeof display_device->DeviceName, "\\\\.\\DISPLAY1");
  plat_copy_text(display_device->DeviceString, sizeof display_device->DeviceString, name);
  display_device->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
  plat_copy_text(display_device->DeviceID, sizeof display_device->DeviceID, "");
  plat_copy_text(display_device->DeviceKey, sizeof display_device->DeviceKey, "");
  return TRUE;
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || (strcasecmp(name, "user32.dll") != 0 && strcasecmp(name, "user32") != 0)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(plat_system_lock);
  plat_user32.references++;
  // Each load returns the same static record, so the handle is only compared by address and there
  // is nothing to delete on the last FreeLibrary.
  return &plat_user32;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module != &plat_user32 || !name || std::strcmp(name, "EnumDisplayDevicesA") != 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // The caller has to cast this back to the signature of EnumDisplayDevicesA before calling it.
  return reinterpret_cast<FARPROC>(&EnumDisplayDevicesA);
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> hold(plat_system_lock);
  // Refusing at 0 keeps an extra FreeLibrary from taking the count below zero.
  if (module != &plat_user32 || plat_user32.references == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  plat_user32.references--;
  return TRUE;
}

void plat_set_display_adapter_name(const char* name) {
  std::lock_guard<std::mutex> hold(plat_system_lock);
  plat_adapter_name = name ? name : "";
}

void plat_set_machine_id_path(const char* path) {
  std::lock_guard<std::mutex> hold(plat_system_lock);
  plat_machine_id_path = path ? path : "";
}
