// Leak checking for this test program (read by LeakSanitizer in sanitizer builds, unused
// otherwise). Its exit comes while threads of libraries opened at run time (the plug-in, the
// socket library) still hold dynamic thread-local blocks, and LeakSanitizer's scan of those
// blocks faults in this glibc. Leaving thread-local storage out of the scan can only report
// more, not less; the one block it then reports is the loader's own bookkeeping for an opened
// library.
#ifndef _WIN32
#define LEAK_CHECK_HOOK extern "C" __attribute__((visibility("default"))) const char*

LEAK_CHECK_HOOK __lsan_default_options() { return "use_tls=0"; }
LEAK_CHECK_HOOK __lsan_default_suppressions() { return "leak:_dl_map_object_deps\n"; }
#endif
