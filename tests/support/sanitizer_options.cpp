// Sanitizer settings built into every test program, so they hold however the
// program is started (ctest, by hand, under a debugger) and no environment
// variable can be lost on the way. The runtimes read these before main().
// Without sanitizers nothing calls them.

extern "C" {

// Undefined behaviour ends the test that causes it, with the stack that led there.
__attribute__((visibility("default"), used)) const char *__ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks fail the test; use-after-return and initialisation order are checked too.
__attribute__((visibility("default"), used)) const char *__asan_default_options() {
    return "detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1:strict_init_order=1";
}

__attribute__((visibility("default"), used)) const char *__lsan_default_options() {
    return "print_suppressions=0";
}

// Allocations that system libraries keep for the life of the process.
__attribute__((visibility("default"), used)) const char *__lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libX11\n"
           "leak:libxcb\n";
}

} // extern "C"
