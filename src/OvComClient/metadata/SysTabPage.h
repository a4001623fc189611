// CSysTabPage: a tab page (ISysTabPage) owning its cells; its root splitter belongs to the
// multi-page. Loading empties the bag, copies the row and merges TabPageProp. The multi-page's
// loader adds the cells and sets the root before the page is shared.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysMPageCell.h"
#include "OvComClient/metadata/ISysTabPage.h"

class CSysTabPage : public CComObjBag<ISysTabPage> {
    DECLARE_DYNCREATE(CSysTabPage)

public:
    CSysTabPage() = default;
    ~CSysTabPage() override;

    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"TabPageProp");
        return 1;
    }
    ORVO_SYSTABPAGE_PROPS(ORVO_DEFINE_GETTER)
    int GetCells(CArray<ISysMPageCell*>& list) override;
    ISysMPageCell* GetSplitCell(int splitId) override;
    COXSysTabSpliter* GetRootSpliter() override { return m_root; }

    // Appends a loaded cell, which then belongs to the page.
    void AddCell(ISysMPageCell* cell) { m_cells.Add(cell); }
    void SetRootSpliter(COXSysTabSpliter* root) { m_root = root; }

private:
    CArray<ISysMPageCell*> m_cells;
    COXSysTabSpliter* m_root = nullptr;
};
