// ISysStatusBar: a status bar, one row of SysStatusBar merged with its StatusBarProp document,
// with its panes (owned). Operations in the interface's fixed order: LoadPanes, GetPanes, then
// the properties.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXRecordSet;
class ISysStatusBarPane;

// clang-format off
#define ORVO_SYSSTATUSBAR_PROPS(X) \
    X(Int, StatusBarID) \
    X(Text, StatusBarCode) \
    X(Text, StatusBarName) \
    X(Text, StatusBarProp)
// clang-format on

class ISysStatusBar : public IComObjBase {
public:
    ~ISysStatusBar() override;

    // Releases the panes held, then makes one per row in row order; 1.
    virtual int LoadPanes(COXRecordSet* rows) = 0;
    // The panes in DispOrder, owned by the bar.
    virtual CArray<ISysStatusBarPane*>& GetPanes() = 0;
    ORVO_SYSSTATUSBAR_PROPS(ORVO_DECLARE_GETTER)
};
