// The two actions that fill the module parameter store.
#include "OvSpiderSvr/OvSpiderSvrExp.h"

#include <initializer_list>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderSvr/OvSpiderServer.h"

namespace {

// Copies the named parameters of the act context made from the document into the store.
CString FillStore(const wchar_t* paramsXml, std::initializer_list<const wchar_t*> names) {
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return CString();
    // The object arrives as a plain CObject, so the cast decides whether it can be used. A null
    // object also fails the cast.
    CObject* object = app->CreateRuntimeObj(1020);
    auto* context = dynamic_cast<ISysActInstContext*>(object);
    if (!context) {
        // This covers both failures: an object of another type is destroyed, and deleting null
        // does nothing.
        delete object;
        return CString();
    }
    if (!context->InitFromXML(paramsXml)) {
        // Once the cast has succeeded the context is given back through Release, not delete, on
        // this path and on the normal one.
        context->Release();
        return CString();
    }
    for (const wchar_t* name : names)
        SetSpiderParam(name, context->GetParam(name, 1));
    context->Release();
    // Success answers empty text just like the early returns, so the caller cannot tell from the
    // answer whether the store was filled.
    return CString();
}

}  // namespace

// The text stored for a name is its slot in m_actions, so both must change together:
// "CallInitializeSpiderAtt" gives "1", which leads to m_actions[1]. Slots left unset stay null
// from the member initializer.
COvSpiderSvrExp::COvSpiderSvrExp() {
    m_actions[0] = &COvSpiderSvrExp::CallInitializeSpiderSvr;
    m_actions[1] = &COvSpiderSvrExp::CallInitializeSpiderAtt;
    m_names.SetAt(L"CallInitializeSpiderSvr", L"0");
    m_names.SetAt(L"CallInitializeSpiderAtt", L"1");
}

void COvSpiderSvrExp::GetActionNames(CStringArray& names) {
    // GetNextAssoc moves pos on and makes it null after the last pair, which ends the loop.
    POSITION pos = m_names.GetStartPosition();
    while (pos) {
        CString name, index;
        m_names.GetNextAssoc(pos, name, index);
        names.Add(name);
    }
}

// Turns the name into a slot number and calls the member function held there. An unknown name, an
// empty slot and an exception are all answered with empty text.
CString COvSpiderSvrExp::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString index;
    if (!function || !m_names.Lookup(function, index) || index.IsEmpty())
        return CString();
    int entry = COXStringHelper::ParseINT(index);
    // The limit equals the size of m_actions and must follow it. The range is tested first, so the
    // null test never reads outside the array.
    if (entry < 0 || entry >= 30 || !m_actions[entry])
        return CString();
    try {
        return (this->*m_actions[entry])(paramsXml);
    } catch (...) {
        return CString();
    }
}

// A column added here is stored under the same name it has in the act, because FillStore uses one
// name for both reading and writing.
CString COvSpiderSvrExp::CallInitializeSpiderSvr(const wchar_t* paramsXml) {
    return FillStore(paramsXml,
                     {L"PAM_RECORD_SHEETID", L"PAM_RECORD_ITEMID", L"PAM_RECORD_SITEID", L"PAM_RECORD_USERID",
                      L"PAM_RECORD_URLADDR", L"PAM_RECORD_URLHASH", L"PAM_RECORD_RECORDCODE",
                      L"PAM_RECORD_ADDDATETIME", L"PAM_RECORD_UPDDATETIME", L"PAM_RECORD_ATTFILECOUNT",
                      L"PAM_SPIDERSITE_AFTERSAVE", L"PAM_SPIDERSITE_SHEETID", L"PAM_SPIDERSITE_ITEMID"});
}

// The names are used as spelt, including PAM_RECORDATT_INRECORDFALGFIELD, so a corrected spelling
// here would no longer match acts and readers that use this one.
CString COvSpiderSvrExp::CallInitializeSpiderAtt(const wchar_t* paramsXml) {
    return FillStore(paramsXml, {L"PAM_RECORDATT_RESID",
                                 L"PAM_RECORDATT_RESATPOS",
                                 L"PAM_RECORDATT_SHEETIDFIELD",
                                 L"PAM_RECORDATT_RECORDIDFIELD",
                                 L"PAM_RECORDATT_FILECODEFIELD",
                                 L"PAM_RECORDATT_FILENOTEFIELD",
                                 L"PAM_RECORDATT_FILETYPEFIELD",
                                 L"PAM_RECORDATT_BLOBFIELD",
                                 L"PAM_RECORDATT_FILENAMEFIELD",
                                 L"PAM_RECORDATT_FILEURLFIELD",
                                 L"PAM_RECORDATT_COMPACTFLAGFIELD",
                                 L"PAM_RECORDATT_SAVEMODEFIELD",
                                 L"PAM_RECORDATT_DOWNLOADFLAGFIELD",
                                 L"PAM_RECORDATT_DOWNLOADFAILEDCOUNT",
                                 L"PAM_RECORDATT_FILESIZEFIELD",
                                 L"PAM_RECORDATT_INRECORDFALGFIELD",
                                 L"PAM_RECORDATT_REFERERURLFIELD",
                                 L"PAM_RECORDATT_SAVEPATHFIELD",
                                 L"PAM_RECORDATT_PROXYSERVERFIELD",
                                 L"PAM_RECORDATT_PROXYPORTFIELD",
                                 L"PAM_RECORDATT_PROXYUSERFIELD",
                                 L"PAM_RECORDATT_PROXYPSWDFIELD"});
}
