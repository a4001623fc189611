// COXLogListHandler: the handler of the log list window. It answers one action,
// "CallHandleMultiActInsIDs" (a chain of act instances picked by a case expression over the
// values it is handed), the act message under "OXLogListCtrl-%d" and the dealer query, and builds
// contexts named "CTX_OXLOGLISTCTR". The list itself shows no columns or rows of its own; the
// popup menu bar and grid ids are kept but drive nothing, and the command map stays empty.
//
// Thread safety: GUI thread only.
#pragma once

#include <memory>

#include "OvAppGuiMod/pages/OXHandlerBase.h"

namespace XLogListCtrl {

class COXLogListHandler : public COXHandlerBase {
public:
    COXLogListHandler();

    // Message 5131: makes the own context from the parameter text; FALSE without text or when it
    // does not load. Keeps the popup menu bar ("PAM_POPUPMENUBARID") and grid ("DBGRIDID") ids.
    BOOL CreateLogListHandler(HWND list, const CString& paramsXml);
    // The handler of a list made once: a second call keeps the first handler and its context.
    static COXLogListHandler* CreateOnce(std::unique_ptr<COXLogListHandler>& slot, HWND list,
                                         const CString& paramsXml);

    // Runs the comma list of act instance ids with the values; 0 for none or when one failed.
    BOOL HandleLogListActInsIDs(const CString& ids, COXObject* values);
    // "CallHandleMultiActInsIDs": always empty text.
    CString CallHandleMultiActInsIDs(const wchar_t* paramsXml);

    // "@name@" macros take the own context's cached page variables; a missing one is emptied.
    int CalculateParamValue(CString& text) override;
    // The event's control names the act instances; the event's values are not passed on.
    void HandleWndEvent(IOXWndEvent* event, COXObject* params) override;

    int GetPopupMenuBarID() const { return m_popupMenuBarId; }
    int GetDBGridID() const { return m_gridId; }

protected:
    CString GetWindowNameFormat() const override { return L"OXLogListCtrl-%d"; }
    CString GetContextName() const override { return L"CTX_OXLOGLISTCTR"; }

private:
    int m_popupMenuBarId = 0;
    int m_gridId = 0;
};

}  // namespace XLogListCtrl
