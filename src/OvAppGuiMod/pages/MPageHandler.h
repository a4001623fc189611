// CMPageHandler: the act handler of the multi-page windows (the tabbed view, the wizard, the
// outlook frame, the list page options): its context name and act message name, the page's cached
// variables and context values (arguments of every context it builds), the cells' context builder,
// and the tabbed view's six actions over an IMPageTabs (the window's tabs).
//
// Thread safety: GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "OvAppGuiMod/pages/MPageRouter.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"
#include "OvAppGuiMod/pages/OXMPageCellsOwner.h"

namespace MultTabPage {

// The tabs the tabbed view's actions work on.
class IMPageTabs {
public:
    virtual ~IMPageTabs() = default;
    // Activates (and shows) the tab of the tab page; false when no tab has it.
    virtual bool ActivateTabPage(int tabPageId) = 0;
    virtual void ShowTab(int index, bool show) = 0;
    virtual void SetTabLabel(int index, const CString& label) = 0;
    // Writes the status bar pane of the indicator; false without one.
    virtual bool SetStatusBarPaneText(int indicatorId, const CString& text) = 0;
};

class CMPageHandler : public COXHandlerBase, public IMPageCellOwner {
public:
    // contextName: the context of the act instances it runs; windowNameFormat: the act message's
    // receiver name ("MPAGETABVIEW-%d").
    CMPageHandler(const CString& contextName, const CString& windowNameFormat);

    // The tabbed view's actions at indexes 0-5 over the tabs.
    void AddTabActions(IMPageTabs* tabs);
    // The one action "CallActiveMPageTabPage" (outlook frame).
    void AddActivateAction(IMPageTabs* tabs);
    // "CallSaveMPageTabValues": answers "" and changes nothing.
    void AddSaveTabValuesAction();

    // Sets the creation context; loads "PAM_PRESETVALUES" into the context values and
    // "PAM_MUTIPAGE_CACHEVAR" into the cache. 0 when the text does not load.
    int Init(const CString& contextXml);
    CMPageRouter& GetRouter() { return m_router; }
    COXObject& GetContextValues() { return m_contextValues; }
    void SetContextName(const CString& name) { m_contextName = name; }

    // IMPageCellOwner
    CString BuildCellContext(int actInstId, COXObject* args) override;
    ISysActInstContext* GetOwnerContext() override { return GetOwnContext(); }

    // A window that may take a dealer's act message: the act instance it runs and its handle.
    struct DealerCandidate {
        int actInsId = 0;
        HWND window = nullptr;
    };
    // The dealer query (5142) of a multi-page window: once per window (its mark), the first
    // candidate whose act instance is the dealer's destination for that message (the window's own
    // act instance first) takes it when the dealer's "IFEXPRESSION" (macros from the cached
    // variables, the message's variables and "MPAGE_TABINDEX") holds; a failed condition is left
    // in the query. Both mark the query handled. False when no candidate matched.
    bool AnswerDealer(DEALERMSGCONTEXT* query, HWND self, const std::vector<DealerCandidate>& candidates,
                      int tabIndex);

    // The act list "PAM_ACTINSTIDS" (or the B/C/D lists picked by "PAM_HANDLECASEEXPR") with
    // "PAM_ACTINSPARAMS" as values.
    CString HandleMultiActInsIDs(ISysActInstContext& context);

    // Where the act instances of the window's tool bars take the chosen rows from: source adds
    // what the record list the window shows offers act instances with these parameter values
    // (joined); nothing without such a list.
    using OfferSource = std::function<void(const CString& paramsText, COXObject& values)>;
    void SetOfferSource(OfferSource source) { m_offerSource = std::move(source); }
    // Runs the act instances of a tool-bar element as HandleActInstIDs does, each with the values
    // the offer source gives for the list's parameters; the given values win over them.
    BOOL HandleToolBarActInstIDs(const CString& ids, COXObject* values);
    // The context builder of the tool bars' combo boxes: BuildContextCallback with the offered
    // values under the given ones.
    static CString ToolBarContextCallback(COXObject* values, int actInstId, uintptr_t cookie);

protected:
    CString GetWindowNameFormat() const override { return m_windowName; }
    CString GetContextName() const override { return m_contextName; }
    void GetStandardValues(COXObject& values) override;
    COXObject* GetPresetValueBag() override { return &m_contextValues; }

private:
    CString m_contextName;
    CString m_windowName;
    // The offered values for the act instances of the ids, under values (may be null).
    COXObject OfferedValues(const CString& ids, COXObject* values);

    CMPageRouter m_router;
    COXObject m_contextValues;
    OfferSource m_offerSource;
};

}  // namespace MultTabPage
