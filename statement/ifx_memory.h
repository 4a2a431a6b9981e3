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
// Owned pools: a user that allocates many blocks from one thread (the row
// cache, one block per row) gets pages of its own, carved without the lock;
// the lock is taken only per page.  A block of an owned pool is released
// through ifx_free_block like any other, and a pointer into such a block
// that is not its start releases nothing, so a value kept inside a row's
// block may be released on its own like a value in a block of its own (it
// goes with the block).  An owned pool lives until its owner has let it go
// and its last block is back, so blocks handed to another holder stay valid.
//
// Threading: the process-wide pool is safe to call from any thread (one
// lock), like the heap it stands in for; a block may be released by another
// thread than the one that allocated it.  An owned pool and its blocks are
// used by one thread at a time.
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

// The largest block an owned pool gives.
inline constexpr std::size_t kIfxPoolMaxBlock = 4096;

class IfxOwnedPool;

// A new owned pool, or null where blocks cannot be told apart by address
// (the sanitizer build, whose blocks all come from the system heap): the
// caller then allocates with ifx_alloc_block.
IfxOwnedPool *ifx_pool_create();
// A zero-filled block of Size bytes (at most kIfxPoolMaxBlock; 8-byte
// aligned).  A kept block is not counted as live and is never released on
// its own: it goes when the pool does.  Throws std::bad_alloc.
void *ifx_pool_alloc(IfxOwnedPool *Pool, std::size_t Size, bool Kept = false);
// The owner lets the pool go; it ends now if none of its blocks is live,
// else when the last one is released.  Null is ignored.
void ifx_pool_release(IfxOwnedPool *Pool) noexcept;
// The owned pool whose block Block lies in, and that block's size; null
// for any other address.
IfxOwnedPool *ifx_pool_of(const void *Block, std::size_t *BlockSize) noexcept;

}  // namespace zerk2

#endif  // ZERK2_STATEMENT_IFX_MEMORY_H
