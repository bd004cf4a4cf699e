#pragma once
#include <cstddef>

// Makes the heap the start is about to fill resident in one step instead of a
// page at a time (see StartHeap.cpp). Called first thing in main(), once a
// run; does nothing where it cannot help.
void PrefaultStartHeap(std::size_t bytes = std::size_t(4) << 20);
