// CSysTableField: loading and the referred template.
#include "OvComClient/metadata/SysTableField.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/metadata/IComClientObject.h"

IMPLEMENT_DYNCREATE(CSysTableField, CObject)

int CSysTableField::InitProps(COXObject* row) {
    LoadRowAndDocument(row, L"FieldProp");
    m_props.SetAt(L"FieldProp", L"");
    return 1;
}

IResObject* CSysTableField::GetRefResObject() {
    if (GetRefType() != 2)
        return nullptr;
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObject(GetRefID(), Int(L"RefResAtPos"), nullptr) : nullptr;
}
