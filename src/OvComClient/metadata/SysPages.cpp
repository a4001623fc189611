// Multi-pages with their tab pages and cells, and navigation trees with their nodes.
#include <set>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/SysMPage.h"
#include "OvComClient/metadata/SysMPageCell.h"
#include "OvComClient/metadata/SysNavTree.h"
#include "OvComClient/metadata/SysNavTreeNode.h"
#include "OvComClient/metadata/SysTabPage.h"

// Tears down owned children, finds cells and message targets on multi-pages, and fills navigation
// trees from record sets. Each owner's destructor releases the objects in its own list, so
// ownership runs down from multi-page to tab page to cell, and from tree to node. GetMsgActInstIDs
// follows the same path downward, then goes through the client metadata object to the action
// instances of the cells and their dealers.
IMPLEMENT_DYNCREATE(CSysMPage, CObject)
IMPLEMENT_DYNCREATE(CSysTabPage, CObject)
IMPLEMENT_DYNCREATE(CSysMPageCell, CObject)
IMPLEMENT_DYNCREATE(CSysNavTree, CObject)
IMPLEMENT_DYNCREATE(CSysNavTreeNode, CObject)

namespace {

// Catches per child, so one that throws neither keeps the rest from being released nor lets an
// exception escape a calling destructor. Emptying the list afterwards leaves no dangling pointers
// behind.
template <class Child>
void ReleaseAll(CArray<Child*>& children) {
    for (INT_PTR i = 0; i < children.GetSize(); ++i) {
        try {
            children[i]->Release();
        } catch (...) {
        }
    }
    children.RemoveAll();
}

}  // namespace

// ---- Multi-pages ----

CSysMPage::~CSysMPage() {
    ReleaseAll(m_tabPages);
    // A tab page keeps an unowned pointer to its root splitter, so the splitters go only after the
    // pages.
    for (INT_PTR i = 0; i < m_spliters.GetSize(); ++i)
        delete m_spliters[i];
}

// Appends without clearing the caller's list; a null list just asks for the count. The pages still
// belong to the multi-page.
int CSysMPage::GetTabPages(CArray<ISysTabPage*>* list) {
    if (list)
        list->Append(m_tabPages);
    return static_cast<int>(m_tabPages.GetSize());
}

// Returns how many reached instances lie outside this multi-page. A nonzero flag collects the
// dealers' sources, zero their targets. With own {5, 7} and reached {7, 9} the result is 1, yet
// ids receives both 7 and 9; with reached {7} it is 0 and ids stays untouched.
int CSysMPage::GetMsgActInstIDs(int flag, CUIntArray* ids) {
    IComClientObject* metadata = GetClientObject();
    if (!metadata)
        return 0;
    // Sets drop duplicates, so an instance reached through several dealers counts once.
    std::set<int> own;
    std::set<int> reached;
    for (INT_PTR p = 0; p < m_tabPages.GetSize(); ++p) {
        // Declared inside the loop because GetCells appends; a shared array would visit earlier
        // pages' cells again.
        CArray<ISysMPageCell*> cells;
        m_tabPages[p]->GetCells(cells);
        for (INT_PTR c = 0; c < cells.GetSize(); ++c) {
            int actInsId = cells[c]->GetActInsID();
            if (actInsId <= 0)
                continue;
            ISysActInst* actInst = metadata->GetSysActInst(actInsId);
            if (!actInst)
                continue;
            own.insert(actInsId);
            CArray<ISysActDealer*>& dealers = actInst->GetDealers();
            for (INT_PTR d = 0; d < dealers.GetSize(); ++d) {
                int source = COXStringHelper::ParseINT(dealers[d]->GetProp(L"SRCACTINSID"));
                int target = COXStringHelper::ParseINT(dealers[d]->GetProp(L"DSTACTINSID"));
                if (source > 0 && target > 0)
                    reached.insert(flag ? source : target);
            }
        }
    }
    int others = 0;
    for (int id : reached)
        if (!own.count(id))
            ++others;
    // The whole reached set is added, own instances included, so the return value is not the
    // number of ids appended.
    if (others > 0 && ids)
        for (int id : reached)
            ids->Add(static_cast<UINT>(id));
    return others;
}

CSysTabPage::~CSysTabPage() {
    ReleaseAll(m_cells);
}

int CSysTabPage::GetCells(CArray<ISysMPageCell*>& list) {
    list.Append(m_cells);
    return static_cast<int>(m_cells.GetSize());
}

// The first cell in list order wins when several carry the same PAGESPLITID; null when none does.
ISysMPageCell* CSysTabPage::GetSplitCell(int splitId) {
    for (INT_PTR i = 0; i < m_cells.GetSize(); ++i)
        if (COXStringHelper::ParseINT(m_cells[i]->GetProp(L"PAGESPLITID")) == splitId)
            return m_cells[i];
    return nullptr;
}

// ---- Navigation trees ----

CSysNavTree::~CSysNavTree() {
    ReleaseNodes();
}

// m_byId points at the nodes in m_nodes, so both are emptied together.
void CSysNavTree::ReleaseNodes() {
    ReleaseAll(m_nodes);
    m_byId.clear();
}

// Defaults go in first and the load passes false to keep the bag's contents, so the row and
// document override them: a row with HasButtons 0 replaces the default 1, while a missing InfoTip
// stays 1.
int CSysNavTree::InitProps(COXObject* row) {
    static const wchar_t* const kDefaults[][2] = {
        {L"EditLabels", L"0"},   {L"HasButtons", L"1"},  {L"HasLine", L"1"},    {L"LineAtRoot", L"1"},
        {L"SingleExpand", L"0"}, {L"TrackSelect", L"0"}, {L"CheckBoxes", L"0"}, {L"InfoTip", L"1"},
    };
    for (const auto& entry : kDefaults)
        SetProp(entry[0], entry[1]);
    LoadRowAndDocument(row, L"NavTreeProp", false);
    return 1;
}

// Replaces the nodes held so far; null or empty rows leave an empty tree and still return 1.
int CSysNavTree::LoadNodes(COXRecordSet* rows) {
    ReleaseNodes();
    if (!rows || rows->GetCount() == 0)
        return 1;
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* node = new CSysNavTreeNode;
        node->InitProps(rows->GetAt(i));
        m_nodes.Add(node);
        // A repeated id keeps both nodes in m_nodes, which owns them, but the index finds the
        // later one.
        m_byId[node->GetNodeID()] = node;
    }
    return 1;
}
