// CSysMPage: a multi-page (ISysMPage) owning its tab pages and every splitter of its load.
// Loading empties the bag, copies the row and merges MPAGEPROP. The metadata object's loader adds
// the pages and splitters before the multi-page is shared.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysMPage.h"
#include "OvComClient/metadata/ISysTabPage.h"
#include "OvComClient/metadata/OXSysTabSpliter.h"

class CSysMPage : public CComObjBag<ISysMPage> {
    DECLARE_DYNCREATE(CSysMPage)

public:
    CSysMPage() = default;
    // Releases the tab pages and deletes the splitters.
    ~CSysMPage() override;

    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"MPAGEPROP");
        return 1;
    }
    int GetTabPages(CArray<ISysTabPage*>* list) override;
    // Asks the metadata object (GetClientObject) for the cells' act instances.
    int GetMsgActInstIDs(int flag, CUIntArray* ids) override;
    ORVO_SYSMPAGE_PROPS(ORVO_DEFINE_GETTER)

    // Appends a loaded tab page, which then belongs to the multi-page.
    void AddTabPage(ISysTabPage* page) { m_tabPages.Add(page); }
    // Appends a splitter, which then belongs to the multi-page.
    void AddSpliter(COXSysTabSpliter* spliter) { m_spliters.Add(spliter); }
    // Every splitter of the load, linked or not, in row order.
    CArray<COXSysTabSpliter*>& GetSpliters() { return m_spliters; }

private:
    CArray<ISysTabPage*> m_tabPages;
    CArray<COXSysTabSpliter*> m_spliters;
};
