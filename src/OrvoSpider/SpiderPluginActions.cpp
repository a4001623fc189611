// The browser plug-in action and the logon check of the gathering system's own account.
//
// The plug-in is a context-menu extension of a Windows browser registered as a COM library; Linux
// has neither, so the action answers that the system does not support it and changes nothing.
// The account's name and its salted password hash are system parameters.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace SpiderClient {

namespace {

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

}  // namespace

const wchar_t CSpiderClientExp::kDefaultLogonUser[] = L"pruqe";
// The shipped account's password, salted once when this default was made.
const wchar_t CSpiderClientExp::kDefaultLogonHash[] =
    L"pbkdf2-sha256$100000$fe5b05f7eae56d22cf138e016992b578$"
    L"a0b53801f9c4074e2c61daa19d0bd0cc95c98c3f666b0ea13a3ea63bbc3f6450";

CString CSpiderClientExp::CallInstallSpiderURLAPI(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        const int install = context.GetIntParam(L"PAM_INSTALLAPI", 1);
        g_AppLogger.LogWarn(L"CallInstallSpiderURLAPI: the browser plug-in is not supported here (%s %s)",
                            install ? L"install" : L"remove", context.GetParam(L"PAM_INSTALLAPINAME", 1));
        return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOURLAPI", L"当前系统不支持浏览器采集插件"));
    });
}

CString CSpiderClientExp::CallLogonSpiderSystem(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        const CString user = context.GetParam(L"PAM_USERNAME", 1);
        const CString password = context.GetParam(L"PAM_USERPSWD", 1);
        if (user.IsEmpty())
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOLOGONUSER", L"请输入登录账号"));
        if (password.IsEmpty())
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOLOGONPSWD", L"请输入登录密码"));
        const CString account = GetAppSysParam(L"SPIDERLOGONUSER", kDefaultLogonUser);
        const CString stored = GetAppSysParam(L"SPIDERLOGONPSWDHASH", kDefaultLogonHash);
        // Both are judged, so the time taken does not tell which was wrong.
        const int sameUser = DataEncrypt::COXDataEncrypt::IsSameSecret(user, account);
        const int samePassword = DataEncrypt::COXDataEncrypt::CheckPasswordHash(password, stored);
        if (!sameUser || !samePassword)
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_BADLOGON", L"登录用户名或密码错误"));
        return CString();
    });
}

}  // namespace SpiderClient
