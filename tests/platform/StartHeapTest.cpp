#include "platform/StartHeap.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {
// In a child process (the heap as this one left it, the start's heap made
// resident or not): the page faults of allocating and writing about 1.4 MB in
// small pieces, as the start does; -1 when it could not be told.
long FaultsOfTheStartsAllocations(bool prefaulted)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        close(channel[0]);
        if (prefaulted) {
            PrefaultStartHeap();
            WaitForStartHeap();
        }
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        for (int i = 0; i < 2000; ++i) {
            void *piece = std::malloc(700);
            std::memset(piece, 1, 700);   // kept: the start keeps what it builds
        }
        getrusage(RUSAGE_SELF, &after);
        const long faults = after.ru_minflt - before.ru_minflt;
        (void)!write(channel[1], &faults, sizeof faults);
        _exit(0);
    }
    close(channel[1]);
    long faults = -1;
    if (read(channel[0], &faults, sizeof faults) != sizeof faults)
        faults = -1;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? faults : -1;
}
}

// The memory the start allocates after the heap was readied comes without a
// page fault for each page.
TEST(StartHeapTest, TheStartsAllocationsFindTheirPagesResident)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer has its own allocator";
#endif
    const long page = sysconf(_SC_PAGESIZE);
    void *probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    const bool kernelCan = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    munmap(probe, page);
    if (!kernelCan)
        GTEST_SKIP() << "this kernel cannot make memory resident in advance (Linux 5.14)";

    const long plain = FaultsOfTheStartsAllocations(false);
    const long prefaulted = FaultsOfTheStartsAllocations(true);
    ASSERT_GE(plain, 0);
    ASSERT_GE(prefaulted, 0);
    // About 1.4 MB of new heap, within the 2 MB readied: some 350 pages.
    ASSERT_GT(plain, 200) << "the allocations did not grow the heap";
    EXPECT_LT(prefaulted, plain / 4) << "plain " << plain << ", prefaulted " << prefaulted;
}

// Readying pages writes zeros over exactly the given range, wherever it
// begins and ends within its pages, and leaves the bytes around it alone.
TEST(StartHeapTest, ReadyingPagesZeroesExactlyTheRange)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    struct Case {
        std::size_t offset, size;
    };
    const Case cases[] = {{0, 4 * page}, {1, 3 * page + 5}, {page - 1, 2}, {17, page / 2}, {0, 1}, {5, 0}};
    for (const Case &c : cases) {
        std::vector<unsigned char> buffer(6 * page, 0xAB);
        MakePagesReady(buffer.data() + c.offset, c.size);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            const bool inside = i >= c.offset && i < c.offset + c.size;
            ASSERT_EQ(buffer[i], inside ? 0 : 0xAB) << "offset " << c.offset << ", size " << c.size << ", byte " << i;
        }
    }
}
