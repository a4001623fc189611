// The application database's power of a configuration power.
#include "OrvoCmnDll/foundation/OXPowerKey.h"

#include <algorithm>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/services/ISQLClient.h"

namespace OXPowerKey {

int AppPowerOfCode(ISQLClient& sql, CString code, CString* error) {
    code.Trim();
    if (code.IsEmpty())
        return 0;
    CStringArray bound;
    bound.Add(code);
    // The code is bound to the "?" and not joined into the statement, so quotes in it stay data. A
    // negative result becomes 0, leaving callers one value for "none".
    return std::max(0, sql.ReadIntegerField(L"SELECT POWERID FROM SYSPOWER WHERE POWERCODE=?", bound,
                                            L"POWERID", 1, error));
}

int AppPowerOfRow(ISQLClient& sql, const COXObject& configRow) {
    // A PEERID of 42 is returned without a query; 0 or less falls through to the lookup by
    // POWERCODE.
    const int peer = COXStringHelper::ParseINT(configRow.GetValue(L"PEERID"));
    return peer > 0 ? peer : AppPowerOfCode(sql, configRow.GetValue(L"POWERCODE"));
}

int AppPowerOf(ISQLClient& sql, int configPower) {
    CStringArray key;
    key.Add(COXStringHelper::toString(configPower));
    COXObject row;
    // The select must name both columns AppPowerOfRow reads, since GetValue gives empty text for a
    // missing one.
    if (!sql.ReadQueryRecord(L"SELECT PEERID, POWERCODE FROM SYSPOWER WHERE POWERID=?", key, &row, 0,
                             nullptr))
        return 0;
    return AppPowerOfRow(sql, row);
}

}  // namespace OXPowerKey
