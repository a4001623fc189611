// CSysTableDict: the table dictionary of a resource template (ISysTableDict), one SysTableDict
// row. Loading copies the row over the bag. Thread safety as CComObjBag.
#pragma once

#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysTableDict.h"

class CSysTableDict : public CComObjBag<ISysTableDict> {
public:
    CString GetTableName() override { return Text(L"TableName"); }
    CString GetTableChnName() override { return Text(L"TableChnName"); }
    CString GetKeyFieldName() override { return Text(L"KeyFieldName"); }
    CString GetCodeFieldName() override { return Text(L"CodeFieldName"); }
    CString GetNameFieldName() override { return Text(L"NameFieldName"); }
    CString GetAreaFieldName() override { return Text(L"AreaFieldName"); }
    CString GetGroupFieldName() override { return Text(L"GroupFieldName"); }
    CString GetUnionidNameSep() override { return Text(L"UnionidNameSep"); }
    int GetLoginsertFlag() override { return Int(L"LoginsertFlag"); }
    int GetLogupdateFlag() override { return Int(L"LogupdateFlag"); }
    int GetLogdeleteFlag() override { return Int(L"LogdeleteFlag"); }
};
