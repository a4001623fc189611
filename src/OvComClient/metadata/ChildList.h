// CChildList<Child>: the children of a metadata descriptor. It owns them in row order and finds
// them by id and by upper-cased name through hash maps (the platform's CMap). Child is the
// children's interface (an IComObjBase); ownership ends with the child's Release.
//
// Rules shared by every owner:
//   - loading (Clear, then Append per row) indexes every row; a later child with the same id or
//     name takes the map entry, both stay in the list;
//   - Add refuses a null child, a child whose id is indexed and, when asked, one whose name is
//     indexed; a refused child stays the caller's;
//   - Remove of a child in the list takes its map entries and its list entry and releases it; a
//     child that is not in the list changes nothing and is not released;
//   - FindByName upper-cases the name by the bag's ASCII rule (blanks stay).
// Not thread-safe: an owner loads its children before it is shared, then they are only read.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

template <class Child>
class CChildList {
public:
    CChildList() = default;
    CChildList(const CChildList&) = delete;
    CChildList& operator=(const CChildList&) = delete;
    ~CChildList() { Clear(); }

    // Releases every child (a release that throws is caught) and empties the list and the maps.
    void Clear() {
        for (Child* child : m_items) {
            try {
                child->Release();
            } catch (...) {
            }
        }
        m_items.RemoveAll();
        m_byId.RemoveAll();
        m_byName.RemoveAll();
    }
    // Appends a loaded child without indexing it (owners without lookups).
    void Append(Child* child) { m_items.Add(child); }
    // Appends a loaded child and indexes it under the id and the name (upper-cased here; a null
    // name is not indexed).
    void Append(Child* child, int id, const wchar_t* name) {
        m_items.Add(child);
        m_byId[id] = child;
        if (name)
            m_byName[COXObject::MakeKey(name)] = child;
    }
    // Appends and indexes the child unless it is null or its id (or, with uniqueName, its name)
    // is indexed; 1 when added, 0 when refused.
    int Add(Child* child, int id, const wchar_t* name, bool uniqueName) {
        if (!child || m_byId.PLookup(id))
            return 0;
        if (uniqueName && m_byName.PLookup(COXObject::MakeKey(name)))
            return 0;
        Append(child, id, name);
        return 1;
    }
    // Takes the child out and releases it when it is in the list; 1 in both cases.
    int Remove(Child* child) {
        INT_PTR index = IndexOf(child);
        if (index < 0)
            return 1;
        DropEntries<int>(m_byId, child);
        DropEntries<CString>(m_byName, child);
        m_items.RemoveAt(index);
        try {
            child->Release();
        } catch (...) {
        }
        return 1;
    }

    Child* FindById(int id) const {
        Child* const* child = m_byId.PLookup(id);
        return child ? *child : nullptr;
    }
    Child* FindByName(const wchar_t* name) const {
        Child* const* child = m_byName.PLookup(COXObject::MakeKey(name));
        return child ? *child : nullptr;
    }
    INT_PTR IndexOf(const Child* child) const {
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
            if (m_items[i] == child)
                return i;
        return -1;
    }
    // The list in row order, owned by this list.
    CArray<Child*>* Items() { return &m_items; }

private:
    // Removes every entry of the map that points at the child.
    template <class Key, class Map>
    static void DropEntries(Map& map, const Child* child) {
        CArray<Key> keys;
        map.ForEach([&](const Key& key, Child* value) {
            if (value == child)
                keys.Add(key);
        });
        for (const Key& key : keys)
            map.RemoveKey(key);
    }
    CArray<Child*> m_items;
    CMap<int, int, Child*, Child*> m_byId;
    CMap<CString, const CString&, Child*, Child*> m_byName;
};
