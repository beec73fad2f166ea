// Process memory: the C heap in large (2 MB) pages.
//
// Placing a large level allocates tens of thousands of small objects; with
// 4 KB pages the kernel's first-touch faults for them take about a fifth of
// the process's time. reserve_heap_in_large_pages() grows the heap once by
// `bytes` and marks that range for transparent huge pages, and the heap
// keeps that much spare when memory is given back, so the range stays. Only
// address space is reserved: pages are still filled in when first touched.
//
// Linux with glibc only; elsewhere, and under the sanitizers (their
// allocator has no such heap), it does nothing. Call it once, first thing in
// main, before any threads start.
#pragma once

#include <cstddef>

namespace ss {

// True when the range was reserved and marked; false when nothing was done.
bool reserve_heap_in_large_pages(size_t bytes = size_t(64) << 20);

}  // namespace ss
