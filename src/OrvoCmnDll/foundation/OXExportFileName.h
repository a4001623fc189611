// The file name a save question offers for an export.
#pragma once

#include "OrvoPlatform/core/String.h"

// The name of the exported thing (a sheet's title) made fit for a file name, "-", today's date as
// "%Y-%m-%d" (from the application's clock) and the extension with its dot (".xlsx"): for example
// "新闻-2026-01-05.xlsx". Characters a file name cannot hold (/ \ : * ? " < > | and control
// characters) become "_", leading dots and blanks go, and an empty name becomes "export".
CString DatedExportFileName(const CString& name, const wchar_t* extension);
