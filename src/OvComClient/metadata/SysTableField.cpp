// CSysTableField: loading and the references.
#include "OvComClient/metadata/SysTableField.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysTableFields.h"

// Loads a field's bag and resolves its reference by RefType: 1 a status dictionary, 2 a resource
// template, 3 a field of the same collection, each looked up by RefID. A getter for another type
// answers null.
IMPLEMENT_DYNCREATE(CSysTableField, CObject)

int CSysTableField::InitProps(COXObject* row) {
    LoadRowAndDocument(row, L"FieldProp");
    // Comes after the merge, which reads the document from this entry.
    SetText(L"FieldProp", L"");
    return 1;
}

ISysTableField* CSysTableField::GetRefField() {
    if (GetRefType() != 3 || !m_owner)
        return nullptr;
    return m_owner->GetFieldByID(GetRefID());
}

IResObject* CSysTableField::GetRefResObject() {
    if (GetRefType() != 2)
        return nullptr;
    IComClientObject* metadata = GetClientObject();
    // Looked up anew at each call, so changes to RefID or RefResAtPos take effect at once.
    return metadata ? metadata->GetResObject(GetRefID(), GetRefResAtPos(), nullptr) : nullptr;
}

ISysStatusDict* CSysTableField::GetRefStatusDict() {
    if (GetRefType() != 1)
        return nullptr;
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetSysStatusDict(GetRefID()) : nullptr;
}
