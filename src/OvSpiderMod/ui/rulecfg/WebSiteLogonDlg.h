// SpiderRuleCfg::CWebSiteLogonDlg ("登录验证码", "SITELOGONDLG"): shows a check-code picture during
// a log-on and asks for the code. The picture is the given file, or, without one, the picture at
// the image address downloaded (a page job, through the shared cookie store) to
// "apptmp/checkcode.bmp"; "换一张" (4018, only with an address) downloads it there again. OK with
// an empty code stays open; timer 120 ends the dialog as Cancel after two minutes. GUI thread
// only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include "OrvoPlatform/core/String.h"
#include "OvSpiderMod/ui/common/PageJob.h"

class IOXSpiderSite;

class wxButton;
class wxStaticBitmap;
class wxTextCtrl;

namespace SpiderRuleCfg {

struct CheckCodeInputs {
    CString imagePath;     // a local picture file (the action's and the script's)
    CString imageAddress;  // where the picture is downloaded from; empty hides "换一张"
    CString requestHeaders;
    CString postData;
    IOXSpiderSite* site = nullptr;  // a log-on's site: the downloads go its way (not owned)
};

class CWebSiteLogonDlg : public wxDialog {
public:
    enum { kPicture = 1480, kCode = 1355, kRefresh = 4018, kTimer = 120, kTimeoutMs = 120000 };

    // timeoutMs is timer 120's time (tests shorten it).
    CWebSiteLogonDlg(wxWindow* parent, const CheckCodeInputs& inputs, int timeoutMs = kTimeoutMs);
    ~CWebSiteLogonDlg() override;

    // After OK: the typed code.
    const CString& GetCheckCode() const { return m_code; }
    // Downloads the picture again ("换一张"); false while a download runs or without an address.
    bool RefreshPicture();
    bool IsBusy() const { return m_job.IsBusy(); }
    // Shows the picture file (its format found by content); false when it cannot be read.
    bool ShowPicture(const CString& path);

private:
    void OnButton(wxCommandEvent& event);

    CheckCodeInputs m_inputs;
    CString m_code;
    SpiderUi::CPageJob m_job;
    wxStaticBitmap* m_picture = nullptr;
    wxTextCtrl* m_codeBox = nullptr;
    wxTimer m_timer;
};

}  // namespace SpiderRuleCfg
