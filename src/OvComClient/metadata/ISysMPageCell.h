// ISysMPageCell: a cell of a tab page, a row of SYSMPAGETABCELL: a window made by the act instance
// ActInsID. A row may also carry PAGESPLITID, the splitter pane that holds the cell (GetProp).
// Column getters in the interface's fixed order.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

// clang-format off
#define ORVO_SYSMPAGECELL_PROPS(X) \
    X(Int, CellID) \
    X(Int, MPageID) \
    X(Int, TabPageID) \
    X(Int, CreateType) \
    X(Text, CellRect) \
    X(Int, CellOrder) \
    X(Text, CellName) \
    X(Int, ActInsID) \
    X(Text, REMARK)
// clang-format on

class ISysMPageCell : public IComObjBase {
public:
    ~ISysMPageCell() override;

    ORVO_SYSMPAGECELL_PROPS(ORVO_DECLARE_GETTER)
};
