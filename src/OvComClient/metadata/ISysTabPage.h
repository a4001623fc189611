// ISysTabPage: a tab page of a multi-page, a row of SYSMPAGETAB merged with its TabPageProp
// document, with its cells (owned) and its root splitter (owned by the multi-page). Operations in
// the interface's fixed order: the properties, then GetCells, GetSplitCell, GetRootSpliter.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXSysTabSpliter;
class ISysMPageCell;

// clang-format off
#define ORVO_SYSTABPAGE_PROPS(X) \
    X(Int, TabPageID) \
    X(Int, MPageID) \
    X(Text, TabPageCode) \
    X(Text, TabPageLabel) \
    X(Int, LegendID) \
    X(Int, PowerID) \
    X(Text, TabPageProp) \
    X(Text, LoadExpress) \
    X(Int, LoadDataFlag) \
    X(Int, TabPageType) \
    X(Int, TabPageOrder) \
    X(Int, ShortCutBarID)
// clang-format on

class ISysTabPage : public IComObjBase {
public:
    ~ISysTabPage() override;

    ORVO_SYSTABPAGE_PROPS(ORVO_DECLARE_GETTER)
    // Appends the page's cells to list; their number (0 and list unchanged without cells).
    virtual int GetCells(CArray<ISysMPageCell*>& list) = 0;
    // The first cell whose PAGESPLITID reads as splitId; null when none.
    virtual ISysMPageCell* GetSplitCell(int splitId) = 0;
    // The root splitter; null when the page has none.
    virtual COXSysTabSpliter* GetRootSpliter() = 0;
};
