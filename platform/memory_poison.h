// Marking memory a program keeps for reuse as out of bounds for the address sanitizer, so that a
// stray access to it is reported as one to freed or unallocated memory would be. Without the
// sanitizer the marks cost nothing.
#pragma once

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif
