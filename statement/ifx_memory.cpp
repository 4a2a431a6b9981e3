// The package's block allocator: size-class pages for small blocks, the system
// heap for large ones.  See ifx_memory.h for why.
#include "statement/ifx_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <thread>
#include <new>
#include <unordered_set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZERK2_POOL_DISABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZERK2_POOL_DISABLED 1
#endif
#endif

namespace zerk2 {
namespace {

constexpr std::size_t kPageSize = 64 * 1024;
[[maybe_unused]] constexpr std::uintptr_t kPageMask = ~static_cast<std::uintptr_t>(kPageSize - 1);
// Pages are cut from chunks mapped straight from the system, aligned to their
// size, so that a block's chunk is found by masking its address and pages
// cost no allocator overhead of their own.
constexpr std::size_t kChunkSize = 4 * 1024 * 1024;
[[maybe_unused]] constexpr std::uintptr_t kChunkMask = ~static_cast<std::uintptr_t>(kChunkSize - 1);
// Blocks up to this size come from pages; classes are 8 bytes apart up to 512
// and 64 bytes apart above, so rounding never wastes more than an eighth.
constexpr std::size_t kSmallLimit = 4096;
constexpr std::size_t kFineLimit = 512;
constexpr std::size_t kClassCount = kFineLimit / 8 + (kSmallLimit - kFineLimit) / 64;

// Large blocks carry their size in front, so the statistics stay exact.
struct alignas(16) LargeHeader {
  std::size_t size;
};

struct FreeNode {
  FreeNode *next;
};

// Header at the start of every page.  A page serves one size class; its free
// blocks form a list threaded through the blocks themselves.
struct Page {
  Page *prev;
  Page *next;
  FreeNode *free;
  std::uint32_t block_size;
  std::uint32_t capacity;
  std::uint32_t live;
  std::uint32_t bumped;  // blocks handed out from the untouched tail so far
  std::uint32_t cls;
  bool listed;  // in its class's list of pages with room
};
constexpr std::size_t kFirstBlock = (sizeof(Page) + 15) & ~static_cast<std::size_t>(15);

[[maybe_unused]] std::size_t class_of(std::size_t size) {
  if (size <= kFineLimit) return (size + 7) / 8 - 1;
  return kFineLimit / 8 + (size - kFineLimit + 63) / 64 - 1;
}

[[maybe_unused]] std::size_t class_size(std::size_t cls) {
  if (cls < kFineLimit / 8) return (cls + 1) * 8;
  return kFineLimit + (cls - kFineLimit / 8 + 1) * 64;
}

// The pool's lock.  It is held for a few dozen instructions per block, and
// a scan takes it twice for every value it caches, so an uncontended take
// must cost next to nothing: one atomic exchange, where a mutex costs a
// call and its bookkeeping each way.  A waiter yields instead of spinning
// hot.
class SpinLock {
 public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire)) {
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

class Pool {
 public:
  void *allocate(std::size_t size) {
    if (size == 0) size = 1;
#if defined(ZERK2_POOL_DISABLED)
    return allocate_large(size);
#else
    if (size > kSmallLimit) return allocate_large(size);
    std::lock_guard<SpinLock> lock(mutex_);
    const std::size_t cls = class_of(size);
    Page *page = with_room_[cls];
    if (page == nullptr) page = new_page(cls);
    void *block;
    if (page->free != nullptr) {
      FreeNode *node = page->free;
      page->free = node->next;
      block = node;
    } else {
      block = reinterpret_cast<char *>(page) + kFirstBlock +
              static_cast<std::size_t>(page->bumped) * page->block_size;
      ++page->bumped;
    }
    ++page->live;
    if (page->live == page->capacity) unlist(page);
    ++live_blocks_;
    std::memset(block, 0, page->block_size);
    return block;
#endif
  }

  void release(void *block) noexcept {
    if (block == nullptr) return;
#if defined(ZERK2_POOL_DISABLED)
    release_large(block);
#else
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t base = address & kPageMask;
    std::lock_guard<SpinLock> lock(mutex_);
    if (chunks_.find(address & kChunkMask) == chunks_.end()) {
      release_large_locked(block);
      return;
    }
    Page *page = reinterpret_cast<Page *>(base);
    auto *node = static_cast<FreeNode *>(block);
    node->next = page->free;
    page->free = node;
    --page->live;
    --live_blocks_;
    if (page->live == 0 && (page->prev != nullptr || page->next != nullptr || !page->listed)) {
      // Empty and not the only page of its class with room: give it back.
      // The last page with room stays, so that a class that oscillates
      // around one block does not map and unmap a page each time.
      if (page->listed) unlist(page);
      retire(page);
      return;
    }
    if (!page->listed) enlist(page);
#endif
  }

  IfxMemoryStats stats() noexcept {
    std::lock_guard<SpinLock> lock(mutex_);
    return IfxMemoryStats{live_blocks_, pool_bytes_, large_bytes_};
  }

 private:
  void *allocate_large(std::size_t size) {
    void *raw = std::calloc(1, sizeof(LargeHeader) + size);
    if (raw == nullptr) throw std::bad_alloc();
    auto *header = static_cast<LargeHeader *>(raw);
    header->size = size;
    std::lock_guard<SpinLock> lock(mutex_);
    ++live_blocks_;
    large_bytes_ += static_cast<std::int64_t>(size);
    return header + 1;
  }

#if defined(ZERK2_POOL_DISABLED)
  void release_large(void *block) noexcept {
    std::lock_guard<SpinLock> lock(mutex_);
    release_large_locked(block);
  }
#endif

  void release_large_locked(void *block) noexcept {
    auto *header = static_cast<LargeHeader *>(block) - 1;
    --live_blocks_;
    large_bytes_ -= static_cast<std::int64_t>(header->size);
    std::free(header);
  }

  // An empty page's memory goes back to the system; its address range stays
  // with the pool for the next page of any class.
  void retire(Page *page) noexcept {
    pool_bytes_ -= static_cast<std::int64_t>(kPageSize);
    madvise(page, kPageSize, MADV_DONTNEED);
    try {
      spare_pages_.push_back(page);
    } catch (...) {
      // Without room to remember it the page's range is simply not reused.
    }
  }

  void *take_page() {
    if (!spare_pages_.empty()) {
      void *page = spare_pages_.back();
      spare_pages_.pop_back();
      return page;
    }
    if (chunk_next_ == chunk_end_) {
      // Map twice the size and trim, to get a chunk aligned to its size.
      void *raw =
          mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (raw == MAP_FAILED) throw std::bad_alloc();
      const auto start = reinterpret_cast<std::uintptr_t>(raw);
      const std::uintptr_t aligned = (start + kChunkSize - 1) & kChunkMask;
      if (aligned > start) munmap(raw, aligned - start);
      const std::uintptr_t tail = start + 2 * kChunkSize - (aligned + kChunkSize);
      if (tail > 0) munmap(reinterpret_cast<void *>(aligned + kChunkSize), tail);
      try {
        chunks_.insert(aligned);
      } catch (...) {
        munmap(reinterpret_cast<void *>(aligned), kChunkSize);
        throw;
      }
      chunk_next_ = reinterpret_cast<char *>(aligned);
      chunk_end_ = chunk_next_ + kChunkSize;
    }
    void *page = chunk_next_;
    chunk_next_ += kPageSize;
    return page;
  }

  Page *new_page(std::size_t cls) {
    void *raw = take_page();
    auto *page = static_cast<Page *>(raw);
    page->prev = page->next = nullptr;
    page->free = nullptr;
    page->block_size = static_cast<std::uint32_t>(class_size(cls));
    page->capacity = static_cast<std::uint32_t>((kPageSize - kFirstBlock) / page->block_size);
    page->live = 0;
    page->bumped = 0;
    page->cls = static_cast<std::uint32_t>(cls);
    page->listed = false;
    enlist(page);
    pool_bytes_ += static_cast<std::int64_t>(kPageSize);
    return page;
  }

  void enlist(Page *page) noexcept {
    Page *&head = with_room_[page->cls];
    page->prev = nullptr;
    page->next = head;
    if (head != nullptr) head->prev = page;
    head = page;
    page->listed = true;
  }

  void unlist(Page *page) noexcept {
    Page *&head = with_room_[page->cls];
    if (page->prev != nullptr)
      page->prev->next = page->next;
    else
      head = page->next;
    if (page->next != nullptr) page->next->prev = page->prev;
    page->prev = page->next = nullptr;
    page->listed = false;
  }

  SpinLock mutex_;
  Page *with_room_[kClassCount] = {};
  std::unordered_set<std::uintptr_t> chunks_;
  std::vector<void *> spare_pages_;
  char *chunk_next_ = nullptr;
  char *chunk_end_ = nullptr;
  std::int64_t live_blocks_ = 0;
  std::int64_t pool_bytes_ = 0;
  std::int64_t large_bytes_ = 0;
};

// The heap is process-wide by nature; so is its stand-in.  Constructed on
// first use and never destroyed, so that blocks released during static
// destruction still find it.
Pool &pool() {
  static Pool *instance = new Pool();
  return *instance;
}

}  // namespace

void *ifx_alloc_block(std::size_t Size) { return pool().allocate(Size); }

void ifx_free_block(void *Block) noexcept { pool().release(Block); }

IfxMemoryStats ifx_memory_stats() noexcept { return pool().stats(); }

}  // namespace zerk2
