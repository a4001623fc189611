// COXFirstStartPassword: passwords for the users shipped without one.
#include "OrvoAppLib/OXFirstStartPassword.h"

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

const wchar_t kStopText[] = L"no password is set for %s; set ORVO_ADMIN_PASSWORD or start with a display";

// Answers 0 so that a caller can store the reason and leave in one return statement; a null error
// drops the text.
int Fail(CString* error, const CString& text) {
    if (error)
        *error = text;
    return 0;
}

}  // namespace

// The difference is tested before the length, so two unlike short passwords answer
// kPasswordsDiffer. EnsurePasswords passes the same text twice, which leaves the length test as
// the one that can fail there.
COXFirstStartPassword::Check COXFirstStartPassword::CheckNewPassword(const CString& password,
                                                                     const CString& again) {
    if (password != again)
        return kPasswordsDiffer;
    // Seven characters are refused and eight pass; an empty password ends here as too short.
    if (password.GetLength() < kMinLength)
        return kPasswordTooShort;
    return kPasswordOk;
}

CString COXFirstStartPassword::ReasonText(Check check) {
    switch (check) {
        case kPasswordsDiffer:
            return L"the two passwords differ";
        case kPasswordTooShort:
            return CString(FormatText(L"a password needs at least %d characters", kMinLength));
        default:
            return CString();
    }
}

CString COXFirstStartPassword::StoredForm(const CString& password) {
    return DataEncrypt::COXDataEncrypt::EncryptStringByMd5(password);
}

// Stops at the first user that fails. Users handled earlier in the loop keep their new passwords,
// and since the query picks rows with an empty LOGONPSWD, the next start asks for the remaining
// ones alone.
int COXFirstStartPassword::EnsurePasswords(ISQLClient* client, IGuiHost* host, int connMethod,
                                           CString* error) {
    if (!client || !client->IsHasTable(L"SYSUSER", 0, nullptr))
        return 1;
    COXRecordSet users;
    CString readError;
    if (!client->ReadQueryRecords(L"SELECT USERID,LOGONNAME,PEERID FROM SYSUSER WHERE ENABLEFLAG=1 AND "
                                  L"(LOGONPSWD IS NULL OR LOGONPSWD='') ORDER BY USERID",
                                  &users, 0, &readError))
        return Fail(error, CString(FormatText(L"SYSUSER cannot be read: %s", readError)));
    for (int i = 0; i < users.GetCount(); ++i) {
        COXObject* user = users.GetAt(i);
        CString name = user->GetValue(L"LOGONNAME");
        CString password;
        if (!host || !host->AskNewPassword(name, password))
            return Fail(error, CString(FormatText(kStopText, name)));
        // The host's answer is checked again: the environment's has passed no dialog.
        Check check = CheckNewPassword(password, password);
        if (check != kPasswordOk)
            return Fail(error,
                        CString(FormatText(L"the password of %s is refused: %s", name, ReasonText(check))));
        // The order follows the question marks of the UPDATE: the stored form at index 0, the
        // user's id at index 1. The copy's update below reuses the array and relies on this order.
        CStringArray values;
        values.Add(StoredForm(password));
        values.Add(user->GetValue(L"USERID"));
        CString writeError;
        // Must come back as exactly 1. With 0 rows changed the statement itself succeeded, but the
        // row was gone or had gained a password since the query, so this password is not in use
        // and the start must not go on as if it were.
        int changed = 0;
        // Only a row still without a password is written.
        if (!client->ExecuteSQL(L"UPDATE SYSUSER SET LOGONPSWD=? WHERE USERID=? AND (LOGONPSWD IS NULL OR "
                                L"LOGONPSWD='')",
                                values, 0, &writeError, &changed) ||
            changed != 1)
            return Fail(error,
                        CString(FormatText(L"the password of %s cannot be stored: %s", name, writeError)));
        g_AppLogger.LogInfo(L"The first password of %s is set", name);
        int peer = COXStringHelper::ParseINT(user->GetValue(L"PEERID"));
        // PEERID is the user's id in the application database; zero or less means there is no copy
        // to update.
        if (connMethod == 0 && peer > 0) {
            // Swaps the id for the peer's and keeps the hash at index 0, so both databases hold
            // the same stored form.
            values.SetAt(1, COXStringHelper::toString(peer));
            CString copyError;
            // Runs at position 1, where the statements above use 0, and overwrites whatever
            // password the copy has. A failure is a warning and the loop goes on, because the
            // configuration row is already written.
            if (!client->ExecuteSQL(L"UPDATE SYSUSER SET LOGONPSWD=? WHERE USERID=?", values, 1, &copyError,
                                    nullptr))
                g_AppLogger.LogWarn(L"The password of %s is not in the application database yet: %s", name,
                                    copyError);
        }
    }
    return 1;
}
