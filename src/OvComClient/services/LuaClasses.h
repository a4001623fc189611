// The script classes and their holders. Scripts see three classes, each a global table named
// after it that is also the metatable of its objects ("__name", "__index", "__newindex", "__gc",
// the methods, and "__call" in its own metatable as the constructor):
//   COXRecord       CLuaObject       COXRecord(), COXRecordPtr(record); FromXML, ToXML,
//                                    RemoveAll, GetValue, SetValue
//   COXRecordSet    CLuaRecordSet    COXRecordSet(); FromXML, ToXML, AddRecord, RemoveAll,
//                                    GetCount, GetAt
//   COXStringArray  CLuaStringArray  COXStringArray(); Split, Union, RemoveAll, GetCount, GetAt,
//                                    Add
// An object made by a constructor belongs to the script (val2user): the holder deletes it when
// the collector or the closing state destroys the holder. A record from GetAt is borrowed from
// its set (ptr2user) under the set's lease: once the set deletes its records (RemoveAll, FromXML,
// its destruction) the lease has ended, and every use of the borrowed record raises a script
// error instead of reaching freed memory.
// Not thread-safe: objects belong to the thread of their run.
#pragma once

#include <memory>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace lua_tinker {

// The base of every holder; its only operation is the virtual destructor.
class user {
public:
    virtual ~user() = default;
};

// Owns the object: made with the holder, deleted by its destructor.
template <class T>
class val2user : public user {
public:
    val2user() : m_p(new T) {}
    explicit val2user(T* object) : m_p(object) {}
    ~val2user() override { delete m_p; }
    val2user(const val2user&) = delete;
    val2user& operator=(const val2user&) = delete;

    T* m_p;
};

// Borrows the object: its destructor deletes nothing. The object may be used only while the
// lease its owner gave lives; the owner ends the lease before it deletes what it lent.
template <class T>
class ptr2user : public user {
public:
    ptr2user(T* object, std::weak_ptr<const void> lease) : m_p(object), m_lease(std::move(lease)) {}

    bool IsLent() const { return !m_lease.expired(); }

    T* m_p;
    std::weak_ptr<const void> m_lease;
};

// COXRecord: a property bag under case-insensitive names.
class CLuaObject : public COXObject {
public:
    CLuaObject() = default;
    // A copy of the pairs of other whose key is not empty.
    explicit CLuaObject(const COXObject* other) : COXObject(other) {}

    // Merges the pairs of a record's XML form; 1, or 0 for empty or malformed text (the pairs
    // stay).
    int FromXML(const wchar_t* xml) { return COXObject::FromXML(xml); }
    CString ToXML() { return COXObject::ToXML(); }
    // Removes every pair; 1.
    int RemoveAll() { return ClearAll(); }
    CString GetValue(const wchar_t* name) { return COXObject::GetValue(name); }
    void SetValue(const wchar_t* name, const wchar_t* value) { COXObject::SetValue(name, value); }
};

// COXRecordSet: owns its records.
class CLuaRecordSet : public CArray<CLuaObject*, CLuaObject*> {
public:
    CLuaRecordSet() = default;
    ~CLuaRecordSet() override;
    CLuaRecordSet(const CLuaRecordSet&) = delete;
    CLuaRecordSet& operator=(const CLuaRecordSet&) = delete;

    // Deletes every record, then adds one per row element of the "RECORD" list (a malformed
    // document leaves the set empty); 1.
    int FromXML(const wchar_t* xml);
    // A result document with the list "RECORD" of "RECORD_ITEM" elements, one per record.
    CString ToXML();
    // Appends a record filled from a record's XML form (empty when nothing fills it); its index.
    int AddRecord(const wchar_t* xml);
    // Deletes every record; a failure on one does not stop the others.
    void RemoveAll();
    int GetCount() { return static_cast<int>(GetSize()); }
    // The record at the 0-based index, still owned by the set; throws outside 0..count-1.
    CLuaObject* GetAt(int index);
    // The lease under which the records are lent: it ends whenever the set deletes its records,
    // and a new one starts with the next loan.
    std::weak_ptr<const void> Lease();

private:
    std::shared_ptr<const void> m_lease;
};

// COXStringArray.
class CLuaStringArray : public CStringArray {
public:
    // Appends the non-empty pieces of the text between separators.
    void Split(const wchar_t* text, const wchar_t* separator);
    CString Union(const wchar_t* separator);
    void RemoveAll() { CStringArray::RemoveAll(); }
    int GetCount() { return static_cast<int>(GetSize()); }
    // Empty text outside 0..count-1.
    CString GetAt(int index);
    int Add(const wchar_t* text) { return static_cast<int>(CStringArray::Add(CString(text ? text : L""))); }
};

}  // namespace lua_tinker
