// The package's block allocator: size-class pages for small blocks, the system
// heap for large ones, and pools of pages owned by one user.  See ifx_memory.h
// for why.
#include "statement/ifx_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZERK2_POOL_DISABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZERK2_POOL_DISABLED 1
#endif
#endif

namespace zerk2 {
// Named rather than anonymous: the owned pool type of the header derives
// from its pages.
namespace memory_impl {

constexpr std::size_t kPageSize = 64 * 1024;
[[maybe_unused]] constexpr std::uintptr_t kPageMask = ~static_cast<std::uintptr_t>(kPageSize - 1);
// Pages are cut from chunks mapped straight from the system, aligned to their
// size, so that a block's chunk is found by masking its address and pages
// cost no allocator overhead of their own.
constexpr std::size_t kChunkSize = 4 * 1024 * 1024;
[[maybe_unused]] constexpr std::uintptr_t kChunkMask = ~static_cast<std::uintptr_t>(kChunkSize - 1);
// Blocks up to this size come from pages; classes are 8 bytes apart up to 512
// and 64 bytes apart above, so rounding never wastes more than an eighth.
constexpr std::size_t kSmallLimit = kIfxPoolMaxBlock;
constexpr std::size_t kFineLimit = 512;
constexpr std::size_t kClassCount = kFineLimit / 8 + (kSmallLimit - kFineLimit) / 64;

// Large blocks carry their size in front, so the statistics stay exact.
struct alignas(16) LargeHeader {
  std::size_t size;
};

struct FreeNode {
  FreeNode *next;
};

class Pages;

// Header at the start of every page.  A page serves one size class of one
// pool; its free blocks form a list threaded through the blocks themselves.
struct Page {
  Page *prev;
  Page *next;
  FreeNode *free;
  Pages *owner;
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

// The chunks the pool mapped, for telling its blocks from large ones by
// address alone.  Filled under the heap's lock, read without it: a chunk is
// never unmapped, so a slot once set keeps its value.
class ChunkTable {
 public:
  bool contains(std::uintptr_t chunk) const noexcept {
    for (std::size_t i = slot_of(chunk), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
      const std::uintptr_t v = slots_[i].load(std::memory_order_acquire);
      if (v == chunk) return true;
      if (v == 0) return false;
    }
    return false;
  }
  // False when the table is full (64 GiB of chunks).
  bool insert(std::uintptr_t chunk) noexcept {
    for (std::size_t i = slot_of(chunk), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
      if (slots_[i].load(std::memory_order_relaxed) == 0) {
        slots_[i].store(chunk, std::memory_order_release);
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr std::size_t kSlots = 16384;
  static std::size_t slot_of(std::uintptr_t chunk) {
    return static_cast<std::size_t>((chunk >> 22) * 0x9E3779B97F4A7C15ull >> 50) & (kSlots - 1);
  }
  std::atomic<std::uintptr_t> slots_[kSlots] = {};
};

class Heap;

// The pages of one pool, by size class.  The process-wide pool locks the
// heap around every call; an owned pool is used by one thread at a time and
// takes the lock only to get or give back a page.
class Pages {
 public:
  Pages(Heap &heap, bool shared) : heap_(heap), shared_(shared) {}
  Pages(const Pages &) = delete;
  Pages &operator=(const Pages &) = delete;

  bool shared() const noexcept { return shared_; }
  void *allocate(std::size_t size, bool counted);
  // Gives the block at `block` back; a pointer inside a block of an owned
  // pool but not at its start releases nothing.  Returns true when an
  // orphaned owned pool has no block left and must be deleted.
  bool release(Page *page, void *block) noexcept;
  // Every page back to the heap, whatever they still hold (owned pools).
  void release_all_pages() noexcept;

  bool orphaned = false;
  std::int64_t live = 0;  // counted blocks (owned pools)

 private:
  Page *new_page(std::size_t cls);
  void enlist(Page *page) noexcept;
  void unlist(Page *page) noexcept;

  Heap &heap_;
  const bool shared_;
  Page *with_room_[kClassCount] = {};
  std::vector<Page *> held_;  // owned pools: every page they hold
};

class Heap {
 public:
  Heap() : shared_pages_(*this, true) {}

  void *allocate(std::size_t size) {
    if (size == 0) size = 1;
#if defined(ZERK2_POOL_DISABLED)
    return allocate_large(size);
#else
    if (size > kSmallLimit) return allocate_large(size);
    std::lock_guard<std::mutex> lock(mutex_);
    return shared_pages_.allocate(size, true);
#endif
  }

  void release(void *block) noexcept {
    if (block == nullptr) return;
#if defined(ZERK2_POOL_DISABLED)
    std::lock_guard<std::mutex> lock(mutex_);
    release_large_locked(block);
#else
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    if (!chunks_.contains(address & kChunkMask)) {
      std::lock_guard<std::mutex> lock(mutex_);
      release_large_locked(block);
      return;
    }
    Page *page = reinterpret_cast<Page *>(address & kPageMask);
    Pages *owner = page->owner;
    if (!owner->shared()) {
      // An owned pool: its owner's thread, no lock.
      if (owner->release(page, block)) delete_owned(owner);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    owner->release(page, block);
#endif
  }

  IfxMemoryStats stats() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return IfxMemoryStats{live_blocks_ + owned_live_.load(std::memory_order_relaxed), pool_bytes_,
                          large_bytes_};
  }

  // Owned pools.
  Pages *create_owned();
  void delete_owned(Pages *pages) noexcept;
  // Whether address lies in a chunk of pages (not on the system heap).
  bool in_pages(std::uintptr_t address) const noexcept {
    return chunks_.contains(address & kChunkMask);
  }
  void count_owned(std::int64_t n) noexcept { owned_live_.fetch_add(n, std::memory_order_relaxed); }

  // Pages, for either kind of pool.  The caller of take_page holds the lock
  // for the process-wide pool; an owned pool's calls take it here.
  void *take_page(bool locked);
  void give_page(Page *page, bool locked) noexcept;
  void count_live(std::int64_t n) noexcept { live_blocks_ += n; }

 private:
  void *allocate_large(std::size_t size) {
    void *raw = std::calloc(1, sizeof(LargeHeader) + size);
    if (raw == nullptr) throw std::bad_alloc();
    auto *header = static_cast<LargeHeader *>(raw);
    header->size = size;
    std::lock_guard<std::mutex> lock(mutex_);
    ++live_blocks_;
    large_bytes_ += static_cast<std::int64_t>(size);
    return header + 1;
  }

  void release_large_locked(void *block) noexcept {
    auto *header = static_cast<LargeHeader *>(block) - 1;
    --live_blocks_;
    large_bytes_ -= static_cast<std::int64_t>(header->size);
    std::free(header);
  }

  void *take_page_locked();

  std::mutex mutex_;
  ChunkTable chunks_;
  std::vector<void *> spare_pages_;
  char *chunk_next_ = nullptr;
  char *chunk_end_ = nullptr;
  std::int64_t live_blocks_ = 0;
  std::int64_t pool_bytes_ = 0;
  std::int64_t large_bytes_ = 0;
  std::atomic<std::int64_t> owned_live_{0};
  Pages shared_pages_;
};

void *Heap::take_page(bool locked) {
  if (locked) return take_page_locked();
  std::lock_guard<std::mutex> lock(mutex_);
  return take_page_locked();
}

void *Heap::take_page_locked() {
  pool_bytes_ += static_cast<std::int64_t>(kPageSize);
  if (!spare_pages_.empty()) {
    void *page = spare_pages_.back();
    spare_pages_.pop_back();
    return page;
  }
  if (chunk_next_ == chunk_end_) {
    // Map twice the size and trim, to get a chunk aligned to its size.
    void *raw =
        mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
      pool_bytes_ -= static_cast<std::int64_t>(kPageSize);
      throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kChunkSize - 1) & kChunkMask;
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t tail = start + 2 * kChunkSize - (aligned + kChunkSize);
    if (tail > 0) munmap(reinterpret_cast<void *>(aligned + kChunkSize), tail);
    if (!chunks_.insert(aligned)) {
      munmap(reinterpret_cast<void *>(aligned), kChunkSize);
      pool_bytes_ -= static_cast<std::int64_t>(kPageSize);
      throw std::bad_alloc();
    }
    chunk_next_ = reinterpret_cast<char *>(aligned);
    chunk_end_ = chunk_next_ + kChunkSize;
  }
  void *page = chunk_next_;
  chunk_next_ += kPageSize;
  return page;
}

// An empty page's memory goes back to the system; its address range stays
// with the pool for the next page of any class.
void Heap::give_page(Page *page, bool locked) noexcept {
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (!locked) lock.lock();
  pool_bytes_ -= static_cast<std::int64_t>(kPageSize);
  madvise(page, kPageSize, MADV_DONTNEED);
  try {
    spare_pages_.push_back(page);
  } catch (...) {
    // Without room to remember it the page's range is simply not reused.
  }
}

void *Pages::allocate(std::size_t size, bool counted) {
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
  // A kept block counts as live in its page, so the page stays while the
  // pool does; it is not counted among the pool's blocks.
  ++page->live;
  if (page->live == page->capacity) unlist(page);
  if (counted) {
    if (shared_) {
      heap_.count_live(1);
    } else {
      ++live;
      heap_.count_owned(1);
    }
  }
  std::memset(block, 0, page->block_size);
  return block;
}

bool Pages::release(Page *page, void *block) noexcept {
  const auto offset = static_cast<std::size_t>(static_cast<char *>(block) -
                                               (reinterpret_cast<char *>(page) + kFirstBlock));
  if (!shared_ && offset % page->block_size != 0) return false;  // inside a block
  auto *node = static_cast<FreeNode *>(block);
  node->next = page->free;
  page->free = node;
  --page->live;
  if (shared_) {
    heap_.count_live(-1);
  } else {
    --live;
    heap_.count_owned(-1);
  }
  if (page->live == 0 && (page->prev != nullptr || page->next != nullptr || !page->listed)) {
    // Empty and not the only page of its class with room: give it back.
    // The last page with room stays, so that a class that oscillates
    // around one block does not map and unmap a page each time.
    if (page->listed) unlist(page);
    if (!shared_) {
      auto it = std::find(held_.begin(), held_.end(), page);
      if (it != held_.end()) {
        *it = held_.back();
        held_.pop_back();
      }
    }
    heap_.give_page(page, shared_);
  } else if (!page->listed) {
    enlist(page);
  }
  return !shared_ && orphaned && live == 0;
}

void Pages::release_all_pages() noexcept {
  for (Page *page : held_) heap_.give_page(page, false);
  held_.clear();
  std::fill(std::begin(with_room_), std::end(with_room_), nullptr);
}

Page *Pages::new_page(std::size_t cls) {
  if (!shared_) held_.reserve(held_.size() + 1);
  void *raw = heap_.take_page(shared_);
  auto *page = static_cast<Page *>(raw);
  page->prev = page->next = nullptr;
  page->free = nullptr;
  page->owner = this;
  page->block_size = static_cast<std::uint32_t>(class_size(cls));
  page->capacity = static_cast<std::uint32_t>((kPageSize - kFirstBlock) / page->block_size);
  page->live = 0;
  page->bumped = 0;
  page->cls = static_cast<std::uint32_t>(cls);
  page->listed = false;
  enlist(page);
  if (!shared_) held_.push_back(page);
  return page;
}

void Pages::enlist(Page *page) noexcept {
  Page *&head = with_room_[page->cls];
  page->prev = nullptr;
  page->next = head;
  if (head != nullptr) head->prev = page;
  head = page;
  page->listed = true;
}

void Pages::unlist(Page *page) noexcept {
  Page *&head = with_room_[page->cls];
  if (page->prev != nullptr)
    page->prev->next = page->next;
  else
    head = page->next;
  if (page->next != nullptr) page->next->prev = page->prev;
  page->prev = page->next = nullptr;
  page->listed = false;
}

// The heap is process-wide by nature; so is its stand-in.  Constructed on
// first use and never destroyed, so that blocks released during static
// destruction still find it.
Heap &heap() {
  static Heap *instance = new Heap();
  return *instance;
}

}  // namespace memory_impl

// An owned pool is its pages.
class IfxOwnedPool : public memory_impl::Pages {
 public:
  using Pages::Pages;
};

namespace memory_impl {

Pages *Heap::create_owned() { return new IfxOwnedPool(*this, false); }

void Heap::delete_owned(Pages *pages) noexcept {
  pages->release_all_pages();
  delete static_cast<IfxOwnedPool *>(pages);
}

}  // namespace memory_impl

using memory_impl::heap;

void *ifx_alloc_block(std::size_t Size) { return heap().allocate(Size); }

void ifx_free_block(void *Block) noexcept { heap().release(Block); }

IfxMemoryStats ifx_memory_stats() noexcept { return heap().stats(); }

IfxOwnedPool *ifx_pool_create() {
#if defined(ZERK2_POOL_DISABLED)
  return nullptr;
#else
  return static_cast<IfxOwnedPool *>(heap().create_owned());
#endif
}

void *ifx_pool_alloc(IfxOwnedPool *Pool, std::size_t Size, bool Kept) {
  if (Size == 0) Size = 1;
  if (Size > kIfxPoolMaxBlock) throw std::bad_alloc();
  return Pool->allocate(Size, !Kept);
}

void ifx_pool_release(IfxOwnedPool *Pool) noexcept {
  if (Pool == nullptr) return;
  Pool->orphaned = true;
  if (Pool->live == 0) heap().delete_owned(Pool);
}

IfxOwnedPool *ifx_pool_of(const void *Block, std::size_t *BlockSize) noexcept {
#if defined(ZERK2_POOL_DISABLED)
  (void)Block;
  (void)BlockSize;
  return nullptr;
#else
  const auto address = reinterpret_cast<std::uintptr_t>(Block);
  if (Block == nullptr || !heap().in_pages(address)) return nullptr;
  const auto *page = reinterpret_cast<const memory_impl::Page *>(address & memory_impl::kPageMask);
  if (page->owner->shared()) return nullptr;
  if (BlockSize != nullptr) *BlockSize = page->block_size;
  return static_cast<IfxOwnedPool *>(page->owner);
#endif
}

}  // namespace zerk2
