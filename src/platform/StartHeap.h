#pragma once
#include <cstddef>

// Readies the heap the start is about to fill on another thread, so that the
// start does not take a page fault for each of its pages (see StartHeap.cpp).
// Called first thing in main(), once a run; does nothing where it cannot help.
void PrefaultStartHeap(std::size_t bytes = std::size_t(2) << 20);
// Waits until that thread is done (the program's end does too).
void WaitForStartHeap();
// Makes Memory's pages resident in one call and writes them (zeros), so that
// the next writes to them take no page fault. The caller owns the memory, and
// nothing else reads or writes it meanwhile.
void MakePagesReady(void *memory, std::size_t size);
