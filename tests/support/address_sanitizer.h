// VELLORAN_ASAN is defined when the test build runs under the address sanitizer, for the tests
// that read the sanitizer's own view of memory (its runtime's interface is declared here then).
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLORAN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELLORAN_ASAN 1
#endif
#ifdef VELLORAN_ASAN
#include <sanitizer/asan_interface.h>
#endif
