#include "platform/StartHeap.h"
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23   // Linux 5.14
#endif

// Up to the first paint of the main window the program allocates about 3 MB
// on the main thread's heap (the windows, the database's cursors and
// statements, the font and text caches), and the allocator takes that memory
// from the system as the heap grows: the first write to each page is a page
// fault. On a virtual machine a fault costs 10-15 microseconds, some 700 of
// them before the first paint; a page the kernel made resident in advance
// still costs about 5 microseconds at its first write, the host's share.
// Here the heap is grown by Bytes in blocks the allocator keeps in its heap
// (smaller than those it maps on their own), and another thread makes each
// block resident, writes it and frees it for the start to use, from the
// lowest address up, while the start goes on. The thread's faults compete
// with the start's own: readying the first 2 MB made the start 2-3 ms sooner
// than readying 4 MB (and 7 ms sooner than readying none). One block past
// them stays allocated, so that the freed range is not at the heap's end,
// which the allocator gives back to the system when it is large.
void MakePagesReady(void *memory, std::size_t size)
{
    if (!memory || size == 0)
        return;
#if defined(__linux__)
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t begin = (at + page - 1) & ~(page - 1);
    const std::uintptr_t end = (at + size) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
    std::memset(memory, 0, size);
}

namespace {
// The thread that readies the start's heap; the program's end waits for it.
struct HeapReadier {
    std::thread thread;
    ~HeapReadier() { WaitForStartHeap(); }
};
HeapReadier &heapReadier()
{
    static HeapReadier readier;
    return readier;
}
}

void WaitForStartHeap()
{
    std::thread &thread = heapReadier().thread;
    if (thread.joinable())
        thread.join();
}

void PrefaultStartHeap(std::size_t bytes)
{
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    static bool done = false;   // once a run
    if (done)
        return;
    done = true;
    constexpr std::size_t kBlock = 96 * 1024;   // glibc maps blocks of 128 KB and more apart
    constexpr int kMaxBlocks = 128;
    // Readied here before the thread starts, for what the start allocates
    // meanwhile (starting a thread takes about a millisecond).
    constexpr int kReadiedAtOnce = 2;
    std::array<void *, kMaxBlocks> blocks{};
    int count = 0;
    for (std::size_t taken = 0; taken < bytes && count < kMaxBlocks; taken += kBlock) {
        void *block = std::malloc(kBlock);
        if (!block)
            break;
        blocks[size_t(count++)] = block;
    }
    if (count < 2) {
        for (int i = 0; i < count; ++i)
            std::free(blocks[size_t(i)]);
        return;
    }
    // The last block keeps the others away from the heap's end. Stays
    // allocated for the whole run (96 KB).
    const int kept = count - 1;
    static void *const keeper = blocks[size_t(kept)];
    (void)keeper;
    // The allocator hands out a freed range from its low end: the blocks are
    // readied and freed in the order of their addresses.
    std::sort(blocks.begin(), blocks.begin() + kept);
    const auto ready = [blocks](int from, int to) {
        for (int i = from; i < to; ++i) {
            MakePagesReady(blocks[size_t(i)], kBlock);
            std::free(blocks[size_t(i)]);
        }
    };
    const int atOnce = std::min(kept, kReadiedAtOnce);
    ready(0, atOnce);
    try {
        heapReadier().thread = std::thread(ready, atOnce, kept);
    } catch (const std::system_error &) {
        ready(atOnce, kept);
    }
#else
    (void)bytes;
#endif
}
