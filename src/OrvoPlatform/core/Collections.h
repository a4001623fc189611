// The class library's collections: CArray (growable array), CStringArray, and the hash maps
// CMapStringToString and CMapStringToPtr, and the list CList. Arrays check their indexes and throw
// CInvalidArgException, as the class library does. Maps grow as they fill; a reference to a
// stored value stays valid until that entry is removed or the map is emptied, and
// enumeration visits entries in hash-bucket order. Not thread-safe.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

[[noreturn]] void ThrowBadIndex(INT_PTR index, INT_PTR count);

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray& operator=(const CArray&) = default;
    ~CArray() override = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // Grows with default-constructed (zeroed) elements or cuts to size; growBy is ignored.
    void SetSize(INT_PTR size, INT_PTR growBy = -1) {
        (void)growBy;
        m_data.resize(size > 0 ? static_cast<size_t>(size) : 0);
    }
    void RemoveAll() { m_data.clear(); }
    void FreeExtra() { m_data.shrink_to_fit(); }

    const TYPE& GetAt(INT_PTR index) const { return m_data[Checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_data[Checked(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE element) { m_data[Checked(index)] = element; }
    TYPE& ElementAt(INT_PTR index) { return m_data[Checked(index)]; }
    const TYPE& ElementAt(INT_PTR index) const { return m_data[Checked(index)]; }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE* GetData() { return m_data.data(); }
    const TYPE* GetData() const { return m_data.data(); }

    // Sets the element, growing the array first when index lies past its end.
    void SetAtGrow(INT_PTR index, ARG_TYPE element) {
        if (index < 0)
            ThrowBadIndex(index, GetSize());
        if (index >= GetSize())
            SetSize(index + 1);
        m_data[static_cast<size_t>(index)] = element;
    }
    // Appends; returns the new element's index.
    INT_PTR Add(ARG_TYPE element) {
        m_data.push_back(element);
        return GetSize() - 1;
    }
    // Appends every element of other; returns the index of the first one appended.
    INT_PTR Append(const CArray& other) {
        INT_PTR first = GetSize();
        m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
        return first;
    }
    void Copy(const CArray& other) {
        if (this != &other)
            m_data = other.m_data;
    }
    // Inserts count copies at index; an index past the end grows the array first.
    void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
        if (index < 0 || count < 0)
            ThrowBadIndex(index, GetSize());
        if (index > GetSize())
            SetSize(index);
        m_data.insert(m_data.begin() + index, static_cast<size_t>(count), element);
    }
    void InsertAt(INT_PTR index, const CArray* other) {
        if (index < 0 || !other)
            ThrowBadIndex(index, GetSize());
        if (index > GetSize())
            SetSize(index);
        std::vector<TYPE> copy = other->m_data;
        m_data.insert(m_data.begin() + index, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        if (index < 0 || count < 0 || index + count > GetSize())
            ThrowBadIndex(index, GetSize());
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }

    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

private:
    size_t Checked(INT_PTR index) const {
        if (index < 0 || index >= GetSize())
            ThrowBadIndex(index, GetSize());
        return static_cast<size_t>(index);
    }

    std::vector<TYPE> m_data;
};

class CStringArray : public CArray<CString, const CString&> {
public:
    ~CStringArray() override;
};

using CWordArray = CArray<WORD, WORD>;
using CDWordArray = CArray<DWORD, DWORD>;
using CUIntArray = CArray<UINT, UINT>;
using CByteArray = CArray<BYTE, BYTE>;
using CPtrArray = CArray<void*, void*>;

namespace orvo_detail {
// Hash of a map key; text keys hash the same whether given as CString or as a pointer.
size_t MapHash(std::wstring_view key);
inline size_t MapHash(const CString& key) {
    return MapHash(key.view());
}
inline size_t MapHash(const wchar_t* key) {
    return MapHash(std::wstring_view(key ? key : L""));
}
template <class K>
requires(std::is_integral_v<K> || std::is_pointer_v<K> || std::is_enum_v<K>) size_t MapHash(K key) {
    return std::hash<K>()(key);
}
}  // namespace orvo_detail

// Hash map from KEY to VALUE (the class library's CMap). Keys compare with ==.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    struct Node {
        Node* next;
        size_t hash;
        KEY key;
        VALUE value;
    };

public:
    CMap() = default;
    CMap(const CMap& other) : CObject(other) { CopyFrom(other); }
    CMap& operator=(const CMap& other) {
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_count); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_count == 0; }
    // Grows with every call that may change the pairs (each non-const access, found or not), so
    // that one map read twice with the same count holds the same pairs; a copy starts anew.
    // Atomic: several threads may look up (non-const, changing nothing) in one map at once.
    size_t GetChangeCount() const { return m_changes.load(std::memory_order_relaxed); }

    // True and value set when the key is present; value untouched otherwise.
    template <class K = ARG_KEY>
    BOOL Lookup(const K& key, VALUE& value) const {
        const Node* node = Find(key);
        if (!node)
            return FALSE;
        value = node->value;
        return TRUE;
    }
    // The stored value, or null when the key is absent.
    template <class K = ARG_KEY>
    VALUE* PLookup(const K& key) {
        Touch();
        Node* node = Find(key);
        return node ? &node->value : nullptr;
    }
    template <class K = ARG_KEY>
    const VALUE* PLookup(const K& key) const {
        const Node* node = Find(key);
        return node ? &node->value : nullptr;
    }
    // The stored value; an absent key is first inserted with a default (zero) value.
    template <class K = ARG_KEY>
    VALUE& operator[](const K& key) {
        Touch();
        const size_t hash = orvo_detail::MapHash(key);
        if (Node* node = Find(key, hash))
            return node->value;
        return Insert(KEY(key), hash)->value;
    }
    // The same with the key's hash as MapHash gives it, for a caller that keeps the key's hash.
    template <class K = ARG_KEY>
    VALUE& AtHashed(const K& key, size_t hash) {
        Touch();
        if (Node* node = Find(key, hash))
            return node->value;
        return Insert(KEY(key), hash)->value;
    }
    template <class K = ARG_KEY>
    const VALUE* PLookupHashed(const K& key, size_t hash) const {
        const Node* node = Find(key, hash);
        return node ? &node->value : nullptr;
    }
    template <class K = ARG_KEY>
    void SetAt(const K& key, ARG_VALUE value) {
        (*this)[key] = value;
    }
    template <class K = ARG_KEY>
    BOOL RemoveKey(const K& key) {
        Touch();
        if (m_buckets.empty())
            return FALSE;
        size_t hash = orvo_detail::MapHash(key);
        for (Node** link = &m_buckets[hash % m_buckets.size()]; *link; link = &(*link)->next) {
            if ((*link)->hash == hash && (*link)->key == key) {
                std::unique_ptr<Node> gone(*link);
                *link = gone->next;
                --m_count;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        Touch();
        for (Node*& head : m_buckets) {
            while (head)
                std::unique_ptr<Node> gone(std::exchange(head, head->next));
        }
        m_buckets.clear();
        m_count = 0;
    }

    // Enumeration: pos = GetStartPosition(); while (pos) GetNextAssoc(pos, key, value);
    POSITION GetStartPosition() const { return ToPosition(FirstFrom(0)); }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        const Node* node = reinterpret_cast<const Node*>(pos);
        key = node->key;
        value = node->value;
        pos = ToPosition(Next(node));
    }
    // Visits every pair: f(const KEY & key, const VALUE & value).
    template <class F>
    void ForEach(F&& f) const {
        for (const Node* node = FirstFrom(0); node; node = Next(node))
            f(node->key, node->value);
    }

    // Sizes an empty table up front; the table grows on its own anyway.
    void InitHashTable(UINT size, BOOL = TRUE) {
        if (m_count == 0 && size > 0)
            m_buckets.assign(size, nullptr);
    }
    UINT GetHashTableSize() const { return static_cast<UINT>(m_buckets.size()); }

private:
    static POSITION ToPosition(const Node* node) {
        return reinterpret_cast<POSITION>(const_cast<Node*>(node));
    }
    void Touch() { m_changes.fetch_add(1, std::memory_order_relaxed); }

    template <class K>
    Node* Find(const K& key) const {
        return m_buckets.empty() ? nullptr : Find(key, orvo_detail::MapHash(key));
    }
    template <class K>
    Node* Find(const K& key, size_t hash) const {
        if (m_buckets.empty())
            return nullptr;
        for (Node* node = m_buckets[hash % m_buckets.size()]; node; node = node->next)
            if (node->hash == hash && node->key == key)
                return node;
        return nullptr;
    }
    const Node* FirstFrom(size_t bucket) const {
        for (; bucket < m_buckets.size(); ++bucket)
            if (m_buckets[bucket])
                return m_buckets[bucket];
        return nullptr;
    }
    const Node* Next(const Node* node) const {
        return node->next ? node->next : FirstFrom(node->hash % m_buckets.size() + 1);
    }
    Node* Insert(KEY key, size_t hash) {
        if (m_count + 1 > m_buckets.size())
            Grow();
        Node*& head = m_buckets[hash % m_buckets.size()];
        head = new Node{head, hash, std::move(key), VALUE()};
        ++m_count;
        return head;
    }
    // Relinks the nodes into about twice as many buckets; the nodes themselves stay put.
    void Grow() {
        std::vector<Node*> buckets(m_buckets.empty() ? 17 : m_buckets.size() * 2 + 1, nullptr);
        for (Node* head : m_buckets) {
            while (head) {
                Node* node = std::exchange(head, head->next);
                Node*& slot = buckets[node->hash % buckets.size()];
                node->next = slot;
                slot = node;
            }
        }
        m_buckets.swap(buckets);
    }
    void CopyFrom(const CMap& other) {
        other.ForEach([this](const KEY& key, const VALUE& value) { (*this)[key] = value; });
    }

    std::vector<Node*> m_buckets;
    size_t m_count = 0;
    std::atomic<size_t> m_changes{0};
};

class CMapStringToString : public CMap<CString, const wchar_t*, CString, const wchar_t*> {
public:
    ~CMapStringToString() override;
};

class CMapStringToPtr : public CMap<CString, const wchar_t*, void*, void*> {
public:
    ~CMapStringToPtr() override;
};

// Doubly linked list (the class library's CList); POSITION names a node.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct Node {
        Node* prev;
        Node* next;
        TYPE data;
    };

public:
    CList() = default;
    CList(const CList& other) : CObject(other) { AddTail(&other); }
    CList& operator=(const CList& other) {
        if (this != &other) {
            RemoveAll();
            AddTail(&other);
        }
        return *this;
    }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_count); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_count == 0; }

    // Head and tail of an empty list raise CInvalidArgException.
    TYPE& GetHead() { return NonEmpty(m_head)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_head)->data; }
    TYPE& GetTail() { return NonEmpty(m_tail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_tail)->data; }

    POSITION AddHead(ARG_TYPE element) { return Link(nullptr, m_head, element); }
    POSITION AddTail(ARG_TYPE element) { return Link(m_tail, nullptr, element); }
    void AddTail(const CList* other) {
        for (const Node* n = other ? other->m_head : nullptr; n; n = n->next)
            AddTail(n->data);
    }
    TYPE RemoveHead() { return Unlink(NonEmpty(m_head)); }
    TYPE RemoveTail() { return Unlink(NonEmpty(m_tail)); }
    void RemoveAll() {
        while (m_head)
            std::unique_ptr<Node> gone(std::exchange(m_head, m_head->next));
        m_tail = nullptr;
        m_count = 0;
    }

    POSITION GetHeadPosition() const { return ToPosition(m_head); }
    POSITION GetTailPosition() const { return ToPosition(m_tail); }
    // The element at pos; pos moves to the next (or previous) node, null after the last.
    TYPE& GetNext(POSITION& pos) { return Step(pos, true)->data; }
    const TYPE& GetNext(POSITION& pos) const { return Step(pos, true)->data; }
    TYPE& GetPrev(POSITION& pos) { return Step(pos, false)->data; }
    const TYPE& GetPrev(POSITION& pos) const { return Step(pos, false)->data; }
    TYPE& GetAt(POSITION pos) { return FromPosition(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return FromPosition(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE element) { FromPosition(pos)->data = element; }
    void RemoveAt(POSITION pos) { Unlink(FromPosition(pos)); }
    POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
        if (!pos)
            return AddHead(element);
        Node* at = FromPosition(pos);
        return Link(at->prev, at, element);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
        if (!pos)
            return AddTail(element);
        Node* at = FromPosition(pos);
        return Link(at, at->next, element);
    }
    // The first node from startAfter (exclusive) whose element equals value; null when none.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        const Node* n = startAfter ? FromPosition(startAfter)->next : m_head;
        for (; n; n = n->next)
            if (n->data == value)
                return ToPosition(n);
        return nullptr;
    }
    // The node at a 0-based index; null when out of range.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0)
            return nullptr;
        const Node* n = m_head;
        while (n && index-- > 0)
            n = n->next;
        return ToPosition(n);
    }

private:
    static POSITION ToPosition(const Node* node) {
        return reinterpret_cast<POSITION>(const_cast<Node*>(node));
    }
    static Node* FromPosition(POSITION pos) {
        if (!pos)
            throw CInvalidArgException(L"Null list position.");
        return reinterpret_cast<Node*>(pos);
    }
    static Node* NonEmpty(Node* node) {
        if (!node)
            throw CInvalidArgException(L"The list is empty.");
        return node;
    }
    static Node* Step(POSITION& pos, bool forward) {
        Node* node = FromPosition(pos);
        pos = ToPosition(forward ? node->next : node->prev);
        return node;
    }
    POSITION Link(Node* prev, Node* next, ARG_TYPE element) {
        Node* node = new Node{prev, next, element};
        (prev ? prev->next : m_head) = node;
        (next ? next->prev : m_tail) = node;
        ++m_count;
        return ToPosition(node);
    }
    TYPE Unlink(Node* node) {
        std::unique_ptr<Node> gone(node);
        (node->prev ? node->prev->next : m_head) = node->next;
        (node->next ? node->next->prev : m_tail) = node->prev;
        --m_count;
        return std::move(node->data);
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    size_t m_count = 0;
};

using CPtrList = CList<void*, void*>;
