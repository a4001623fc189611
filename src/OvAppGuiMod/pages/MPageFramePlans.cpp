// The multi-page frame's tool bars and status panes, page cells and outlook pages.
#include "OvAppGuiMod/pages/MPageFramePlans.h"

#include <algorithm>

#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace MultTabPage {

// The result list itself is searched for repeats, so an id keeps its first place: "3,5,3,0" with
// both bars of type 0 gives {3, 5}. Without a typeOf nothing can be confirmed as type 0 and the
// list stays empty.
std::vector<int> CMPageFrameModel::ToolBarsToCreate(const CString& ids,
                                                    const std::function<int(int)>& typeOf) {
    std::vector<int> out;
    CStringArray parts;
    COXStringHelper::Split(ids, L",", parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        int id = COXStringHelper::ParseINT(parts[i]);
        if (id <= 0 || std::find(out.begin(), out.end(), id) != out.end())
            continue;
        if (typeOf && typeOf(id) == 0)
            out.push_back(id);
    }
    return out;
}

CString CMPageFrameModel::VisibleParamName(int toolBarId) {
    CString name;
    name.Format(L"ControlBar%d_Visible", toolBarId);
    return name;
}

int CMPageFrameModel::StatusBarId(const CString& text) {
    return COXStringHelper::ParseINT(text);
}

CString CMPageFrameModel::StatusSection(int statusBarId) {
    CString section;
    section.Format(statusBarId < 10 ? L"STATUSBARS0%d" : L"STATUSBARS%d", statusBarId);
    return section;
}

// Two passes, because the stretch pane must be known before ids are given out. With pane 0
// stretch, 1 plain, 2 hidden and 3 stretch, the first pass settles on 3 and the second gives {100,
// 101, 0}. If pane 3 were plain, pane 0 would keep the stretch and the ids would be {0, 101, 103}.
CMPageFrameModel::PaneIds CMPageFrameModel::AssignPaneIds(const std::vector<PaneRule>& panes) {
    // The first shown Stretch pane; one at position 0 gives way to a later one.
    int stretch = -1;
    for (size_t i = 0; i < panes.size(); ++i) {
        if (!panes[i].shown || !panes[i].stretch)
            continue;
        stretch = static_cast<int>(i);
        if (i > 0)
            break;
    }
    PaneIds ids;
    for (size_t i = 0; i < panes.size(); ++i) {
        if (!panes[i].shown)
            continue;
        // Read before the push below, the size is the index this pane is about to get. When two
        // shown panes share an indicator id, the later one takes the entry.
        ids.indicatorToIndex[panes[i].indicatorId] = static_cast<int>(ids.commandIds.size());
        ids.commandIds.push_back(static_cast<int>(i) == stretch ? 0 : 100 + static_cast<int>(i));
    }
    return ids;
}

// Rows are built in the order of ids, so a bar can join only a bar listed before it. For 1, 2, 3
// with 3 docked to 1 the rows are {1, 3} and {2}; listed as 3, 1, 2, each bar opens its own row.
std::vector<std::vector<int>> CMPageFrameModel::ToolBarRows(const std::vector<int>& ids,
                                                            const std::function<int(int)>& dockTo) {
    std::vector<std::vector<int>> rows;
    for (int id : ids) {
        int beside = dockTo ? dockTo(id) : 0;
        auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<int>& bars) {
            return beside > 0 && beside != id && std::find(bars.begin(), bars.end(), beside) != bars.end();
        });
        if (row != rows.end())
            row->push_back(id);
        else
            rows.push_back({id});
    }
    return rows;
}

// The set flags tell the caller which states to apply; a state whose flag is false holds only its
// default. evaluate is called unchecked, so it must be callable whenever a rule has an active
// expression.
CMPageFrameModel::CommandState CMPageFrameModel::CommandUpdate(
    const ButtonRule& rule, const std::function<bool(const CString&)>& evaluate) {
    CommandState state;
    if (rule.enableControl && !rule.enableExpress.IsEmpty()) {
        state.setEnable = true;
        state.enable = evaluate(rule.enableExpress);
    }
    if (rule.buttonType != 110)
        return state;
    if (rule.checkControl && !rule.checkExpress.IsEmpty()) {
        state.setCheck = true;
        state.check = evaluate(rule.checkExpress);
    }
    // Runs after the check rule and writes the same two fields, so the radio result stands when a
    // button has both.
    if (rule.radioControl && !rule.radioExpress.IsEmpty()) {
        state.setCheck = true;
        state.check = evaluate(rule.radioExpress);
    }
    return state;
}

bool CMPageFrameModel::ToolBarTipText(int buttonType, const CString& tip, CString& text) {
    if (buttonType != 110)
        return false;
    text = tip;
    return true;
}

// A refused call leaves the view unloaded, so a later one can still load it. Once a call has
// answered true, even force answers false.
bool CPageCellPlan::BeginLoad(bool loadDataFlag, bool force) {
    if (m_loaded || !(loadDataFlag || force))
        return false;
    m_loaded = true;
    return true;
}

COXObject CPageCellPlan::CellParams(const COXObject& ownerArgs, const CString& containerHandle,
                                    int actInstFlag, const COXObject* pageValues) {
    COXObject params(ownerArgs);
    params.SetAt(L"PAM_INPLACEWND", containerHandle);
    params.RemoveKey(L"MPAGEID");
    CString flag;
    // The flag travels as decimal text: 0x91 loses 0x80 and 0x10, gains 0x40, and 0x41 is written
    // as "65".
    flag.Format(L"%d", CellCreateFlag(actInstFlag));
    params.SetAt(L"PAM_CREATEFLAG", flag);
    params.Append(pageValues);
    return params;
}

bool COutlookPlan::IsMode2003(bool mode2003, int appSkinStyle) {
    return mode2003 && appSkinStyle != 0 && appSkinStyle != 1 && appSkinStyle != 5;
}

// Starts afresh on each call; the returned reference is to the member list, which the next Build
// changes.
const std::vector<int>& COutlookPlan::Build(const std::vector<Page>& pages) {
    m_tabs.clear();
    m_pending.clear();
    m_shortcut.clear();
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        if (!page.visible || (!page.shortcut && !page.hasCell))
            continue;
        m_tabs.push_back(page.tabPageId);
        m_shortcut[page.tabPageId] = page.shortcut;
        // i is the position in pages, skipped ones counted. If page 0 gets no tab, the first tab
        // is therefore still pending unless it has loadData.
        m_pending[page.tabPageId] = page.shortcut || !(i == 0 || page.loadData);
    }
    return m_tabs;
}

int COutlookPlan::Activate(int tabIndex) {
    if (tabIndex < 0 || tabIndex >= static_cast<int>(m_tabs.size()))
        return 0;
    int page = m_tabs[tabIndex];
    // A shortcut never gets a window here, so its pending mark stays set and IsPending keeps
    // answering true for it.
    if (m_shortcut[page] || !m_pending[page])
        return 0;
    m_pending[page] = false;
    return page;
}

int COutlookPlan::FindTab(int tabPageId) const {
    auto found = std::find(m_tabs.begin(), m_tabs.end(), tabPageId);
    return found == m_tabs.end() ? -1 : static_cast<int>(found - m_tabs.begin());
}

// Uses find rather than the index operator, so asking about an unknown page adds no entry.
bool COutlookPlan::IsPending(int tabPageId) const {
    auto found = m_pending.find(tabPageId);
    return found != m_pending.end() && found->second;
}

}  // namespace MultTabPage
