// ThreadSanitizer's options for every test program of the build with it. Qt, D-Bus and GLib come
// from Debian without its instrumentation, so what their own threads hand each other is invisible
// to it: their allocations and copies are left out, and what the program itself shares between
// threads is still checked.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
