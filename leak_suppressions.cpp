// Linked into the programs of a sanitizer build only: the leaks
// LeakSanitizer is not to report at the end.
//
// libdbus keeps a block of its own for the life of the process once a
// library (SDL's audio and video start, on a machine without a session bus)
// has tried to reach a bus: freeing it is for the last user of libdbus to
// decide, which SDL is not. Only frames in libdbus match; a leak of the
// program's own memory is still reported.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
