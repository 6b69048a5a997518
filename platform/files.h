// The one path resolver every file the game opens goes through.
// Paths arrive in Windows form ("DATA\\TABLES\\x\\SCRIPT\\code.txt", "MUSIC.ZIK") while the data on
// disk is lower case: backslashes become slashes, and a component that does not exist as written is
// matched case-insensitively against its folder's entries.
#pragma once

#include <cstdio>
#include <string>

// The path as it exists on disk, or the slash-converted path when no match exists (so that a
// file about to be created keeps the name it was given).
std::string plat_resolve_path(const char* path);

// fopen through the resolver.
FILE* plat_fopen(const char* path, const char* mode);
