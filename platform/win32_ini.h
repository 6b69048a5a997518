// GetPrivateProfileStringA: reading one value of an INI file, as Windows does it.
// Section and key names match ignoring case; the value is the text after '=' with surrounding
// blanks (and one pair of enclosing quotes) removed; lines starting with ';' are comments.
#pragma once

#include "platform/win32_types.h"

// Copies the value, or the default when the file, section or key is missing, truncated to
// size - 1 characters and terminated; returns the number of characters copied. The file name
// goes through the path resolver. Listing sections or keys (null section or key) is not offered.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file_name);
