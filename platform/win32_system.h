// System information the game asks Windows for: the machine's identity (volume serial, drive
// mask, computer name), the display adapter's name, and the run-time library lookup it reaches
// that name through.
// On Linux the volume serial comes from the machine id (/etc/machine-id), the only drive is C:
// (the root file system), and the computer name is the host name as a NetBIOS name would be:
// upper case, at most 15 characters, up to the first dot.
#pragma once

#include "platform/win32_types.h"

#define MAX_COMPUTERNAME_LENGTH 15

BOOL GetVolumeInformationA(LPCSTR root_path, LPSTR volume_name, DWORD volume_name_size,
                           LPDWORD serial_number, LPDWORD max_component_length,
                           LPDWORD file_system_flags, LPSTR file_system_name,
                           DWORD file_system_name_size);
DWORD GetLogicalDrives();
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);

struct DISPLAY_DEVICEA {
  DWORD cb;
  CHAR DeviceName[32];
  CHAR DeviceString[128];
  DWORD StateFlags;
  CHAR DeviceID[128];
  CHAR DeviceKey[128];
};
typedef DISPLAY_DEVICEA* PDISPLAY_DEVICEA;
#define DISPLAY_DEVICE_ATTACHED_TO_DESKTOP 0x00000001
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004

// Adapter 0 is the one the video backend renders with; it is known once that backend has told
// its name (plat_set_display_adapter_name). Before that, and for other indices, FALSE.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, PDISPLAY_DEVICEA display_device, DWORD flags);
typedef BOOL (*PFN_EnumDisplayDevicesA)(LPCSTR, DWORD, PDISPLAY_DEVICEA, DWORD);

// The one library the game looks up at run time is "User32.DLL" (any case), offering
// "EnumDisplayDevicesA". Any other library or name is not found.
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// Called by the video backend with its renderer's name: the OpenGL backend gives its context's
// renderer string (that of an older context when no 3.3 core one can be made), or SDL's video
// driver when no context can be made at all.
void plat_set_display_adapter_name(const char* name);
// Where the machine id is read (tests point it at a fixture); null restores the system's files.
void plat_set_machine_id_path(const char* path);
