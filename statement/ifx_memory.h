// ifx_memory.h: the package's allocator for row buffers and host variables.
//
// Every block that a row buffer, a descriptor area or a locator of the package
// points to comes from here and goes back here: value buffers, indicators,
// column names, locator contents and the descriptor arrays themselves.  The
// blocks are zero-filled and released one by one, in any order.
//
// Why a pool: the row cache keeps a deep copy of every fetched row, about
// twenty small blocks per row, so the general-purpose heap's per-block header
// and rounding would cost more than the values themselves.  Small blocks are
// carved headerless from 64 KiB pages, one size class per page, with a free
// list per page; a page whose last block goes back is returned to the system.
// Larger blocks go to the system heap.  In an AddressSanitizer build every
// block goes to the system heap, so that the sanitizer sees each one.
//
// Threading: process-wide and safe to call from any thread (one lock), like
// the heap it stands in for.  A block may be released by another thread than
// the one that allocated it.
#ifndef ZERK2_STATEMENT_IFX_MEMORY_H
#define ZERK2_STATEMENT_IFX_MEMORY_H

#include <cstddef>
#include <cstdint>

namespace zerk2 {

// A new zero-filled block of at least Size bytes, aligned for any value record
// of the client library (8 bytes).  Never null; a zero size still yields a
// block.  Throws std::bad_alloc when memory is exhausted.
void *ifx_alloc_block(std::size_t Size);

// Gives a block of ifx_alloc_block back.  Null is ignored.  Releasing anything
// else (a block the client runtime allocated) is undefined.
void ifx_free_block(void *Block) noexcept;

// Counters of the allocator, for leak checks in tests and for benchmarks.
struct IfxMemoryStats {
  std::int64_t LiveBlocks;  // blocks allocated and not yet released
  std::int64_t PoolBytes;   // bytes of the pages the pool holds
  std::int64_t LargeBytes;  // bytes of live blocks kept on the system heap
};
IfxMemoryStats ifx_memory_stats() noexcept;

}  // namespace zerk2

#endif  // ZERK2_STATEMENT_IFX_MEMORY_H
