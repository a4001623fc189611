// CSysResLink: one link of a resource template (ISysResLink), a SYSRESLINK row. Loading empties
// the bag first. Not thread-safe (see CSysPropBag).
#pragma once

#include "OvComClient/metadata/ISysResLink.h"
#include "OvComClient/metadata/SysPropBag.h"

class CSysResLink : public CSysPropBag<ISysResLink> {
public:
    int InitProps(COXObject* row) override {
        m_props.ClearAll();
        m_props.Append(row);
        return 1;
    }
    int GetLinkResID() override { return Int(L"LinkResID"); }
    CString GetSysResField() override { return Text(L"SysResField"); }
    CString GetLinkResField() override { return Text(L"LinkResField"); }
    int GetResLinkType() override { return Int(L"ResLinkType"); }
};
