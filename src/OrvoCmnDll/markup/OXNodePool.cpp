// OXNodePool of OXNodePool.h: a free list per size class on each thread.
#include "OrvoCmnDll/markup/OXNodePool.h"
#include "OrvoPlatform/core/Sanitizer.h"

#include <array>

namespace {

constexpr bool kPooled = !kAddressSanitized;

// Blocks of up to kLargest bytes are kept, by the heap's own size classes: the heap's chunks
// grow by kStep and carry an 8-byte header, so a class holds the blocks whose chunk is the same
// and its blocks are asked of the heap at the chunk's full usable size, which costs nothing more.
constexpr std::size_t kStep = 16;
constexpr std::size_t kHeader = 8;
constexpr std::size_t kLargest = 256;
constexpr std::size_t kClasses = (kLargest + kHeader + kStep - 1) / kStep + 1;
// What one thread keeps at most: about the nodes of a large page.
constexpr std::size_t kKeptBytes = 2 << 20;

struct FreeBlock {
    FreeBlock* next;
};

std::size_t ClassOf(std::size_t size) {
    return (size + kHeader + kStep - 1) / kStep;
}

// The usable size of a class's blocks, what the heap is asked for.
std::size_t BlockSize(std::size_t index) {
    return index * kStep - kHeader;
}

// A thread's lists: plain data, so that reaching them costs no guard.
struct FreeLists {
    enum State { kUnused, kActive, kGone };
    std::array<FreeBlock*, kClasses> heads;
    std::size_t keptBytes;
    State state;
};

// In the static TLS block (the library is loaded with the program), so that reaching the lists
// costs no __tls_get_addr call per node.
[[gnu::tls_model("initial-exec")]] thread_local FreeLists t_lists;

// Frees the thread's kept blocks when it ends; made on the thread's first use of its lists.
// Nodes freed after that (by later thread-end destructors) go back to the heap.
struct ListsOwner {
    bool armed = false;
    ~ListsOwner() {
        t_lists.state = FreeLists::kGone;
        for (FreeBlock*& head : t_lists.heads) {
            while (head) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
        t_lists.keptBytes = 0;
    }
};

[[gnu::tls_model("initial-exec")]] thread_local ListsOwner t_owner;

// The thread's lists, or null once they are gone.
FreeLists* Lists() {
    FreeLists& lists = t_lists;
    if (lists.state == FreeLists::kActive)
        return &lists;
    if (lists.state == FreeLists::kGone)
        return nullptr;
    t_owner.armed = true;
    lists.state = FreeLists::kActive;
    return &lists;
}

}  // namespace

namespace OXNodePool {

void* TryAllocate(std::size_t size) noexcept {
    if (!kPooled || size > kLargest)
        return ::operator new(size, std::nothrow);
    const std::size_t index = ClassOf(size);
    if (FreeLists* lists = Lists()) {
        if (FreeBlock* block = lists->heads[index]) {
            lists->heads[index] = block->next;
            // The list runs through the last tree's nodes in the order they were freed, which
            // the heap scattered: the next pop's read is a cache miss unless asked for now.
            __builtin_prefetch(block->next);
            lists->keptBytes -= BlockSize(index);
            return block;
        }
    }
    return ::operator new(BlockSize(index), std::nothrow);
}

void* Allocate(std::size_t size) {
    if (void* block = TryAllocate(size))
        return block;
    throw std::bad_alloc();
}

void Release(void* block, std::size_t size) noexcept {
    if (!block)
        return;
    FreeLists* lists = kPooled && size <= kLargest ? Lists() : nullptr;
    const std::size_t index = ClassOf(size);
    if (lists && lists->keptBytes + BlockSize(index) <= kKeptBytes) {
        auto* free = static_cast<FreeBlock*>(block);
        free->next = lists->heads[index];
        lists->heads[index] = free;
        lists->keptBytes += BlockSize(index);
        return;
    }
    ::operator delete(block);
}

}  // namespace OXNodePool
