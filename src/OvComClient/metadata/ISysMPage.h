// ISysMPage: a multi-page, one row of SysMPage merged with its MPAGEPROP document: its tab pages
// (owned) and every splitter of its load (owned). Operations in the interface's fixed order:
// GetTabPages, GetMsgActInstIDs, then the properties.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysTabPage;

// clang-format off
#define ORVO_SYSMPAGE_PROPS(X) \
    X(Int, MPageID) \
    X(Text, MPageCode) \
    X(Text, MPageName) \
    X(Text, MPageTitle) \
    X(Int, MPageType) \
    X(Int, TabsLocation) \
    X(Int, TabsStyle) \
    X(Int, TabsAutoColor) \
    X(Int, FlatFrame) \
    X(Int, TabsBorderSize) \
    X(Int, HideNoTabs) \
    X(Int, HideSingleTab) \
    X(Int, ActiveTabBoldFont) \
    X(Int, EnabeSingleSize)
// clang-format on

class ISysMPage : public IComObjBase {
public:
    ~ISysMPage() override;

    // Appends the tab pages to list when it is not null; their number.
    virtual int GetTabPages(CArray<ISysTabPage*>* list) = 0;
    // The act instances reached from the cells through message dealers: with flag non-zero the
    // dealers' sources, with 0 their destinations. Answers how many of them are not the cells'
    // own act instances; when there are such, ids (when not null) receives every one reached.
    virtual int GetMsgActInstIDs(int flag, CUIntArray* ids) = 0;
    ORVO_SYSMPAGE_PROPS(ORVO_DECLARE_GETTER)
};
