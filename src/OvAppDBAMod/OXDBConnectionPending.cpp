// COXDBConnection: the operations still to come (long values), each answering 0 with "Not
// available yet".
#include "OvAppDBAMod/OXDBConnection.h"

namespace {

int NotAvailable(CString* error) {
    if (error)
        *error = L"Not available yet";
    return 0;
}

}  // namespace

int COXDBConnection::GetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, char**, int*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::SetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, const void*, int, int,
                               CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::ReadBatchSQLRecord(CArray<EXESQLITEM*>*, COXObject*, CString* error) {
    return NotAvailable(error);
}
