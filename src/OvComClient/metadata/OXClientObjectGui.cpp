// COXClientObject: the GUI descriptors: menus, tool bars, status bars, application cells, multi-pages,
// navigation trees and legends.
#include <algorithm>
#include <unordered_map>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXGuards.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/OXClientObject.h"
#include "OvComClient/metadata/SysAppCell.h"
#include "OvComClient/metadata/SysLegend.h"
#include "OvComClient/metadata/SysMPage.h"
#include "OvComClient/metadata/SysMPageCell.h"
#include "OvComClient/metadata/SysMenuNode.h"
#include "OvComClient/metadata/SysNavTree.h"
#include "OvComClient/metadata/SysStatusBar.h"
#include "OvComClient/metadata/SysTabPage.h"
#include "OvComClient/metadata/SysToolBar.h"
#include "OvComClient/services/ISQLClient.h"

// Builds the GUI descriptors from their configuration rows, one cache and one lock for each kind.
// A get operation looks in its cache, reads the header row, creates and caches the descriptor, and
// then reads the child rows in further queries, so a failed child read leaves a cached descriptor
// with fewer parts. Menus and application cells have no header row and cache their lists directly.
// Menu nodes and application cells are made by class id through CreateById, the others with new.
// Menus are the only recursive kind: LoadMenuLevel calls itself for each node and carries the path
// from the top along.
template <class Interface>
Interface* COXClientObject::CreateById(int classId, const wchar_t* what) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(classId) : nullptr;
    auto* made = dynamic_cast<Interface*>(object);
    // Null both when nothing was created and when the object has another interface. In the second
    // case the object has no other owner, so it is deleted here; in the first the delete does
    // nothing.
    if (!made) {
        delete object;
        g_AppLogger.LogError(L"Cannot create the class %d for %s; the row is skipped", classId, what);
    }
    return made;
}

// ---- Menus ----

CArray<ISysMenuNode*>* COXClientObject::GetSysMenu(int menuId) {
    return Guarded(L"GetSysMenu", static_cast<CArray<ISysMenuNode*>*>(nullptr), [&]() {
        _OX_MUTX_GUARD hold(m_menuLock);
        if (auto it = m_menus.find(menuId); it != m_menus.end())
            return it->second;
        auto* nodes = new CArray<ISysMenuNode*>;
        // From here on the menu id is answered from the map, so a menu without rows or without a
        // client is not queried again while this entry stays.
        m_menus[menuId] = nodes;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nodes;
        CString sql;
        sql.Format(
            L"SELECT * FROM SYSMENUNODE WHERE MENUID=%d AND VISIBLE=1 AND PARENTID=0 ORDER BY NODEORDER ASC",
            menuId);
        COXRecordSet rows;
        if (!client->ReadQueryRecords(sql, &rows, 0, nullptr))
            return nodes;
        for (int i = 0; i < rows.GetCount(); ++i) {
            auto* node = CreateById<ISysMenuNode>(1031, L"a menu node");
            if (!node)
                continue;
            nodes->Add(node);
            node->InitProps(rows.GetAt(i));
            // The node id exists only after InitProps. The path starts with the top node itself,
            // so a row further down that carries the same id is recognized as a cycle.
            std::vector<int> path{node->GetNodeID()};
            // The result is not used: a top node whose sub-nodes cannot be read stays in the menu
            // without them.
            LoadMenuLevel(menuId, node, path);
        }
        return nodes;
    });
}

BOOL COXClientObject::LoadSubMenuNodes(int menuId, ISysMenuNode* parent) {
    return Guarded(L"LoadSubMenuNodes", FALSE, [&]() -> BOOL {
        if (!parent)
            return FALSE;
        // The path from the top: the parent and its ancestors (a cycle among them ends the walk).
        std::vector<int> path;
        // Allows one entry more than the depth limit. With a cycle among the ancestors the walk
        // stops at 33 entries, and LoadMenuLevel then refuses each row, because 33 is not below
        // 32.
        for (ISysMenuNode* node = parent; node && static_cast<int>(path.size()) <= kMaxMenuDepth;
             node = node->GetParentNode()) {
            // Inserted at the front while walking upwards, so the path reads from the top node
            // down and ends with the parent, as LoadMenuLevel builds it itself.
            path.insert(path.begin(), node->GetNodeID());
        }
        return LoadMenuLevel(menuId, parent, path);
    });
}

// Expects path to end with the parent and leaves it unchanged on a normal return. FALSE speaks for
// this level only: a failed read further down shortens that branch, while the levels above still
// answer TRUE.
BOOL COXClientObject::LoadMenuLevel(int menuId, ISysMenuNode* parent, std::vector<int>& path) {
    ISQLClient* client = GetSQLClient();
    if (!client)
        return FALSE;
    CString sql;
    sql.Format(
        L"SELECT * FROM SYSMENUNODE WHERE MENUID=%d AND VISIBLE=1 AND PARENTID=%d ORDER BY NODEORDER ASC",
        menuId, parent->GetNodeID());
    COXRecordSet rows;
    if (!client->ReadQueryRecords(sql, &rows, 0, nullptr))
        return FALSE;
    for (int i = 0; i < rows.GetCount(); ++i) {
        COXObject* row = rows.GetAt(i);
        int nodeId = COXStringHelper::ParseINT(row->GetValue(L"NODEID"));
        // Checks the ancestors only, not the whole menu. With path 10, 20 a row of id 10 below 20
        // is refused, which is what ends the recursion when rows refer to each other; an id
        // already loaded in a neighbouring branch passes.
        if (std::find(path.begin(), path.end(), nodeId) != path.end()) {
            g_AppLogger.LogWarn(L"Menu %d: the node %d is its own ancestor and is not loaded", menuId,
                                nodeId);
            continue;
        }
        // The path length is the level of the parent, so the new node would lie one deeper. At
        // length 31 the node becomes level 32 and is loaded; at length 32 it would be level 33 and
        // is refused.
        if (static_cast<int>(path.size()) >= kMaxMenuDepth) {
            g_AppLogger.LogWarn(L"Menu %d: the node %d lies deeper than %d levels and is not loaded", menuId,
                                nodeId, kMaxMenuDepth);
            continue;
        }
        auto* node = CreateById<ISysMenuNode>(1031, L"a menu node");
        if (!node)
            continue;
        parent->AddSubNode(node);
        node->InitProps(row);
        path.push_back(nodeId);
        LoadMenuLevel(menuId, node, path);
        // Taken off again so that the next row of this level is compared with its own ancestors
        // and not with the sibling just loaded.
        path.pop_back();
    }
    return TRUE;
}

// ---- Tool bars and status bars ----

ISysToolBar* COXClientObject::GetSysToolBar(int toolBarId) {
    return Guarded(L"GetSysToolBar", static_cast<ISysToolBar*>(nullptr), [&]() -> ISysToolBar* {
        _OX_MUTX_GUARD hold(m_toolBarLock);
        if (auto it = m_toolBars.find(toolBarId); it != m_toolBars.end())
            return it->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nullptr;
        CString sql;
        sql.Format(L"SELECT * FROM SYSTOOLBAR WHERE TOOLBARID=%d", toolBarId);
        COXObject header;
        // A query can succeed without finding a row, which leaves the header empty. Both cases
        // answer null and cache nothing, so a tool bar added later is found by a later call.
        if (!client->ReadQueryRecord(sql, &header, 0, nullptr) || header.IsEmpty())
            return nullptr;
        auto* bar = new CSysToolBar;
        bar->InitProps(&header);
        m_toolBars[toolBarId] = bar;
        sql.Format(L"SELECT * FROM SYSTOOLBARBTN WHERE TOOLBARID=%d AND VISIBLE=1 ORDER BY DISPORDER ASC",
                   toolBarId);
        COXRecordSet rows;
        // The bar is already cached, so when this read fails it is served without buttons from now
        // on.
        if (client->ReadQueryRecords(sql, &rows, 0, nullptr))
            bar->LoadButtons(&rows);
        return bar;
    });
}

ISysStatusBar* COXClientObject::GetSysStatusBar(int statusBarId) {
    return Guarded(L"GetSysStatusBar", static_cast<ISysStatusBar*>(nullptr), [&]() -> ISysStatusBar* {
        _OX_MUTX_GUARD hold(m_statusBarLock);
        if (auto it = m_statusBars.find(statusBarId); it != m_statusBars.end())
            return it->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nullptr;
        CString sql;
        sql.Format(L"SELECT * FROM SysStatusBar WHERE StatusBarID=%d", statusBarId);
        COXObject header;
        // Same rule as for tool bars: a failed query and an empty header both end here, before
        // anything is created or cached.
        if (!client->ReadQueryRecord(sql, &header, 0, nullptr) || header.IsEmpty())
            return nullptr;
        auto* bar = new CSysStatusBar;
        bar->InitProps(&header);
        m_statusBars[statusBarId] = bar;
        sql.Format(L"SELECT * FROM SysStatusPane WHERE StatusBarID=%d AND Visible=1 ORDER BY DispOrder ASC",
                   statusBarId);
        COXRecordSet rows;
        if (client->ReadQueryRecords(sql, &rows, 0, nullptr))
            bar->LoadPanes(&rows);
        return bar;
    });
}

// ---- Application cells ----

CArray<ISysAppCell*>* COXClientObject::GetSysAppCells() {
    // Locked outside the guarded part, because the address of the member array is returned even
    // when the read fails or throws. Each caller gets the same array, not a copy.
    _OX_MUTX_GUARD hold(m_appCellLock);
    if (!m_appCells.IsEmpty())
        return &m_appCells;
    // The number returned by the body is not used; callers see the outcome only in whether the
    // array holds cells.
    Guarded(L"GetSysAppCells", 0, [&]() {
        ISQLClient* client = GetSQLClient();
        COXRecordSet rows;
        if (!client ||
            !client->ReadQueryRecords(L"SELECT * FROM SysAppCell WHERE LOADFLAG=1 ORDER BY CELLORDER ASC",
                                      &rows, 0, nullptr))
            return 0;
        for (int i = 0; i < rows.GetCount(); ++i) {
            auto* cell = CreateById<ISysAppCell>(1022, L"an application cell");
            if (!cell)
                continue;
            m_appCells.Add(cell);
            cell->InitProps(rows.GetAt(i));
        }
        return 1;
    });
    return &m_appCells;
}

// ---- Multi-pages and navigation trees ----

ISysMPage* COXClientObject::GetSysMPage(int mpageId) {
    return Guarded(L"GetSysMPage", static_cast<ISysMPage*>(nullptr), [&]() -> ISysMPage* {
        _OX_MUTX_GUARD hold(m_mpageLock);
        if (auto it = m_mpages.find(mpageId); it != m_mpages.end())
            return it->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nullptr;
        CString sql;
        sql.Format(L"SELECT * FROM SysMPage WHERE MPageID=%d", mpageId);
        COXRecordSet header;
        if (!client->ReadQueryRecords(sql, &header, 0, nullptr) || header.GetCount() < 1)
            return nullptr;
        auto* mpage = new CSysMPage;
        mpage->InitProps(header.GetAt(0));
        m_mpages[mpageId] = mpage;

        sql.Format(L"SELECT * FROM SYSMPAGETAB WHERE MPAGEID=%d ORDER BY TABPAGEORDER", mpageId);
        COXRecordSet tabRows;
        // Cells and splitters are attached through their tab pages, so without the tab rows the
        // remaining queries are left out and the page is answered as it is.
        if (!client->ReadQueryRecords(sql, &tabRows, 0, nullptr))
            return mpage;
        std::unordered_map<int, CSysTabPage*> tabs;  // this load only
        for (int i = 0; i < tabRows.GetCount(); ++i) {
            auto* page = new CSysTabPage;
            mpage->AddTabPage(page);
            page->InitProps(tabRows.GetAt(i));
            // Keyed by the id that InitProps has just filled. When two rows carry the same id,
            // both pages are added to the multi-page, but cells and splitters go to the later one.
            tabs[page->GetTabPageID()] = page;
        }

        sql.Format(
            L"SELECT * FROM SYSMPAGETABCELL WHERE MPAGEID=%d AND LOADFLAG=1  ORDER BY TABPAGEID,CELLORDER",
            mpageId);
        COXRecordSet cellRows;
        if (client->ReadQueryRecords(sql, &cellRows, 0, nullptr)) {
            for (int i = 0; i < cellRows.GetCount(); ++i) {
                auto* cell = new CSysMPageCell;
                cell->InitProps(cellRows.GetAt(i));
                auto tab = tabs.find(cell->GetTabPageID());
                // The cell had to be filled first to learn its tab page. One without a loaded tab
                // page has no owner yet, so it is released here; otherwise the tab page receives
                // it.
                if (tab == tabs.end())
                    cell->Release();  // no such tab page
                else
                    tab->second->AddCell(cell);
            }
        }

        sql.Format(
            L"SELECT * FROM SYSMPAGETABSPLIT WHERE TABPAGEID IN (SELECT TABPAGEID FROM SYSMPAGETAB WHERE "
            L"MPAGEID=%d) ORDER BY TABPAGEID,SPLITORDER",
            mpageId);
        COXRecordSet splitRows;
        std::unordered_map<int, COXSysTabSpliter*> spliters;  // this load only
        if (client->ReadQueryRecords(sql, &splitRows, 0, nullptr)) {
            for (int i = 0; i < splitRows.GetCount(); ++i) {
                COXObject* row = splitRows.GetAt(i);
                int splitId = COXStringHelper::ParseINT(row->GetValue(L"PageSplitID"));
                if (spliters.count(splitId))
                    continue;  // the first of an id stays
                auto* spliter = new COXSysTabSpliter;
                spliter->m_nTabPageID = COXStringHelper::ParseINT(row->GetValue(L"TABPAGEID"));
                spliter->m_nSplitType = COXStringHelper::ParseINT(row->GetValue(L"SplitType"));
                spliter->m_nPageSplitID = splitId;
                spliter->m_nParentSplitID = COXStringHelper::ParseINT(row->GetValue(L"ParentSplitID"));
                spliter->m_fInitDispRatio = COXStringHelper::ParseFLOAT(row->GetValue(L"INITDISPRATIO"));
                spliters[splitId] = spliter;
                // The multi-page receives each splitter created here, including those that the
                // second pass links nowhere.
                mpage->AddSpliter(spliter);
            }
        }
        // Linking takes a second pass because a child row may come before its parent. With the
        // rows 7 (parent 5) and 5 (parent 0), the first pass only stores both; this one puts 7
        // among the children of 5 and makes 5 the root of its tab page.
        CArray<COXSysTabSpliter*>& all = mpage->GetSpliters();
        for (INT_PTR i = 0; i < all.GetSize(); ++i) {
            COXSysTabSpliter* spliter = all[i];
            auto tab = tabs.find(spliter->m_nTabPageID);
            if (tab == tabs.end())
                continue;
            if (spliter->m_nParentSplitID < 1)
                tab->second->SetRootSpliter(spliter);
            else if (auto parent = spliters.find(spliter->m_nParentSplitID); parent != spliters.end())
                parent->second->m_arrChildren.Add(spliter);
        }
        return mpage;
    });
}

ISysNavTree* COXClientObject::GetSysNavTree(int treeId) {
    return Guarded(L"GetSysNavTree", static_cast<ISysNavTree*>(nullptr), [&]() -> ISysNavTree* {
        _OX_MUTX_GUARD hold(m_navTreeLock);
        if (auto it = m_navTrees.find(treeId); it != m_navTrees.end())
            return it->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nullptr;
        CString sql;
        sql.Format(L"SELECT * FROM SysNavTree WHERE NavTreeID=%d", treeId);
        COXRecordSet header;
        if (!client->ReadQueryRecords(sql, &header, 0, nullptr) || header.GetCount() < 1)
            return nullptr;
        auto* tree = new CSysNavTree;
        tree->InitProps(header.GetAt(0));
        m_navTrees[treeId] = tree;
        // The node id breaks ties, so nodes with equal NODEORDER keep the same order from one load
        // to the next.
        sql.Format(L"SELECT * FROM SysNavTreeNode where NavTreeID=%d ORDER by NODEORDER,NODEID", treeId);
        COXRecordSet rows;
        // LoadNodes is called only with at least one row; a tree without nodes is still cached and
        // answered.
        if (client->ReadQueryRecords(sql, &rows, 0, nullptr) && rows.GetCount() > 0)
            tree->LoadNodes(&rows);
        return tree;
    });
}

// ---- Legends ----

ISysLegend* COXClientObject::GetSysLegend(int legendId) {
    return Guarded(L"GetSysLegend", static_cast<ISysLegend*>(nullptr), [&]() -> ISysLegend* {
        // Tested before the lock, so ids that stand for no legend neither wait for a load in
        // progress nor reach the database.
        if (legendId <= 0)
            return nullptr;
        _OX_MUTX_GUARD hold(m_legendLock);
        if (auto it = m_legends.find(legendId); it != m_legends.end())
            return it->second;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return nullptr;
        CString sql;
        sql.Format(
            L"SELECT LegendType,LegendShape,LegendName,LegendID,LegendPos FROM SysLegend WHERE LegendID=%d",
            legendId);
        COXObject header;
        // A missing legend leaves no entry behind, so each further call for its id queries again.
        if (!client->ReadQueryRecord(sql, &header, 0, nullptr) || header.IsEmpty())
            return nullptr;
        auto* legend = new CSysLegend;
        legend->InitProps(&header);
        m_legends[legendId] = legend;
        return legend;
    });
}
