// CExchangeWxUi: the window seam of the data-exchange module on wxWidgets. The two dialogs are
// shown modally on the GUI thread (the calling thread waits) and close as cancelled when the
// application exits; a document is handed to the document launcher only when it is a regular
// file (one this process has just written), never a folder or an address. The module takes this
// form when a wx application runs.
// Thread safety: every member may be called from any thread.
#pragma once

#include "OvDatXchMod/IExchangeUi.h"

class IDocumentLauncher;
class wxWindow;

namespace DATAEXCHANGE {

class CExchangeWxUi : public IExchangeUi {
public:
    int RunExportConfig(COXExpExcelCfgModel& model) override;
    int RunImportConfig(COXImpExcelCfgModel& model) override;
    int OpenDocument(const wchar_t* path, int maximised) override;

    // Sets the launcher (not owned; null: the desktop's, through wx).
    void SetDocumentLauncher(IDocumentLauncher* launcher) { m_launcher = launcher; }

private:
    IDocumentLauncher* m_launcher = nullptr;
};

// The module's wx form while a wx application runs; null otherwise.
IExchangeUi* GetWxExchangeUi();

// The error box of a dialog: through the language package, else the GUI host, else a wx box.
// GUI thread only.
void ShowExchangeError(wxWindow* owner, const CString& text);

}  // namespace DATAEXCHANGE
