// Linked into every executable of the sanitizer build (see varnel_sanitizer_defaults in
// Varnel.cmake); ASAN_OPTIONS still sets any of these flags.
//
// allocator_release_to_os_interval_ms=-1: freed memory is not handed back to the system on a timer.
// That release is done by whichever thread frees memory after the interval: it walks the whole size
// class and issues an madvise for each free range of pages. On a loaded machine it held a device's
// queue thread, and with it the end of a test process, for seconds. Every process of this build is
// short-lived, so the memory it keeps is never missed.
extern "C" const char* __asan_default_options() { return "allocator_release_to_os_interval_ms=-1"; }
