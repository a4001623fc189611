// CSysResLink: one link of a resource template (ISysResLink), a SYSRESLINK row. Loading empties
// the bag first. Thread safety as CComObjBag.
#pragma once

#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysResLink.h"

class CSysResLink : public CComObjBag<ISysResLink> {
public:
    int InitProps(COXObject* row) override {
        LoadRow(row);
        return 1;
    }
    int GetResLinkID() override { return Int(L"ResLinkID"); }
    int GetSysResID() override { return Int(L"SysResID"); }
    int GetLinkResID() override { return Int(L"LinkResID"); }
    CString GetResLinkCode() override { return Text(L"ResLinkCode"); }
    CString GetResLinkName() override { return Text(L"ResLinkName"); }
    int GetResLinkType() override { return Int(L"ResLinkType"); }
    CString GetSysResField() override { return Text(L"SysResField"); }
    CString GetLinkResField() override { return Text(L"LinkResField"); }
};
