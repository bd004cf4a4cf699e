// Linked into every program of a VR_SANITIZE build: the sanitizers' defaults,
// so that the programs run alike from ctest, a shell or a debugger. The
// reports of the libraries we use but do not build (Qt, the HTML engine,
// GLib, fontconfig ...) are suppressed by the files beside this one; our own
// code is never suppressed. ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS
// still override these for one run.

extern "C" {

const char *__asan_default_options()
{
    // Containers' overflow checks need every library built with them. The
    // HTML engine frees some of its own objects with a smaller type than it
    // made them with (at every page's end); that check has no suppression
    // by library, so it is off.
    return "detect_stack_use_after_return=0:detect_container_overflow=0:"
           "strict_string_checks=0:check_initialization_order=1:"
           "allocator_may_return_null=1:new_delete_type_mismatch=0";
}

const char *__lsan_default_options()
{
    return "suppressions=" VR_SANITIZE_DIR "/lsan.supp:print_suppressions=0";
}

const char *__ubsan_default_options()
{
    // Undefined behaviour fails the program as a leak or overflow does.
    return "suppressions=" VR_SANITIZE_DIR "/ubsan.supp:print_stacktrace=1:halt_on_error=1";
}

}
