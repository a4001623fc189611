// CSysPropBag<Interface>: the property bag behind a metadata descriptor. It serves the five
// IComObjBase operations over one COXObject (names without regard to case) and gives the
// descriptor its text and integer readings. A reading of an absent property adds it with empty
// text and answers empty text or 0; integers read as COXStringHelper::ParseINT reads them.
// Release deletes the descriptor. Not thread-safe: a descriptor is loaded once, then only read.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Object.h"

template <class Interface>
class CSysPropBag : public Interface, public CObject {
public:
    // Copies the row's pairs whose key is not empty over the bag; 1.
    int InitProps(COXObject* row) override {
        m_props.Append(row);
        return 1;
    }
    void Release() override { delete this; }
    CString GetProp(const wchar_t* name) override { return m_props[name]; }
    void SetProp(const wchar_t* name, const wchar_t* value) override {
        m_props.SetAt(name, value ? value : L"");
    }
    COXObject* GetProps() override { return &m_props; }

protected:
    CString Text(const wchar_t* name) { return m_props[name]; }
    int Int(const wchar_t* name) { return COXStringHelper::ParseINT(m_props[name]); }
    // Empties the bag, copies the row's pairs whose key is not empty, then copies the pairs of
    // the property document held under documentName over them (an unreadable document is logged
    // by the parser and adds nothing).
    void LoadRowAndDocument(COXObject* row, const wchar_t* documentName) {
        m_props.ClearAll();
        m_props.Append(row);
        CString document = m_props.GetValue(documentName);
        if (document.IsEmpty())
            return;
        COXObject parsed;
        if (COXStringHelper::ParseProperty(document, &parsed, 0))
            m_props.Append(&parsed);
    }

    COXObject m_props;
};
