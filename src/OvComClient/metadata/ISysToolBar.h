// ISysToolBar: a tool bar, one row of SYSTOOLBAR merged with its ToolBarProp document, with its
// buttons (owned). Operations in the interface's fixed order: LoadButtons, the properties, then
// GetButtons.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXRecordSet;
class ISysToolBarBtn;

// clang-format off
#define ORVO_SYSTOOLBAR_PROPS(X) \
    X(Int, ToolBarID) \
    X(Text, ToolBarCode) \
    X(Text, ToolBarName) \
    X(Int, ToolBarType) \
    X(Int, LoadActInsID) \
    X(Int, LegendID) \
    X(Int, SmallIcon) \
    X(Int, EnableToolTips) \
    X(Int, EnableCustomize) \
    X(Int, ShowTextLabel) \
    X(Int, TextAlign) \
    X(Text, ToolBarProp)
// clang-format on

class ISysToolBar : public IComObjBase {
public:
    ~ISysToolBar() override;

    // Releases the buttons held, then makes one per row in row order; 1.
    virtual int LoadButtons(COXRecordSet* rows) = 0;
    ORVO_SYSTOOLBAR_PROPS(ORVO_DECLARE_GETTER)
    // The buttons in DISPORDER, owned by the bar.
    virtual CArray<ISysToolBarBtn*>& GetButtons() = 0;
};
