#include "platform/StartHeap.h"
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23   // Linux 5.14
#endif

// Up to the first paint of the main window the program allocates about 3 MB
// on the main thread's heap (the windows, the database's cursors and
// statements, the font and text caches), and the allocator takes that memory
// from the system as the heap grows: the first write to each page is a page
// fault. On a virtual machine a fault costs 10-15 microseconds, some 500 of
// them before the first paint. Here the heap is grown by Bytes in blocks the
// allocator keeps in its heap (smaller than those it maps on their own), the
// kernel makes the whole range resident in one call, and the blocks are freed
// for the start to use. One block past them stays allocated, so that the
// freed range is not at the heap's end, which the allocator gives back to the
// system when it is large.
void PrefaultStartHeap(std::size_t bytes)
{
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    static bool done = false;   // once a run
    if (done)
        return;
    done = true;
    constexpr std::size_t kBlock = 96 * 1024;   // glibc maps blocks of 128 KB and more apart
    constexpr int kMaxBlocks = 128;
    void *blocks[kMaxBlocks];
    int count = 0;
    for (std::size_t taken = 0; taken < bytes && count < kMaxBlocks; taken += kBlock) {
        void *block = std::malloc(kBlock);
        if (!block)
            break;
        blocks[count++] = block;
    }
    if (count < 2) {
        for (int i = 0; i < count; ++i)
            std::free(blocks[i]);
        return;
    }
    // The last block keeps the others away from the heap's end.
    const int kept = count - 1;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Blocks taken one after another lie one after another; each run of them
    // is made resident in one call.
    std::uintptr_t runBegin = 0, runEnd = 0;
    auto populate = [&] {
        const std::uintptr_t begin = (runBegin + page - 1) & ~(page - 1);
        const std::uintptr_t end = runEnd & ~(page - 1);
        if (end > begin)
            madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    };
    for (int i = 0; i < kept; ++i) {
        const auto at = reinterpret_cast<std::uintptr_t>(blocks[i]);
        if (runEnd != 0 && at >= runEnd && at - runEnd <= 64) {
            runEnd = at + kBlock;
            continue;
        }
        if (runEnd != 0)
            populate();
        runBegin = at;
        runEnd = at + kBlock;
    }
    populate();
    for (int i = 0; i < kept; ++i)
        std::free(blocks[i]);
    // Stays allocated for the whole run (96 KB).
    static void *const keeper = blocks[kept];
    (void)keeper;
#else
    (void)bytes;
#endif
}
