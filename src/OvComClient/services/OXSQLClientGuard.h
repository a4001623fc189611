// Helpers shared by the SQL client's source files.
#pragma once

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/services/OXSQLClient.h"

namespace sqlclient {

// Runs body; an exception that escapes it answers failure (logged).
template <class Result, class Body>
Result Guarded(const wchar_t* operation, Result failure, Body body) {
    try {
        // Result is deduced from failure rather than from body, so the failure value passed in
        // also fixes the return type.
        return body();
    } catch (...) {
        // The exception's type and message are dropped here; the operation name is what reaches
        // the log.
        g_AppLogger.LogError(L"%s: unexpected exception", operation);
        return failure;
    }
}

inline CString Text(const wchar_t* text) {
    // Null becomes an empty string, so the result can be handed to %s formatting.
    return CString(text ? text : L"");
}

}  // namespace sqlclient

// An engaged result means the route was dealt with here, even when it holds 0 because no accessor
// or service was there. Only nullopt leaves the Remote and Nowhere cases to the caller.
template <class OnAccessor, class OnService>
std::optional<int> COXSQLClient::LocalRoute(Route route, const wchar_t* operation, OnAccessor& onAccessor,
                                            OnService& onService) {
    switch (route) {
        case Route::ConfigAccessor:
        case Route::UserDataAccessor: {
            IDataAccessor* accessor = AccessorOrLog(route, operation);
            return accessor ? onAccessor(*accessor) : 0;
        }
        case Route::Service: {
            ISQLServer* service = GetSQLServer();
            return service ? onService(*service, GetCurrentUserID()) : 0;
        }
        case Route::Remote:
        case Route::Nowhere:
            break;
    }
    return std::nullopt;
}
