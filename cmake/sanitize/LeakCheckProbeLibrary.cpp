// The part of leak-check-probe (LeakCheckProbe.cpp) that stands for a
// library: compiled without line tables, so that its frames name no file of
// ours, and run on a thread it starts itself, so that no frame of ours lies
// below them.
#include <thread>

namespace {
void *volatile g_kept = nullptr;
}

void LeakOnALibraryThread()
{
    std::thread([] {
        g_kept = new char[55];
        g_kept = nullptr;
    }).join();
}
