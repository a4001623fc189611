// SpiderRuleCfg::CWebForumBBSItemDlg: the in-place forum subscription panel (spider panel kind 5,
// "BBSSITEFORUM"), a binding of CForumItemPanelModel. The user types a forum address, has its
// template recognised (or picks one and applies it), ticks boards and may test a forum account;
// the recognition, application and log-on test run one at a time as page jobs with clients of
// their own. The hosting card reads the value with 0x1419 and resets the panel with 0x141A.
// GUI thread only.
#pragma once

#include <memory>

#include <wx/panel.h>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvSpiderMod/ui/common/InPlaceValue.h"
#include "OvSpiderMod/ui/common/PageJob.h"
#include "OvSpiderMod/ui/rulecfg/model/ForumItemPanelModel.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxImageList;
class wxListCtrl;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebForumBBSItemDlg : public wxPanel, public CWnd, public SpiderUi::IInPlaceValue {
public:
    enum {
        kAddress = 5010,
        kRecognise = 5038,
        kHint = 4029,
        kTemplates = 4005,
        kApply = 4028,
        kNeedLogon = 5001,
        kUserLabel = 5054,
        kUser = 5049,
        kPasswordLabel = 5055,
        kPassword = 5053,
        kLogonTest = 1375,
        kBoards = 5052,
        kTickAll = 4232,
        kClearAll = 4233
    };

    CWebForumBBSItemDlg();
    ~CWebForumBBSItemDlg() override;

    // Makes the panel inside host, shown and filling its client area; false when not made.
    bool Create(wxWindow* host);

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString GetInPlaceValue() override;
    void ResetInPlaceValue() override;

    // Button 5038 and Enter.
    void RecogniseForum();
    // Button 4028.
    void ApplyForumTemplate();
    // Button 1375.
    void TestForumLogon();
    // Commands 4232 (tick every board) and 4233 (clear every tick).
    void TickAllBoards(bool ticked);
    bool IsBusy() const { return m_job.IsBusy(); }
    const CForumItemPanelModel& Model() const { return m_model; }

private:
    void ReadControls();
    void ShowModel();
    void FillBoards();
    void ApplyLogonFields();
    void ShowBox(const CString& text, unsigned int style);
    void OnBusy(wxCommandEvent& event);

    CForumItemPanelModel m_model;
    SpiderUi::CPageJob m_job;
    wxTextCtrl* m_address = nullptr;
    wxChoice* m_templates = nullptr;
    wxCheckBox* m_needLogon = nullptr;
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxListCtrl* m_boards = nullptr;
    std::unique_ptr<wxImageList> m_images;
};

}  // namespace SpiderRuleCfg
