// IOXWebDialogs: the windows of the site-rule dialogs behind the GUI host's web questions. The
// object that implements it registers itself as "GUID_OVWEBDIALOGS"; the wx host calls it on the
// GUI thread. The operations answer as the host's operations of the same names (IGuiHost.h); the
// neutral bodies answer cancelled.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class IOXSpiderSite;

class IOXWebDialogs {
public:
    virtual ~IOXWebDialogs();

    virtual int ConfirmManualLogon(const wchar_t* address) {
        (void)address;
        return 0;
    }
    virtual int AskCheckCode(const wchar_t* imageAddress, const wchar_t* imageFile,
                             const wchar_t* requestHeaders, const wchar_t* postData, CString& code) {
        (void)imageAddress, (void)imageFile, (void)requestHeaders, (void)postData, (void)code;
        return 0;
    }
    virtual int AskSiteCheckCode(IOXSpiderSite* site, const wchar_t* imageAddress,
                                 const wchar_t* requestHeaders, CString& code) {
        (void)site;
        return AskCheckCode(imageAddress, L"", requestHeaders, L"", code);
    }
    virtual int RunBrowserDialog(const wchar_t* address, const wchar_t* script, CString& result) {
        (void)address, (void)script, (void)result;
        return 0;
    }
    virtual int RunAutoLogonDialog(const wchar_t* address, const wchar_t* userField,
                                   const wchar_t* passwordField, const wchar_t* form, const wchar_t* user,
                                   const wchar_t* password, int seconds) {
        (void)address, (void)userField, (void)passwordField, (void)form, (void)user, (void)password,
            (void)seconds;
        return 0;
    }
};
