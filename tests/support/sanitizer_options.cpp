// The address sanitizer's start options for every test program of a sanitized build.
//
// The headless GL driver keeps a thread-local block on the heap. When that block happens to start
// 16 bytes into a page, the sanitizer takes it for a glibc TLS header and records a nonsense range
// (seen as "DTLS 12 at 0x13a0-0x18000024a2"), and the leak check at exit crashes reading it
// ("Tracer caught signal 11") after every test has passed: the dynamic thread-local blocks are left
// untracked. Whether a program meets it depends only on its heap layout, so every test program
// takes the option, not only those that met it so far. ASAN_OPTIONS given at run time add to it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
