// The memory of parse-tree nodes and of their child and attribute lists: small blocks freed by a
// thread are kept on that thread (up to a bound) and handed out again to its next parse, so that
// a page's many small objects do not each go through the heap's own bins. Blocks of any thread
// may be freed on any other; they are plain heap blocks, so what is not kept goes back to the
// heap at once, and a thread's kept blocks are freed when it ends. Sanitizer builds keep none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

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

// A list of pointers in 16 bytes, its room in the pool: one entry is held in the list itself,
// so that an element with one child or one attribute needs no block for its list.
template <class T>
class COXNodeList {
    static_assert(std::is_pointer_v<T>);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = T const*;

    COXNodeList() noexcept { m_one = nullptr; }
    COXNodeList(std::initializer_list<T> values) : COXNodeList() {
        for (T value : values)
            push_back(value);
    }
    COXNodeList(const COXNodeList&) = delete;
    COXNodeList& operator=(const COXNodeList&) = delete;
    ~COXNodeList() { FreeRoom(); }

    std::size_t size() const noexcept { return m_nSize; }
    bool empty() const noexcept { return m_nSize == 0; }
    T* data() noexcept { return m_nCapacity > 1 ? m_pRoom : &m_one; }
    T const* data() const noexcept { return m_nCapacity > 1 ? m_pRoom : &m_one; }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + m_nSize; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + m_nSize; }
    T operator[](std::size_t index) const noexcept { return data()[index]; }
    T back() const noexcept { return data()[m_nSize - 1]; }

    void reserve(std::size_t count) {
        if (count > m_nCapacity)
            Grow(count);
    }
    void push_back(T value) {
        if (m_nSize == m_nCapacity)
            Grow(NextRoom());
        data()[m_nSize++] = value;
    }
    void pop_back() noexcept { --m_nSize; }
    iterator insert(const_iterator at, T value) {
        const std::size_t index = static_cast<std::size_t>(at - data());
        if (m_nSize == m_nCapacity)
            Grow(NextRoom());
        T* room = data();
        for (std::size_t i = m_nSize; i > index; --i)
            room[i] = room[i - 1];
        room[index] = value;
        ++m_nSize;
        return room + index;
    }
    // Appends [first, last), which must not lie in this list.
    void insert(const_iterator at, const_iterator first, const_iterator last) {
        if (at != end()) {
            for (; first != last; ++first, ++at)
                at = insert(at, *first);
            return;
        }
        const std::size_t count = static_cast<std::size_t>(last - first);
        if (m_nSize + count > m_nCapacity)
            Grow(std::max(m_nSize + count, NextRoom()));
        T* room = data();
        for (std::size_t i = 0; i < count; ++i)
            room[m_nSize + i] = first[i];
        m_nSize += static_cast<unsigned int>(count);
    }
    iterator erase(const_iterator at) noexcept {
        T* room = data();
        const std::size_t index = static_cast<std::size_t>(at - room);
        for (std::size_t i = index + 1; i < m_nSize; ++i)
            room[i - 1] = room[i];
        --m_nSize;
        return room + index;
    }
    // Empties the list; its room stays.
    void clear() noexcept { m_nSize = 0; }
    void swap(COXNodeList& other) noexcept {
        std::swap(m_pRoom, other.m_pRoom);
        std::swap(m_nSize, other.m_nSize);
        std::swap(m_nCapacity, other.m_nCapacity);
    }

private:
    // The room after a full one: three (the smallest heap block), then twice as much.
    std::size_t NextRoom() const noexcept { return m_nCapacity > 1 ? 2 * std::size_t{m_nCapacity} : 3; }
    void Grow(std::size_t count) {
        auto* room = static_cast<T*>(OXNodePool::Allocate(count * sizeof(T)));
        const T* from = data();
        for (std::size_t i = 0; i < m_nSize; ++i)
            room[i] = from[i];
        FreeRoom();
        m_pRoom = room;
        m_nCapacity = static_cast<unsigned int>(count);
    }
    void FreeRoom() noexcept {
        if (m_nCapacity > 1)
            OXNodePool::Release(m_pRoom, m_nCapacity * sizeof(T));
    }

    union {
        T m_one;
        T* m_pRoom;
    };
    unsigned int m_nSize = 0;
    unsigned int m_nCapacity = 1;
};
