// IDataExchange: the data-exchange service, registered under "GUID_OVDATAEXCHANGE" and found by
// GetDataExchange. Its actions are reached by name through ActInvoke.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;

class IDataExchange : public IActInvokeBase {
public:
    ~IDataExchange() override;

    // Shows the import dialog for the workbook with the listed fields ("name" or "name,caption",
    // each required) and appends one new bag per data row (all-empty rows too), field name ->
    // cell text; the caller owns and frees them. 1 when rows were read; 0 when nothing was asked
    // for ("ID_DATXCHMODULE_NOEXCHANGEFIELD" in error), the dialog was cancelled, or the workbook
    // or sheet cannot be read (the reader's text in error when the workbook does not open).
    virtual int ImportExcelRecords(const wchar_t* path, const CStringArray& fields, CArray<COXObject*>& rows,
                                   CString* error) = 0;
};
