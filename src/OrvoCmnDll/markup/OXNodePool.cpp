// OXNodePool of OXNodePool.h: a free list per size class on each thread.
#include "OrvoCmnDll/markup/OXNodePool.h"

#include <array>

namespace {

// Sanitizer builds give every block to the heap, so that the sanitizer sees each one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Sizes are rounded up to a multiple of kStep; larger blocks are not kept.
constexpr std::size_t kStep = 16;
constexpr std::size_t kLargest = 256;
constexpr std::size_t kClasses = kLargest / kStep;
// What one thread keeps at most: about the nodes of a large page.
constexpr std::size_t kKeptBytes = 2 << 20;

struct FreeBlock {
    FreeBlock* next;
};

std::size_t ClassOf(std::size_t size) {
    return size == 0 ? 0 : (size - 1) / kStep;
}

// Set once the thread's lists are gone, for nodes freed by later thread-exit destructors.
thread_local bool t_listsGone = false;

struct FreeLists {
    std::array<FreeBlock*, kClasses> heads{};
    std::size_t keptBytes = 0;

    ~FreeLists() {
        t_listsGone = true;
        for (FreeBlock*& head : heads) {
            while (head) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
    }
};

thread_local FreeLists t_lists;

}  // namespace

namespace OXNodePool {

void* TryAllocate(std::size_t size) noexcept {
    if (!kPooled || size > kLargest)
        return ::operator new(size, std::nothrow);
    const std::size_t index = ClassOf(size);
    if (!t_listsGone) {
        FreeLists& lists = t_lists;
        if (FreeBlock* block = lists.heads[index]) {
            lists.heads[index] = block->next;
            lists.keptBytes -= (index + 1) * kStep;
            return block;
        }
    }
    return ::operator new((index + 1) * kStep, std::nothrow);
}

void* Allocate(std::size_t size) {
    if (void* block = TryAllocate(size))
        return block;
    throw std::bad_alloc();
}

void Release(void* block, std::size_t size) noexcept {
    if (!block)
        return;
    if (kPooled && size <= kLargest && !t_listsGone) {
        const std::size_t index = ClassOf(size);
        FreeLists& lists = t_lists;
        if (lists.keptBytes + (index + 1) * kStep <= kKeptBytes) {
            auto* free = static_cast<FreeBlock*>(block);
            free->next = lists.heads[index];
            lists.heads[index] = free;
            lists.keptBytes += (index + 1) * kStep;
            return;
        }
    }
    ::operator delete(block);
}

}  // namespace OXNodePool
