// COXFirstStartPassword: the first start's passwords. The shipped users come without one (an
// empty LOGONPSWD matches no logon); before the logon act every enabled user of the configuration
// database whose password is empty gets one, asked through the GUI host (IGuiHost::AskNewPassword:
// a dialog with a display, ORVO_ADMIN_PASSWORD headless). A password is stored as the user tables
// store passwords: the MD5 text, 32 upper-case hex digits (weak; kept for the user tables). With
// "AppDBConnMthd" 0 and the user already copied into the application database (PEERID), the copy
// is updated too; otherwise the permission upload of the next logon carries it.
// Headless; called on the thread that runs start-up.
#pragma once

#include "OrvoPlatform/core/String.h"

class IGuiHost;
class ISQLClient;

class COXFirstStartPassword {
public:
    static constexpr int kMinLength = 8;

    // 1 when no enabled user is left without a password (none to ask, or every one set); 0 when
    // one was cancelled or refused, with "no password is set for %s; set ORVO_ADMIN_PASSWORD or
    // start with a display" (or the write's failure) in *error (may be null). Without a SQL client
    // or a SYSUSER table there is nothing to do: 1. Rows already set are never changed.
    static int EnsurePasswords(ISQLClient* client, IGuiHost* host, int connMethod, CString* error);

    enum Check { kPasswordOk = 0, kPasswordsDiffer = 1, kPasswordTooShort = 2 };
    // Whether the new password may be used: both typed alike, at least kMinLength characters.
    static Check CheckNewPassword(const CString& password, const CString& again);
    // The check's reason in English (empty for kPasswordOk), for logs and the stop text.
    static CString ReasonText(Check check);

    // The stored form of a password: the MD5 text in upper-case hex.
    static CString StoredForm(const CString& password);
};
