#include "engine/core/heap.h"

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define SS_LARGE_HEAP_PAGES 1
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ss {

bool reserve_heap_in_large_pages(size_t bytes) {
#if SS_LARGE_HEAP_PAGES
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    if (bytes < kLargePage || bytes > size_t(INT_MAX)) return false;
    // Every growth of the heap adds `bytes`, and a shrink leaves that much.
    if (mallopt(M_TOP_PAD, int(bytes)) != 1) return false;
    // Blocks under the mmap threshold come from the heap's top: the first
    // one the top cannot hold grows the heap.
    char* const before = static_cast<char*>(sbrk(0));
    void* blocks[8] = {};
    int n = 0;
    while (n < 8 && static_cast<char*>(sbrk(0)) == before) blocks[n++] = std::malloc(size_t(100) << 10);
    char* const after = static_cast<char*>(sbrk(0));
    while (n > 0) std::free(blocks[--n]);
    const uintptr_t lo = (reinterpret_cast<uintptr_t>(before) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(after) & ~(kLargePage - 1);
    if (hi <= lo) return false;
    return madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE) == 0;
#else
    (void)bytes;
    return false;
#endif
}

}  // namespace ss
