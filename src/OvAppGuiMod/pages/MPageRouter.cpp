// CMPageRouter: cached variables, tab changes and broadcasts of the multi-page frames.
#include "OvAppGuiMod/pages/MPageRouter.h"

#include <algorithm>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace MultTabPage {

namespace {
// The hosted windows are depth 0, so 33 levels are served and a list at depth 33 is dropped with a
// warning. Windows that contain each other are stopped by the seen set, not by this limit.
constexpr int kMaxNesting = 32;
}

int CMPageRouter::LoadCachedVars(const CString& text) {
    if (text.IsEmpty())
        return 0;
    CString xml = text;
    // Find counts from 0: "<PAM_MUTIPAGE_CACHEVAR>..." gives 1 and stays as it is, while a missing
    // name (-1) or one without its leading "<" (0) gets the wrapper.
    if (xml.Find(L"PAM_MUTIPAGE_CACHEVAR") < 1)
        xml = L"<PAM_MUTIPAGE_CACHEVAR>" + xml + L"</PAM_MUTIPAGE_CACHEVAR>";
    // Parsed into a separate bag first, so text that fails halfway leaves the cache untouched.
    COXObject read;
    if (!COXStringHelper::ParseProperty(xml, &read, 1))
        return 0;
    m_cache.Append(read);
    return 1;
}

bool CMPageRouter::TakeTabChange(int index, COXObject& variables) {
    if (index == m_lastTab)
        return false;
    // The index is recorded before the caller sends anything, so the same tab asked for again
    // meanwhile is refused. The start value -1 lets tab 0 be announced the first time.
    m_lastTab = index;
    variables = m_cache;
    CString text;
    text.Format(L"%d", index);
    // Set after the copy, so the real index replaces a cached variable of the same name.
    variables.SetAt(L"MPAGE_TABINDEX", text);
    return true;
}

CString CMPageRouter::ContextName(const CString& mpageName) {
    if (mpageName.IsEmpty())
        return L"CTX_MPageTabedView";
    CString name;
    name.Format(L"CTX_MPageTabedView_%s", mpageName.GetString());
    return name;
}

std::vector<CMPageRouter::Window> CMPageRouter::Broadcast(
    Window sender, const std::vector<Window>& hosted,
    const std::function<std::vector<Window>(Window)>& children,
    const std::function<void(Window)>& send) const {
    std::vector<Window> sent;
    // Starting with the sender in the set also keeps the walk from descending through it.
    std::set<Window> seen{sender};
    std::function<void(const std::vector<Window>&, int)> visit = [&](const std::vector<Window>& windows,
                                                                     int depth) {
        if (depth > kMaxNesting) {
            g_AppLogger.LogWarn(L"Multi-page windows nested deeper than %d levels are not reached",
                                kMaxNesting);
            return;
        }
        for (Window window : windows) {
            if (!window || !seen.insert(window).second)
                continue;
            // The window gets the message before its children are listed, so the list reflects
            // what handling it changed. With A holding A1, and B next to A, the order is A, A1, B.
            send(window);
            sent.push_back(window);
            if (children)
                visit(children(window), depth + 1);
        }
    };
    visit(hosted, 0);
    return sent;
}

bool CMPageRouter::SearchCacheControl(MPAGECTRLVARCONTEXT& request, const CString& mark,
                                      const std::vector<std::vector<int>>& tabActInsIds,
                                      const std::function<void(size_t tab, COXObject& bag)>& values) {
    CString visited;
    if (request.bHandled || (request.mapMarks.Lookup(mark, visited) && !visited.IsEmpty()))
        return false;
    // Marked before the id is checked, so a request without a valid act instance also counts as
    // seen by this view.
    request.mapMarks.SetAt(mark, L"1");
    if (request.nActInstID <= 0)
        return false;
    for (size_t tab = 0; tab < tabActInsIds.size(); ++tab) {
        const std::vector<int>& ids = tabActInsIds[tab];
        if (std::find(ids.begin(), ids.end(), request.nActInstID) == ids.end())
            continue;
        // Found even when there is no bag to fill; later tabs with the same act instance are not
        // looked at.
        request.bHandled = 1;
        if (request.pVars && values)
            values(tab, *request.pVars);
        return true;
    }
    return false;
}

}  // namespace MultTabPage
