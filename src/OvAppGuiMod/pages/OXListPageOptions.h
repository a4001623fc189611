// COXListPageOptions: a multi-page as an options page, laid out as template 8011: a wxListCtrl of
// large icons (list 8012, one item per shown tab page, text RGB(0, 85, 229) on RGB(223, 223, 223)),
// a title bar (8014) painted as a gradient from the title parameters, and over the placeholder
// (8013) one COXMPageCellView per tab page, the selected one shown. Context "CTX_SEARCHRECORDDIALOG";
// the one action "CallSaveMPageTabValues" answers "" and changes nothing.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/listctrl.h>
#include <wx/panel.h>

#include <map>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/pages/MPageHandler.h"
#include "OvAppGuiMod/pages/OXMPageCells.h"

class ISysTabPage;

namespace MultTabPage {

class COXListPageOptions : public wxPanel, public CWnd {
public:
    COXListPageOptions(wxWindow* parent, const wxRect& rect);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Reads the context and makes the pages; false when it does not load or names no multi-page.
    bool Init(const CString& contextXml);
    wxListCtrl* GetList() const { return m_list; }
    COXMPageCellView* GetView(int item) const;
    CString GetTitleText() const { return m_title; }
    CMPageHandler& GetHandler() { return m_handler; }

private:
    void OnSelected(wxListEvent& event);
    void OnPaintTitle(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    wxRect ContentRect() const;
    void ShowPage(int item);

    CMPageHandler m_handler;
    wxListCtrl* m_list;
    wxPanel* m_titleBar;
    CString m_title;
    std::vector<std::pair<ISysTabPage*, COXMPageCellView*>> m_pages;
    wxColour m_titleBk, m_titleHi, m_titleText;
    bool m_titleBold = false;
};

}  // namespace MultTabPage
