// CSysTableDict: the table dictionary of a resource template (ISysTableDict), one SysTableDict row.
// Loading copies the row over the bag. Not thread-safe (see CSysPropBag).
#pragma once

#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/SysPropBag.h"

class CSysTableDict : public CSysPropBag<ISysTableDict> {
public:
    CString GetTableName() override { return Text(L"TableName"); }
    CString GetKeyFieldName() override { return Text(L"KeyFieldName"); }
    CString GetNameFieldName() override { return Text(L"NameFieldName"); }
    int GetLoginsertFlag() override { return Int(L"LoginsertFlag"); }
    int GetLogupdateFlag() override { return Int(L"LogupdateFlag"); }
    int GetLogdeleteFlag() override { return Int(L"LogdeleteFlag"); }
};
