// CSysTableDict: the table dictionary of a resource template (ISysTableDict), one SysTableDict
// row. Loading copies the row over the bag. Thread safety as CComObjBag.
#pragma once

#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysTableDict.h"

class CSysTableDict : public CComObjBag<ISysTableDict> {
public:
    CString GetTableName() override { return Text(L"TABLENAME"); }
    CString GetTableChnName() override { return Text(L"TABLECHNNAME"); }
    CString GetKeyFieldName() override { return Text(L"KEYFIELDNAME"); }
    CString GetCodeFieldName() override { return Text(L"CODEFIELDNAME"); }
    CString GetNameFieldName() override { return Text(L"NAMEFIELDNAME"); }
    CString GetAreaFieldName() override { return Text(L"AREAFIELDNAME"); }
    CString GetGroupFieldName() override { return Text(L"GROUPFIELDNAME"); }
    CString GetUnionidNameSep() override { return Text(L"UNIONIDNAMESEP"); }
    int GetLoginsertFlag() override { return Int(L"LOGINSERTFLAG"); }
    int GetLogupdateFlag() override { return Int(L"LOGUPDATEFLAG"); }
    int GetLogdeleteFlag() override { return Int(L"LOGDELETEFLAG"); }
    unsigned long long GetChangeCount() override { return BagChangeCount(); }
};
