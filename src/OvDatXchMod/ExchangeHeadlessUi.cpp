// The window seam without windows.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvDatXchMod/IExchangeUi.h"

namespace DATAEXCHANGE {

// Answers the window seam where no window can open: both settings dialogs return 0 at once, and
// opening a document only logs its path.
int CExchangeHeadlessUi::RunExportConfig(COXExpExcelCfgModel&) {
    return 0;
}

int CExchangeHeadlessUi::RunImportConfig(COXImpExcelCfgModel&) {
    return 0;
}

int CExchangeHeadlessUi::OpenDocument(const wchar_t* path, int) {
    g_AppLogger.LogInfo(L"OvDatXchMod: the document %s is ready.", path ? path : L"");
    return 0;
}

}  // namespace DATAEXCHANGE
