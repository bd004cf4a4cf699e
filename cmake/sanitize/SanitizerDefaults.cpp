// Linked into every program of a VR_SANITIZE build: the sanitizers' defaults,
// so that the programs run alike from ctest, a shell or a debugger, and the
// leak check at the program's end. ASAN_OPTIONS, LSAN_OPTIONS and
// UBSAN_OPTIONS still override the defaults for one run.
//
// Leaks: LeakSanitizer's own check at exit is off; the program runs the
// check from an exit handler instead and reports (and fails on) only the
// leaks with a frame of our code on their allocation stack: a file of the
// source tree (src/, tests/, fuzz/, the generated files of the build). A leak
// whose allocation lies wholly inside the libraries (their caches and
// one-time set-ups, the HTML engine's threads, fontconfig) is left out: it is
// not ours to free, and most of those frames cannot even be named. A
// leak with a frame of ours that is nonetheless a library's own allocation
// is named in lsan.supp, by the library's function that makes it (see its
// header). The allocation stacks are taken with the fast unwinder, which
// stops in a library built without frame pointers; so a library frame on
// top of ours is seen, our frames below a library's usually are not.
// LSAN_OPTIONS=leak_check_at_exit=1 adds LeakSanitizer's own report of
// every leak (after this check, when it passes).

#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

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
    return "suppressions=" VR_SANITIZE_DIR "/lsan.supp:print_suppressions=0:leak_check_at_exit=0";
}

const char *__ubsan_default_options()
{
    // Undefined behaviour fails the program as a leak or overflow does.
    return "suppressions=" VR_SANITIZE_DIR "/ubsan.supp:print_stacktrace=1:halt_on_error=1";
}

}

namespace {

// A frame line of a leak report ("#3 0x... in Function /path/file.cpp:12")
// in a file of the source tree. A frame the symbolizer could only place in
// a module ("#4 0x... (/path/module+0x2a)") is not: the test programs link
// test libraries we do not build.
bool FrameOfOurCode(std::string line)
{
    const std::string::size_type module = line.rfind(" (");
    if (!line.empty() && line.back() == ')' && module != std::string::npos && module + 2 < line.size() &&
        (line[module + 2] == '/' || line[module + 2] == '<'))
        line.resize(module);
    return line.find(VR_SOURCE_DIR "/") != std::string::npos;
}

// The leak check at the program's end: LeakSanitizer's report is written to a
// file, and the leaks with a frame of our code are reported from it.
void CheckLeaksOfOurCode()
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string prefix = std::string(tmp && *tmp ? tmp : "/tmp") + "/vr-leak-check";
    __sanitizer_set_report_path(prefix.c_str());
    const int found = __lsan_do_recoverable_leak_check();
    __sanitizer_set_report_path("stderr");
    const std::string file = prefix + "." + std::to_string(getpid());
    if (!found) {
        std::remove(file.c_str());
        return;
    }
    std::ifstream in(file);
    std::remove(file.c_str());
    std::string line, block, report;
    bool inLeak = false, ours = false;
    unsigned long long bytes = 0, objects = 0, blockBytes = 0, blockObjects = 0;
    const auto endLeak = [&] {
        if (inLeak && ours) {
            report += block + "\n";
            bytes += blockBytes;
            objects += blockObjects;
        }
        block.clear();
        inLeak = ours = false;
    };
    while (std::getline(in, line)) {
        if (line.rfind("Direct leak of ", 0) == 0 || line.rfind("Indirect leak of ", 0) == 0) {
            endLeak();
            inLeak = true;
            block = line + "\n";
            std::sscanf(line.c_str() + line.find(" of ") + 4, "%llu byte(s) in %llu", &blockBytes, &blockObjects);
        } else if (inLeak && line.empty()) {
            endLeak();
        } else if (inLeak) {
            block += line + "\n";
            ours = ours || FrameOfOurCode(line);
        }
    }
    endLeak();
    if (report.empty())
        return;
    std::fprintf(stderr,
                 "=================================================================\n"
                 "==%d==ERROR: LeakSanitizer: detected memory leaks of our code\n\n%s"
                 "SUMMARY: LeakSanitizer: %llu byte(s) leaked in %llu allocation(s) with a frame of our code.\n",
                 int(getpid()), report.c_str(), bytes, objects);
    std::fflush(nullptr);
    _exit(23);
}

// Registered before main, so that it runs after the exit handlers and the
// destructors of the statics made later.
[[maybe_unused]] const bool leakCheckRegistered = std::atexit(CheckLeaksOfOurCode) == 0;

} // namespace
