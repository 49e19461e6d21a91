// Sanitizer reports this binary leaves out, all inside fontconfig, which GTK uses for its
// fonts: the process-wide font cache it never frees, and pango's font-loading thread reading
// that cache (the library is not built for the thread sanitizer, which cannot see its locks).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __tsan_default_suppressions() { return "race:libfontconfig.so\n"; }
