// The basic Windows types, handles and COM conventions that every platform/ header builds on.
// Sizes follow the Windows LLP64 model where the game relies on them (LONG and DWORD are 32 bits);
// pointer-sized parameters stay pointer-sized. Handles are pointers to our own records.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

// BOOL is an int and not a bool, so an LPBOOL must point at an int: writing through one into a
// bool variable would overrun it.
typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Fixed widths keep these at 32 bits; a plain long is 64 bits on 64-bit Linux and would double the
// size of records such as RECT and POINT.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef uint8_t UCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef ULONG_PTR SIZE_T;
// WPARAM, LPARAM and LRESULT are as wide as a pointer, so a message can carry an address without
// cutting it.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef LONG HRESULT;

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define INFINITE 0xFFFFFFFFu
#define MAX_PATH 260

// Handles: opaque pointers. A window handle is the window layer's record.
struct PlatWindow;
struct PlatInstance;
struct PlatGdiObject;
struct PlatCursor;
struct PlatIcon;
struct PlatMenu;
// Any typed handle converts to HANDLE implicitly but needs a cast to come back. The separate
// record types below let the compiler refuse, say, an HCURSOR where an HWND is expected.
typedef void* HANDLE;
typedef PlatWindow* HWND;
typedef PlatInstance* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef PlatGdiObject* HGDIOBJ;
// The same type as HGDIOBJ, so the result of GetStockObject fits hbrBackground without a cast.
typedef PlatGdiObject* HBRUSH;
typedef PlatCursor* HCURSOR;
typedef PlatIcon* HICON;
typedef PlatMenu* HMENU;
typedef void (*FARPROC)();  // cast to the procedure's real type before calling

// The halves come out unsigned: 0x00030005 gives LOWORD 5 and HIWORD 3, and a half holding -1
// reads as 65535 until it is cast to SHORT.
#define LOWORD(l) (static_cast<WORD>(static_cast<uintptr_t>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<uintptr_t>(w) & 0xFF))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<uintptr_t>(w) >> 8) & 0xFF))
#define MAKEWORD(lo, hi) \
  (static_cast<WORD>((static_cast<BYTE>(lo)) | (static_cast<WORD>(static_cast<BYTE>(hi)) << 8)))
// The high half is widened to DWORD before the shift, because a WORD promotes to int and 0x8000 or
// more would shift into the sign bit. MAKELONG(5, 3) is 0x00030005.
#define MAKELONG(lo, hi) \
  (static_cast<LONG>((static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))
// The step through DWORD stops sign extension: MAKELONG(0, 0x8000) is negative, and would
// otherwise fill the upper 32 bits of a 64-bit LPARAM with ones.
#define MAKELPARAM(lo, hi) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))
#define MAKEWPARAM(lo, hi) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;

struct SIZE {
  LONG cx;
  LONG cy;
};

// Both views share the same eight bytes; LowPart is the low half of QuadPart only on a
// little-endian machine.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef const GUID* LPCGUID;
typedef const GUID& REFGUID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; i++) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Result codes: negative is failure.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// MAKE_HRESULT(1, 7, 0x57) gives 0x80070057, the value of E_INVALIDARG. The code is not masked, so
// one above 0xFFFF would run into the facility bits.
#define MAKE_HRESULT(sev, fac, code)                                                        \
  (static_cast<HRESULT>((static_cast<DWORD>(sev) << 31) | (static_cast<DWORD>(fac) << 16) | \
                        static_cast<DWORD>(code)))
#define S_OK static_cast<HRESULT>(0)
// S_FALSE is positive and passes SUCCEEDED; compare with S_OK where the two must be told apart.
#define S_FALSE static_cast<HRESULT>(1)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#define E_HANDLE static_cast<HRESULT>(0x80070006u)
#define E_PENDING static_cast<HRESULT>(0x8000000Au)

inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The COM base every interface of the layer derives from.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Protected, so nobody can delete an object through an IUnknown pointer; its lifetime runs
  // through AddRef and Release.
  virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// Last-error codes the layer sets (GetLastError).
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NOT_SUPPORTED 50L

DWORD GetLastError();
void SetLastError(DWORD code);
