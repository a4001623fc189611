// CComObjBag<Interface>: the one implementation of the five IComObjBase operations over a
// COXObject bag, the base of every bag-backed descriptor (Interface derives from IComObjBase).
// Header-only, so that other modules build descriptors on it without linking this module.
//
// Values are text under case-insensitive names. Readings of an absent name add it with empty text
// and answer empty text or 0; an integer reads as COXStringHelper::ParseINT reads the text (its
// leading decimal integer, 0 for empty or non-numeric text); integer setters write "%d".
// Release deletes the object.
//
// Thread safety: several threads may read one descriptor at once. The lookup-or-insert of a
// reading holds a lock of the object and writes only when the name is absent; loading and the
// setters hold it too. The bag handed out by GetProps is not locked: a shared descriptor is changed
// through SetProp, never through GetProps. Every change, also through GetProps, grows
// BagChangeCount.
#pragma once

#include <mutex>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"

template <class Interface>
class CComObjBag : public Interface, public CObject {
public:
    CComObjBag() = default;
    CComObjBag(const CComObjBag&) = delete;
    CComObjBag& operator=(const CComObjBag&) = delete;

    // Copies the row's pairs whose name is not empty over the bag; 1.
    int InitProps(COXObject* row) override {
        ScopedLock<BasicLock<std::mutex>> hold(m_bagLock);
        m_props.Append(row);
        return 1;
    }
    void Release() override { delete this; }
    CString GetProp(const wchar_t* name) override { return Text(name); }
    void SetProp(const wchar_t* name, const wchar_t* value) override {
        ScopedLock<BasicLock<std::mutex>> hold(m_bagLock);
        m_props.SetAt(name, value ? value : L"");
    }
    COXObject* GetProps() override { return &m_props; }
    // The bag's change count (COXObject's): the descriptors whose interface has GetChangeCount
    // answer it. A reading of an absent name counts too (it adds the name), so a count settles once
    // every name asked for is present. The count is atomic and read without the bag's lock: a
    // change that happened before the reading is seen, and one made meanwhile may or may not be,
    // as with the lock.
    unsigned long long BagChangeCount() const { return m_props.GetChangeCount(); }

protected:
    // The text of the name; an absent name is added with empty text.
    CString Text(const wchar_t* name) {
        ScopedLock<BasicLock<std::mutex>> hold(m_bagLock);
        if (const CString* value = m_props.Find(name))
            return *value;
        m_props.SetAt(name, L"");
        return CString();
    }
    int Int(const wchar_t* name) {
        ScopedLock<BasicLock<std::mutex>> hold(m_bagLock);
        if (const CString* value = m_props.Find(name))
            return COXStringHelper::ParseINT(value->GetString());
        m_props.SetAt(name, L"");
        return 0;
    }
    void SetText(const wchar_t* name, const wchar_t* value) { SetProp(name, value); }
    void SetInt(const wchar_t* name, int value) { SetProp(name, COXStringHelper::toString(value)); }

    // Loading: empties the bag (unless emptyFirst is false), copies the row's pairs whose name is
    // not empty, then copies the pairs of the property document held under documentName over
    // them. An unreadable document is logged by the parser and adds nothing.
    void LoadRowAndDocument(COXObject* row, const wchar_t* documentName, bool emptyFirst = true) {
        ScopedLock<BasicLock<std::mutex>> hold(m_bagLock);
        if (emptyFirst)
            m_props.ClearAll();
        m_props.Append(row);
        if (!documentName)
            return;
        CString document = m_props.GetValue(documentName);
        if (document.IsEmpty())
            return;
        COXObject parsed;
        if (COXStringHelper::ParseProperty(document, &parsed, 0))
            m_props.Append(&parsed);
    }
    // Loading: empties the bag and copies the row's pairs whose name is not empty.
    void LoadRow(COXObject* row) { LoadRowAndDocument(row, nullptr); }

    COXObject m_props;

private:
    BasicLock<std::mutex> m_bagLock;
};
