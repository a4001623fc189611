// COXMPageWizardSheet: the multi-page wizard, a wxDialog laid out as resource 10005 (372 x 243
// dialog units; buttons 10000 "<<上一步", 10001 "下一步>>", 2 "取消"; line 10003) over one
// COXMPageWizardPage per tab page, made on its first visit and kept. CWizardSteps decides the
// index, caption and buttons; "完成" on the last page ends a modal wizard with OK and destroys a
// modeless one. Act messages (5132) run "CreateMpageCell", "FrushMpageCacheData" and
// "FrushMpageCacheDataWithSQL" (accepted without effect), once per act instance ("MPG-%d").
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <map>
#include <vector>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/pages/MPageHandler.h"
#include "OvAppGuiMod/pages/OXMPageCells.h"
#include "OvAppGuiMod/pages/WizardSteps.h"

class ISysMPage;
class ISysTabPage;
class wxButton;

namespace MultTabPage {

// A wizard page: the cells of one tab page inside a 1 pixel border.
class COXMPageWizardPage : public COXMPageCellView {
public:
    COXMPageWizardPage(wxWindow* parent, const wxRect& rect) : COXMPageCellView(parent, rect) {}
    CRect CellRect(ISysMPageCell* cell, int width, int height) const override;
};

class COXMPageWizardSheet : public wxDialog, public CWnd {
public:
    static constexpr int kBackId = 10000;
    static constexpr int kNextId = 10001;
    static constexpr int kCancelId = 2;

    // Laid out and not shown; modeless sheets delete themselves when closed.
    COXMPageWizardSheet(wxWindow* parent, bool modal);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Message 5131: the multi-page of "MPAGEID" and its first page; false when it does not load.
    bool Build(const CString& contextXml);
    // Button 10001 and 10000; the shown page index (-1 when nothing changed).
    int Next();
    int Back();
    // Button 2: asks "是否退出该向导？"; true when the wizard closes.
    bool Cancel();
    int GetIndex() const { return m_steps.GetIndex(); }
    COXMPageWizardPage* GetPage(int index) const;
    wxButton* GetButton(int id) const;
    CMPageHandler& GetHandler() { return m_handler; }
    // The act message of the wizard's own functions; 1 when handled.
    LRESULT OnActMessage(ACTMSGCONTEXT* message);

private:
    void ShowStep(int index, int previous);
    void UpdateButtons();
    void Announce();
    void Finish();
    void OnButton(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    bool m_modal;
    CMPageHandler m_handler;
    CWizardSteps m_steps;
    ISysMPage* m_mpage = nullptr;
    std::vector<ISysTabPage*> m_tabPages;
    std::vector<COXMPageWizardPage*> m_pages;
    wxRect m_pageArea;
    std::map<HWND, int> m_notified;  // window -> act instance (5143)
};

}  // namespace MultTabPage
