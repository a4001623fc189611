// IExchangeUi: the one seam through which the data-exchange module shows its own windows. The
// headless form answers "cancelled" to both dialogs and only logs the documents it is asked to
// open. Called on the thread that runs the action.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace DATAEXCHANGE {

class COXExpExcelCfgModel;
class COXImpExcelCfgModel;

class IExchangeUi {
public:
    virtual ~IExchangeUi() = default;
    // Shows the export field dialog over the model; 1 for OK (the model's field map is then
    // filled), 0 for cancel.
    virtual int RunExportConfig(COXExpExcelCfgModel& model) = 0;
    // Shows the import dialog over the loaded model; 1 for OK (field map and sheet set), 0 for
    // cancel.
    virtual int RunImportConfig(COXImpExcelCfgModel& model) = 0;
    // Opens a document this process has just written; 1 when it was handed on.
    virtual int OpenDocument(const wchar_t* path, int maximised) = 0;
};

// Cancels every dialog; logs the documents instead of opening them.
class CExchangeHeadlessUi : public IExchangeUi {
public:
    int RunExportConfig(COXExpExcelCfgModel& model) override;
    int RunImportConfig(COXImpExcelCfgModel& model) override;
    int OpenDocument(const wchar_t* path, int maximised) override;
};

}  // namespace DATAEXCHANGE
