// CSysStatusBar: a status bar (ISysStatusBar) owning its panes. Loading copies the row over the bag
// and merges StatusBarProp. Thread safety as CComObjBag; panes are loaded before the bar is shared.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysStatusBar.h"
#include "OvComClient/metadata/ISysStatusBarPane.h"

class CSysStatusBar : public CComObjBag<ISysStatusBar> {
    DECLARE_DYNCREATE(CSysStatusBar)

public:
    CSysStatusBar() = default;
    ~CSysStatusBar() override;

    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"StatusBarProp", false);
        return 1;
    }
    int LoadPanes(COXRecordSet* rows) override;
    CArray<ISysStatusBarPane*>& GetPanes() override { return m_panes; }
    ORVO_SYSSTATUSBAR_PROPS(ORVO_DEFINE_GETTER)

private:
    CArray<ISysStatusBarPane*> m_panes;
};
