// The window seam on wxWidgets.
#include "OvDatXchMod/ui/ExchangeWxUi.h"

#include <sys/stat.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
// The generic box needs the message dialog's base first.
#include <wx/generic/msgdlgg.h>
#include <wx/utils.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/wx/ModalCancel.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/pages/IDocumentLauncher.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvDatXchMod/ui/OXExpExcelCfgDlg.h"
#include "OvDatXchMod/ui/OXImpExcelCfgDlg.h"

namespace DATAEXCHANGE {

namespace {

// The desktop's application for the file, started on the GUI thread.
class CDesktopLauncher : public IDocumentLauncher {
public:
    // The name is captured by value because the lambda may run after this call has returned. The
    // result tells only whether the work was posted; what wxLaunchDefaultApplication returns is
    // dropped.
    bool Open(const CString& target) override {
        wxString file = ToWx(target);
        return PostToGuiThread([file] { wxLaunchDefaultApplication(file); });
    }
};

}  // namespace

// The reference captures are sound because this call waits until the lambda is done. The dialog is
// built, run and destroyed inside it, so its whole life is on the GUI thread. Only wxID_OK gives
// 1; any other end of the modal loop gives 0. Edits made before a cancel stay in the model, so the
// caller must go by the answer.
int CExchangeWxUi::RunExportConfig(COXExpExcelCfgModel& model) {
    int answer = 0;
    RunOnGuiThreadAndWait([&] {
        COXExpExcelCfgDlg dialog(nullptr, model);
        answer = ShowModalCancellable(dialog, nullptr) == wxID_OK ? 1 : 0;
    });
    return answer;
}

int CExchangeWxUi::RunImportConfig(COXImpExcelCfgModel& model) {
    int answer = 0;
    RunOnGuiThreadAndWait([&] {
        COXImpExcelCfgDlg dialog(nullptr, model);
        answer = ShowModalCancellable(dialog, nullptr) == wxID_OK ? 1 : 0;
    });
    return answer;
}

// The second argument is ignored. A null path becomes an empty string and is refused before lstat
// is asked. lstat does not follow a link, so a link to a regular file is refused as well. The
// result is 1 only when the launcher accepts the file.
int CExchangeWxUi::OpenDocument(const wchar_t* path, int) {
    CString file(path ? path : L"");
    struct stat status {};
    // Only a regular file (no link, folder or address) that the module has just written.
    if (file.IsEmpty() || lstat(file.ToUtf8().GetString(), &status) != 0 || !S_ISREG(status.st_mode)) {
        g_AppLogger.LogWarn(L"OvDatXchMod: %s is no document to open.", file.GetString());
        return 0;
    }
    static CDesktopLauncher desktop;
    IDocumentLauncher* launcher = m_launcher ? m_launcher : &desktop;
    return launcher->Open(file) ? 1 : 0;
}

IExchangeUi* GetWxExchangeUi() {
    static CExchangeWxUi ui;
    return wxTheApp ? &ui : nullptr;
}

// Each way is tried only when the one before it is not there or, for the language package, when
// ShowBox returns false. The last box needs neither service.
void ShowExchangeError(wxWindow* owner, const CString& text) {
    ILanguagePackage* language = GetLanguagePackage();
    if (language && language->ShowBox(ILanguagePackage::kErrorBox, GetWindowHandle(owner), text.GetString()))
        return;
    IOXWinApp* app = GetAppInterface();
    if (IGuiHost* host = app ? app->GetGuiHost() : nullptr) {
        host->MessageBox(GetWindowHandle(owner), text.GetString(), L"错误", MB_OK | MB_ICONERROR);
        return;
    }
    wxGenericMessageDialog box(owner, ToWx(text), ToWx(L"错误"), wxOK | wxICON_ERROR);
    box.ShowModal();
}

}  // namespace DATAEXCHANGE
