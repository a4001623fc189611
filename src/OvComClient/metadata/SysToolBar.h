// CSysToolBar: a tool bar (ISysToolBar) owning its buttons. Loading copies the row over the bag and
// merges ToolBarProp. Thread safety as CComObjBag; buttons are loaded before the bar is shared.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysToolBar.h"
#include "OvComClient/metadata/ISysToolBarBtn.h"

class CSysToolBar : public CComObjBag<ISysToolBar> {
    DECLARE_DYNCREATE(CSysToolBar)

public:
    CSysToolBar() = default;
    ~CSysToolBar() override;

    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"ToolBarProp", false);
        return 1;
    }
    int LoadButtons(COXRecordSet* rows) override;
    ORVO_SYSTOOLBAR_PROPS(ORVO_DEFINE_GETTER)
    CArray<ISysToolBarBtn*>& GetButtons() override { return m_buttons; }

private:
    CArray<ISysToolBarBtn*> m_buttons;
};
