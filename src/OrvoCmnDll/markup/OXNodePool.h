// The memory of parse-tree nodes and of their child and attribute lists: small blocks freed by a
// thread are kept on that thread (up to a bound) and handed out again to its next parse, so that
// a page's many small objects do not each go through the heap's own bins. Blocks of any thread
// may be freed on any other; they are plain heap blocks, so what is not kept goes back to the
// heap at once, and a thread's kept blocks are freed when it ends. Sanitizer builds keep none.
#pragma once

#include <cstddef>
#include <new>

namespace OXNodePool {

// A block of at least size bytes, aligned for any object; throws std::bad_alloc.
void* Allocate(std::size_t size);
// The same, or null when there is no memory.
void* TryAllocate(std::size_t size) noexcept;
// Gives back a block of Allocate or TryAllocate; size is the size asked for it.
void Release(void* block, std::size_t size) noexcept;

}  // namespace OXNodePool

// A standard allocator over the pool, for the lists of the tree.
template <class T>
struct COXNodeAllocator {
    using value_type = T;
    COXNodeAllocator() = default;
    template <class U>
    COXNodeAllocator(const COXNodeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(OXNodePool::Allocate(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { OXNodePool::Release(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const COXNodeAllocator<U>&) const noexcept {
        return true;
    }
};
