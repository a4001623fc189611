// COXDBConnection: the operations still to come (long values, records by resource template), each
// answering 0 with "Not available yet".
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

int COXDBConnection::AddResRecord(int, int*, COXObject*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::UpdateResRecord(int, int, COXObject*, CString* error) {
    return NotAvailable(error);
}

int COXDBConnection::DeleteResRecord(int, int, CString* error) {
    return NotAvailable(error);
}
