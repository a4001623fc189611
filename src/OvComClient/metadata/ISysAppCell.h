// ISysAppCell: an application cell, a row of SysAppCell (class id 1022): a docked or embedded
// work area that the main frame makes at start-up by running ActInsID, then the act instances of
// ToolBarActInsIDs (comma-separated) for its tool bars. Column getters in the interface's fixed
// order; CreateType and CellRect are the frame's codes, stored unchanged.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

// clang-format off
#define ORVO_SYSAPPCELL_PROPS(X) \
    X(Int, AppCellID) \
    X(Int, CreateType) \
    X(Text, CellRect) \
    X(Text, CellName) \
    X(Int, ActInsID) \
    X(Text, ToolBarActInsIDs) \
    X(Int, PowerID)
// clang-format on

class ISysAppCell : public IComObjBase {
public:
    ~ISysAppCell() override;

    ORVO_SYSAPPCELL_PROPS(ORVO_DECLARE_GETTER)
};
