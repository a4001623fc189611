// CMPageRouter: what the tabbed multi-page view and the wizard decide without a window: the cached
// variables of the page ("PAM_MUTIPAGE_CACHEVAR"), whether a tab change is announced, the context
// name, and the once-only broadcast of an act message to the hosted windows.
//
// Thread safety: none; GUI thread.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"

struct MPAGECTRLVARCONTEXT;

namespace MultTabPage {

class CMPageRouter {
public:
    // Merges the variables of the "PAM_MUTIPAGE_CACHEVAR" text (wrapped in that element unless it
    // names it after its first character) into the cache, overwriting; 1 when read, 0 for empty or
    // unreadable text (cache unchanged).
    int LoadCachedVars(const CString& text);
    COXObject& GetCachedVars() { return m_cache; }

    // The variables of the tab change message (a copy of the cache plus "MPAGE_TABINDEX"), or
    // false when index is the tab last announced (nothing to send).
    bool TakeTabChange(int index, COXObject& variables);
    int GetLastActiveTab() const { return m_lastTab; }

    // "CTX_MPageTabedView_%s" with the multi-page name, "CTX_MPageTabedView" without one.
    static CString ContextName(const CString& mpageName);

    // Sends the message to each window at most once, never back to sender: the hosted windows
    // in order, then, for each, the windows nested inside it (children(window)). The windows sent to.
    using Window = long long;
    std::vector<Window> Broadcast(Window sender, const std::vector<Window>& hosted,
                                  const std::function<std::vector<Window>(Window)>& children,
                                  const std::function<void(Window)>& send) const;

    // Cache control (5144 wParam 1): unless the request is found or already marked by this window
    // (mark: its handle as decimal text), marks it; the first tab holding a cell of the requested
    // act instance (tabActInsIds, tab by tab) marks it found and values(tab, bag) fills the
    // request's bag from that tab's windows. True when this view found it.
    static bool SearchCacheControl(MPAGECTRLVARCONTEXT& request, const CString& mark,
                                   const std::vector<std::vector<int>>& tabActInsIds,
                                   const std::function<void(size_t tab, COXObject& bag)>& values);

private:
    COXObject m_cache;
    int m_lastTab = -1;
};

}  // namespace MultTabPage
