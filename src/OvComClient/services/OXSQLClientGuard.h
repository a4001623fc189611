// Helpers shared by the SQL client's source files.
#pragma once

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/core/String.h"

namespace sqlclient {

// Runs body; an exception that escapes it answers failure (logged).
template <class Result, class Body>
Result Guarded(const wchar_t* operation, Result failure, Body body) {
    try {
        return body();
    } catch (...) {
        g_AppLogger.LogError(L"%s: unexpected exception", operation);
        return failure;
    }
}

inline CString Text(const wchar_t* text) {
    return CString(text ? text : L"");
}

}  // namespace sqlclient
