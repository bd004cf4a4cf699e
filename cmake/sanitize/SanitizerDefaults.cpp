// Linked into every program of a VR_SANITIZE build: the sanitizers' defaults,
// so that the programs run alike from ctest, a shell or a debugger, and the
// leak check at the program's end. ASAN_OPTIONS, LSAN_OPTIONS and
// UBSAN_OPTIONS still override the defaults for one run.
//
// Leaks: LeakSanitizer's own check at exit is off; the program runs the
// check from an exit handler instead and reports (and fails on) only the
// leaks with a frame of our code on their allocation stack: a file of the
// source tree (src/, tests/, fuzz/, the generated files of the build), named
// by an absolute path or by one relative to the build folder (as a compiler
// cache with a base folder compiles). A leak whose allocation lies wholly
// inside the libraries (their caches and one-time set-ups, the HTML engine's
// threads, fontconfig) is left out: it is not ours to free, and most of
// those frames cannot even be named. A leak with a frame of ours that is
// nonetheless a library's own allocation is named in lsan.supp, by the
// library's function that makes it (see its header).
//
// Two things would hide our own leaks of GLib memory (a GMime object, a
// string GLib made for us): GLib's slice allocator keeps freed and leaked
// blocks alike in its own pages, and the fast unwinder stops at the first
// frame of a library built without frame pointers, so the frames of ours
// below libglib never reach the report. So allocation stacks are unwound
// from the unwind tables (slower, whole), and the program runs with
// G_SLICE=always-malloc: GLib reads it in its own start-up, before any code
// of ours runs, so a program started without it sets it and starts itself
// again (see SliceAllocatorOff). A G_SLICE the user set is kept.
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {

const char *__asan_default_options()
{
    // Containers' overflow checks need every library built with them. The
    // HTML engine frees some of its own objects with a smaller type than it
    // made them with (at every page's end); that check has no suppression
    // by library, so it is off.
    return "detect_stack_use_after_return=0:detect_container_overflow=0:"
           "strict_string_checks=0:check_initialization_order=1:"
           "allocator_may_return_null=1:new_delete_type_mismatch=0:fast_unwind_on_malloc=0";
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

// A path with its "." and ".." steps taken out, as the file system would
// read it (without following links): "/b/build/../src/x.cpp" is
// "/b/src/x.cpp".
std::string Lexical(const std::string &path)
{
    std::vector<std::string> steps;
    std::string::size_type from = 0;
    while (from <= path.size()) {
        std::string::size_type to = path.find('/', from);
        if (to == std::string::npos)
            to = path.size();
        const std::string step = path.substr(from, to - from);
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        from = to + 1;
    }
    std::string out;
    for (const std::string &step : steps)
        out += "/" + step;
    return out;
}

// A frame line of a leak report ("#3 0x... in Function /path/file.cpp:12")
// in a file of the source tree. The file is named as the debug information
// names it: absolute, the build folder joined to a relative path
// ("/b/build/../src/x.cpp"), or relative to the build folder
// ("../src/x.cpp"). A relative name is ours only when that file is there: the
// C library and the sanitizers' runtime name theirs relative to folders of
// their own ("nptl/pthread_create.c"). A frame the symbolizer could only
// place in a module ("#4 0x... in g_malloc (/path/module+0x2a)") names no
// file: the test programs link test libraries we do not build.
bool FrameOfOurCode(std::string line)
{
    const std::string::size_type module = line.rfind(" (");
    if (!line.empty() && line.back() == ')' && module != std::string::npos && module + 2 < line.size() &&
        (line[module + 2] == '/' || line[module + 2] == '<'))
        return false;
    // The file is the last word, with its line: "/path/file.cpp:12" or
    // "../src/x.cpp:12:5".
    std::string file = line.substr(line.rfind(' ') + 1);
    const std::string::size_type colon = file.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= file.size() || !std::isdigit(file[colon + 1]))
        return false;
    file.resize(colon);
    if (file[0] == '/')
        return Lexical(file).rfind(VR_SOURCE_DIR "/", 0) == 0;
    file = Lexical(VR_BINARY_DIR "/" + file);
    return file.rfind(VR_SOURCE_DIR "/", 0) == 0 && access(file.c_str(), F_OK) == 0;
}

// The vector registers, zeroed: the check scans every register of the
// thread, and the C library's copy and fill routines leave in them what they
// last moved (a pointer to a block leaked since among it). All of them are
// free for a function to change.
__attribute__((noinline)) void ClearVectorRegisters()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f")) {
        __asm__ volatile(
            "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
            "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
            "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
            "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
            "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
            "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
            "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
            "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31\n\t"
            "vpxord %%zmm0, %%zmm0, %%zmm0\n\tvpxord %%zmm1, %%zmm1, %%zmm1\n\t"
            "vpxord %%zmm2, %%zmm2, %%zmm2\n\tvpxord %%zmm3, %%zmm3, %%zmm3\n\t"
            "vpxord %%zmm4, %%zmm4, %%zmm4\n\tvpxord %%zmm5, %%zmm5, %%zmm5\n\t"
            "vpxord %%zmm6, %%zmm6, %%zmm6\n\tvpxord %%zmm7, %%zmm7, %%zmm7\n\t"
            "vpxord %%zmm8, %%zmm8, %%zmm8\n\tvpxord %%zmm9, %%zmm9, %%zmm9\n\t"
            "vpxord %%zmm10, %%zmm10, %%zmm10\n\tvpxord %%zmm11, %%zmm11, %%zmm11\n\t"
            "vpxord %%zmm12, %%zmm12, %%zmm12\n\tvpxord %%zmm13, %%zmm13, %%zmm13\n\t"
            "vpxord %%zmm14, %%zmm14, %%zmm14\n\tvpxord %%zmm15, %%zmm15, %%zmm15\n\t"
            "vzeroupper" ::: "memory");
    } else if (__builtin_cpu_supports("avx")) {
        __asm__ volatile("vzeroall" ::: "memory");
    } else {
        __asm__ volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
                         "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
                         "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\t"
                         "pxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                         "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\t"
                         "pxor %%xmm15, %%xmm15" ::: "memory");
    }
#endif
}

// LeakSanitizer's report, written to a file: the file's name, or "" when no
// leak was found.
__attribute__((noinline)) std::string LeakReportFile()
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string prefix = std::string(tmp && *tmp ? tmp : "/tmp") + "/vr-leak-check";
    __sanitizer_set_report_path(prefix.c_str());
    const int found = __lsan_do_recoverable_leak_check();
    __sanitizer_set_report_path("stderr");
    const std::string file = prefix + "." + std::to_string(getpid());
    if (found)
        return file;
    std::remove(file.c_str());
    return std::string();
}

// The leaks with a frame of our code, reported from LeakSanitizer's report
// (which is removed).
__attribute__((noinline)) void ReportLeaksOfOurCode(const std::string &file)
{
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

// The leak check at the program's end.
void CheckLeaksOfOurCode()
{
    ClearVectorRegisters();
    const std::string file = LeakReportFile();
    if (!file.empty())
        ReportLeaksOfOurCode(file);
}

// Registered before main, so that it runs after the exit handlers and the
// destructors of the statics made later.
[[maybe_unused]] const bool leakCheckRegistered = std::atexit(CheckLeaksOfOurCode) == 0;

// Started without G_SLICE, the program sets G_SLICE=always-malloc and starts
// itself again, with the same arguments and environment, before main: by the
// time this runs, GLib has read its slice settings already.
__attribute__((constructor)) void SliceAllocatorOff(int, char **argv, char **)
{
    if (std::getenv("G_SLICE"))
        return;
    setenv("G_SLICE", "always-malloc", 1);
    execv("/proc/self/exe", argv);
    std::perror("G_SLICE=always-malloc: the program could not start itself again");
}

} // namespace
