// The facade's mode, its two routes and the site operations.
#include "OvSpiderMod/siterule/WebSpiderObject.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderSvr/ISpiderServer.h"

namespace SpiderObjects {

// Makes the facade creatable by its run-time class.
IMPLEMENT_DYNCREATE(CWebSpiderObject, CObject)

namespace {

// The service that the remote calls of this file address.
const wchar_t kService[] = L"GUID_SPIDERICESERVER";

// Drops the field rules that the sheet template (or the sub-sheet's) does not mark as gathering
// fields; kept rules take the dictionary's field type.
void PruneSiteFields(IOXSpiderSite* site) {
    // Without the metadata or the site's sheet nothing can be judged, so the rules stay as they
    // are instead of all being dropped.
    IComClientObject* metadata = GetClientObject();
    if (!metadata)
        return;
    int sheetId = site->GetSYSRESID();
    int position = site->GetResAtPos();
    IResObject* sheet = metadata->GetResObject(sheetId, position, nullptr);
    if (!sheet)
        return;
    // The sub-sheet is optional; left null, it matches no rule below.
    IResObject* subSheet = site->GetSubSheetID() > 0
                               ? metadata->GetResObject(site->GetSubSheetID(), position, nullptr)
                               : nullptr;
    // True when the owner has a field of the rule's name with a non-zero SPIDERFLAG. It also
    // updates the rule's field type, so it is more than a test.
    auto keep = [](IResObject* owner, ISpiderSiteField* rule) {
        ISysTableFields* fields = owner ? owner->GetTableFields() : nullptr;
        ISysTableField* field = fields ? fields->GetFieldByName(rule->GetFieldName()) : nullptr;
        if (!field || !COXStringHelper::ParseINT(field->GetProp(L"SPIDERFLAG")))
            return false;
        rule->SetFieldType(field->GetFieldType());
        return true;
    };
    CArray<ISpiderSiteField*>& rules = site->GetSiteFields();
    // Runs from the end, because removing a rule moves the later ones down and a forward loop
    // would skip the next.
    for (INT_PTR i = rules.GetSize() - 1; i >= 0; --i) {
        ISpiderSiteField* rule = rules[i];
        int ruleSheet = rule->GetSheetID();
        // With sheet 120 and sub-sheet 121, a rule of sheet 130 is dropped without a look at its
        // field. A rule of either sheet is tried against the main sheet first and then the
        // sub-sheet.
        bool ours = ruleSheet == sheetId || (subSheet && ruleSheet == subSheet->GetSYSRESID());
        if (ours && (keep(sheet, rule) || keep(subSheet, rule)))
            continue;
        CString name = rule->GetFieldName();
        g_AppLogger.LogTrace(
            L"====CWebSpiderObject::SaveSpiderSiteInfo===数据字典中未定义采集字段==%s=%d==\n", name,
            ruleSheet);
        if (!site->RemoveSiteField(name, ruleSheet)) {
            // A rule that is not indexed (appended directly) goes by its place.
            rules.RemoveAt(i);
            // Taking the pointer out of the array does not free the rule, so it is released by
            // hand.
            rule->Release();
        }
    }
}

}  // namespace

CWebSpiderObject::~CWebSpiderObject() = default;

CString CWebSpiderObject::TextOf(int value) {
    return COXStringHelper::toString(value);
}

// The user sent with each server call; -1 stands for no power client.
int CWebSpiderObject::LogonUserId() {
    IPowerClient* power = GetPowerClient();
    return power ? power->GetLogonUserID() : -1;
}

// Lets every caller pass a null err when it does not want the text.
void CWebSpiderObject::SetErr(CString* err, const CString& text) {
    if (err)
        *err = text;
}

// 0 means the server module in this process, 1 the remote service, -1 an unusable setting. A valid
// mode is kept in the atomic member and the parameter is not read again, so a later change of it
// has no effect on this object.
int CWebSpiderObject::ConnMode(CString* err) {
    int mode = m_nConnMode.load();
    if (mode == 0 || mode == 1)
        return mode;
    CString text = GetAppUserParam(CString(L"AppDBConnMthd"), L"0");
    text.Trim();
    // An empty setting counts as 0, the local route.
    mode = text.IsEmpty() ? 0 : COXStringHelper::ParseINT(text);
    if (mode == 0 || mode == 1) {
        // Only a valid mode is stored. With a setting of 2 each call reads the parameter again, so
        // a corrected value is picked up without a new object.
        m_nConnMode.store(mode);
        return mode;
    }
    CString message = FormatText(L"invalid AppDBConnMthd value: %s", text).c_str();
    SetErr(err, message);
    // The exchange lets just the first caller log, even with several threads, while every caller
    // still gets the text in err.
    if (!m_badModeLogged.exchange(true))
        g_AppLogger.LogError(L"CWebSpiderObject: %s", message);
    return -1;
}

ISpiderServer* CWebSpiderObject::Server(CString* err) {
    ISpiderServer* server = GetSpiderServer();
    if (!server) {
        SetErr(err, L"the gathering server module is not loaded");
        g_AppLogger.LogError(L"CWebSpiderObject: the gathering server module is not loaded");
    }
    return server;
}

// Runs exactly one of the two callables, by the mode, and passes its result on. Both are finished
// when it returns, so callers may capture their arguments by reference. A 0 may come from a bad
// mode, a missing server, an exception or the operation itself.
int CWebSpiderObject::Route(const wchar_t* operation, CString* err,
                            const std::function<int(ISpiderServer&)>& local,
                            const std::function<int()>& remote) {
    try {
        int mode = ConnMode(err);
        if (mode < 0)
            return 0;
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            return server ? local(*server) : 0;
        }
        return remote();
    } catch (...) {
        SetErr(err, FormatText(L"Spider client unknown error in:%s", operation).c_str());
        return 0;
    }
}

// Answers 1 for a good answer, 0 for an empty one and -1 when the service reports an error. The
// failure text and the code are filled in only for -1, so the caller must look at the state first.
int CWebSpiderObject::CallRemote(const wchar_t* function, COXXMLParam& params, CString& answer,
                                 CString& failure, int* code) {
    // Set here for every remote call made this way, so the operations do not add the user
    // themselves.
    params.SetIntParam(L"PAM_USERID", LogonUserId());
    answer = OXRemoteInvoke(kService, function, params.GetXML());
    if (answer.IsEmpty())
        return 0;
    COXXMLReturnError reply(answer);
    if (!reply.IsSuccessed()) {
        failure = reply.GetErrorString();
        if (code)
            *code = reply.GetErrorCode();
        return -1;
    }
    return 1;
}

// Logs and reports only what the service itself called an error. An empty answer also gives false,
// but leaves err as the caller had it and calls no log.
bool CWebSpiderObject::RemoteAnswer(const wchar_t* function, COXXMLParam& params, const RemoteFailureLog& log,
                                    CString* err, CString& answer) {
    CString failure;
    int code = 0;
    int state = CallRemote(function, params, answer, failure, &code);
    if (state < 0) {
        if (log)
            log(failure, code);
        SetErr(err, failure);
    }
    return state > 0;
}

// The return value tells whether an answer was read, and the number of PAM_RESULT goes to result.
// Kept apart, a result of 0 can be told from a failed call.
int CWebSpiderObject::RemoteResult(const wchar_t* function, COXXMLParam& params, const RemoteFailureLog& log,
                                   CString* err, int* result) {
    CString answer;
    if (!RemoteAnswer(function, params, log, err, answer))
        return 0;
    COXXMLParam reply;
    if (!reply.InitFromXML(answer)) {
        SetErr(err, FormatText(L"malformed answer of %s", function).c_str());
        return 0;
    }
    if (result)
        *result = reply.GetIntParam(L"PAM_RESULT");
    return 1;
}

// Folds both into one number: the service's result, or 0 when the call failed. It suits operations
// whose own 0 already means failure.
int CWebSpiderObject::RemoteValue(const wchar_t* function, COXXMLParam& params, const RemoteFailureLog& log,
                                  CString* err) {
    int result = 0;
    return RemoteResult(function, params, log, err, &result) ? result : 0;
}

CWebSpiderObject::RemoteFailureLog CWebSpiderObject::LogLine(const wchar_t* line) {
    // The lambda keeps the pointer, not the text, so the line must outlive it, as a literal does.
    // The line needs one %s, for the error text.
    return [line](const CString& text, int) { g_AppLogger.LogError(line, text); };
}

namespace {

// The hash is taken over the address, the sheet id and, if asked for, the post data, joined
// without separators. Address "host/list", sheet 12 and post data "a=1" give "host/list12a=1".
// Changing this text would make stored hashes stop matching.
CString SiteHash(IOXSpiderSite* site, bool withPostData) {
    CString address = site->GetSiteURL();
    // Trailing slashes are dropped, so "host/list//" and "host/list" count as one site.
    while (!address.IsEmpty() && address[address.GetLength() - 1] == L'/')
        address = address.Left(address.GetLength() - 1);
    CString source;
    if (withPostData)
        source = FormatText(L"%s%d%s", address, site->GetSYSRESID(), site->GetPostData()).c_str();
    else
        source = FormatText(L"%s%d", address, site->GetSYSRESID()).c_str();
    return DataEncrypt::COXDataEncrypt::MakeStringHash(source);
}

// True when another stored site than the one being saved carries the hash.
bool OtherSiteHasHash(const CString& hash, int siteId, int execPos) {
    IComClientObject* metadata = GetClientObject();
    IResObject* sites = metadata ? metadata->GetResObjectByCode(L"RES_SYSSPIDERSITE", 0, nullptr) : nullptr;
    ISQLClient* sql = GetSQLClient();
    const CString table = sites ? sites->GetTableName() : CString();
    // The table name cannot be a bound value and becomes part of the statement, so it must first
    // pass as an SQL name. When the lookup cannot be made the answer is false, and the save goes
    // on.
    if (!sql || !COXStringHelper::IsSQLName(table))
        return false;
    CStringArray values;
    values.Add(hash);
    // Leaves out the site's own row, so saving a site again does not report it as its own
    // duplicate.
    values.Add(COXStringHelper::toString(siteId));
    return sql->ReadIntegerField(
               FormatText(L"SELECT SITEID FROM %s WHERE HASHCODE=? AND SITEID<>?", table).c_str(), values,
               L"SITEID", execPos, nullptr) > 0;
}

}  // namespace

// The post data is counted when GetNeedPostData is 0. MakeEarlierSiteHash takes the opposite
// choice, so the two can differ only when there is post data.
CString CWebSpiderObject::MakeSiteHash(IOXSpiderSite* site) {
    return SiteHash(site, site->GetNeedPostData() == 0);
}

CString CWebSpiderObject::MakeEarlierSiteHash(IOXSpiderSite* site) {
    return SiteHash(site, site->GetNeedPostData() != 0);
}

// Saves a new site from a plain bag of values. siteId is optional and works both ways: its number
// goes to the local server, and the id given back is stored in it.
int CWebSpiderObject::AddNewSpiderWebSite(int* siteId, COXObject* values, int execPos, CString* err) {
    try {
        int mode = ConnMode(err);
        if (mode < 0 || !values)
            return 0;
        int id = siteId ? *siteId : 0;
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            if (!server)
                return 0;
            int ok = server->SaveSpiderSiteInfo(&id, values, execPos, LogonUserId(), err);
            // On the local route the id is handed back whether or not the save succeeded, so the
            // return value decides if it counts.
            if (siteId)
                *siteId = id;
            return ok ? 1 : 0;
        }
        COXXMLParam params;
        params.SetIntParam(L"PAM_SQLEXEPOS", execPos);
        params.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(values));
        // Logs the error alone and then once more with the record, whose text comes from
        // toLogString instead of the toString used for sending.
        auto log = [values](const CString& text, int) {
            g_AppLogger.LogError(L"add new spider Site error:%s", text);
            g_AppLogger.LogError(L"When AddNewSpiderWebSite :Error:%s ,Record:%s", text,
                                 COXStringHelper::toLogString(values));
        };
        if (!RemoteResult(L"SaveSpiderSiteInfo", params, log, err, &id))
            return 0;
        if (siteId)
            *siteId = id;
        // An answer that was read is not enough here: a new site must also have a positive id.
        return id > 0 ? 1 : 0;
    } catch (...) {
        SetErr(err, L"Spider client unknown error in:AddNewSpiderWebSite");
        return 0;
    }
}

// Collects, per upper-cased field name, how the site's rules store the field. The map is not
// emptied first, so entries the caller already has take part in the comparison. False means the
// site could not be read.
bool CWebSpiderObject::ReadFieldMarkup(int siteId, int sheetId, std::map<CString, int>& fields) {
    CString error;
    IOXSpiderSite* site = ReadSpiderSiteInfo(siteId, 1, &error);
    if (!site)
        return false;
    CArray<ISpiderSiteField*>& rules = site->GetSiteFields();
    for (INT_PTR i = 0; i < rules.GetSize(); ++i) {
        ISpiderSiteField* rule = rules[i];
        // A rule without a sheet id applies to any sheet, and a sheetId of 0 asks for the rules of
        // all sheets.
        if (!rule || (sheetId > 0 && rule->GetSheetID() > 0 && rule->GetSheetID() != sheetId))
            continue;
        CString name = rule->GetFieldName();
        name.Trim();
        name.MakeUpper();
        if (name.IsEmpty())
            continue;
        // Rules of several sheets for one field that store it differently leave it unknown.
        const int markup = COvSpiderHelper::StoredMarkup(rule);
        // emplace keeps an entry that is already there and returns it, so a differing second rule
        // turns it into -1. No later rule changes it back, as each mismatch writes -1 again.
        auto [found, added] = fields.emplace(name, markup);
        if (!added && found->second != markup)
            found->second = -1;
    }
    // The site was made for this call by ReadSpiderSiteInfo, so it is released once its rules are
    // read.
    site->Release();
    return true;
}

// Both routes end in the same kind of document, which is checked for an error reply and then
// loaded into a new site object. The caller owns the site returned and must release it; null means
// it was not read.
IOXSpiderSite* CWebSpiderObject::ReadSpiderSiteInfo(int siteId, int resPos, CString* err) {
    try {
        int mode = ConnMode(err);
        if (mode < 0)
            return nullptr;
        CString document;
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            if (!server)
                return nullptr;
            document = server->ReadSpiderSiteInfo(siteId, resPos, LogonUserId(), err);
            if (document.IsEmpty())
                return nullptr;
        } else {
            COXXMLParam params;
            params.SetIntParam(L"PAM_SITEID", siteId);
            params.SetIntParam(L"PAM_SITEATPOS", resPos);
            // Set by hand because this call does not go through CallRemote.
            params.SetIntParam(L"PAM_USERID", LogonUserId());
            document = OXRemoteInvoke(kService, L"ReadSpiderSiteInfo", params.GetXML());
            if (document.IsEmpty())
                return nullptr;
        }
        // The one document serves twice: first as a reply that may carry an error, then as the
        // rule itself. An error reply must be caught before LoadFromXML, which would accept any
        // well-formed XML.
        COXXMLReturnError reply(document);
        if (!reply.IsSuccessed()) {
            g_AppLogger.LogError(L"Read Spider Site :%d Info Error:%s", siteId,
                                 CString(reply.GetErrorString()));
            SetErr(err, reply.GetErrorString());
            return nullptr;
        }
        IOXWinApp* app = GetAppInterface();
        CObject* object = app ? app->CreateRuntimeObj(6001) : nullptr;
        auto* site = dynamic_cast<IOXSpiderSite*>(object);
        if (!site) {
            // An object of another kind is known only as a CObject here, so it is deleted and not
            // released.
            delete object;
            return nullptr;
        }
        if (!site->LoadFromXML(document)) {
            site->Release();
            g_AppLogger.LogError(L"CWebSpiderObject::GetSpiderSheet 未知异常");
            SetErr(err, FormatText(L"the stored rule of site %d does not read", siteId).c_str());
            return nullptr;
        }
        return site;
    } catch (...) {
        g_AppLogger.LogError(L"CWebSpiderObject::GetSpiderSheet 未知异常");
        return nullptr;
    }
}

// Prunes the rules, sets the hash, looks for a duplicate, writes the rule into SITERULE and then
// sends the whole bag by either route. The site object itself is changed on the way: even when the
// save is refused, its rules stay pruned and its hash stays new.
int CWebSpiderObject::SaveSpiderSiteInfo(IOXSpiderSite* site, int execPos, CString* err) {
    try {
        if (!site)
            return 0;
        int mode = ConnMode(err);
        if (mode < 0)
            return 0;
        IComClientObject* metadata = GetClientObject();
        // The save needs the metadata of the site table; when it is missing, the site is still
        // untouched.
        if (!metadata || !metadata->GetResObjectByCode(L"RES_SYSSPIDERSITE", 0, err))
            return 0;
        // Before SaveToXML, so the dropped field rules do not get into the stored text.
        PruneSiteFields(site);
        // Also before SaveToXML, which writes the bag with the hash in it.
        site->SetHashCode(MakeSiteHash(site));
        int id = site->GetSiteID();
        // A site saved before the hash counted the post data as stored sites do is still the
        // same site.
        const CString earlier = MakeEarlierSiteHash(site);
        // Without post data both hashes come from the same text, and the second lookup is not
        // needed.
        if (earlier != site->GetHashCode() && OtherSiteHasHash(earlier, id, execPos)) {
            SetErr(err, FormatText(LookupLanguageText(L"ID_OVSPIDERMOD_HASSAMESIETE",
                                                      L"数据库中存在有相同的采集站点\r\n站点地址:%s",
                                                      L"SPIDERSERVER")
                                       .GetString(),
                                   site->GetSiteURL())
                            .c_str());
            return 0;
        }
        // The stamp of the site's read goes with the save, never into the stored rule.
        COXObject* props = site->GetProps();
        CString stamp;
        props->Lookup(kSiteReadStampKey, stamp);
        props->RemoveKey(kSiteReadStampKey);
        site->SetProp(L"SITERULE", site->SaveToXML());
        // Put back after the rule text is made, because the bag sent below must carry it.
        if (!stamp.IsEmpty())
            props->SetAt(kSiteReadStampKey, stamp);
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            if (!server)
                return 0;
            if (!server->SaveSpiderSiteInfo(&id, props, execPos, LogonUserId(), err))
                return 0;
            // The server may have changed the id through the pointer, as for a site saved for the
            // first time, so the object takes it over.
            site->SetSiteID(id);
            return 1;
        }
        COXXMLParam params;
        params.SetIntParam(L"PAM_SITEID", id);
        params.SetIntParam(L"PAM_SQLEXEPOS", execPos);
        params.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(props));
        auto log = [id](const CString& text, int) {
            g_AppLogger.LogError(L"Save Spider Site :%d Info Error:%s", id, text);
        };
        CString answer;
        // The whole answer is wanted here, not just PAM_RESULT, since it may also bring a new
        // stamp.
        if (!RemoteAnswer(L"SaveSpiderSiteInfo", params, log, err, answer))
            return 0;
        COXXMLParam reply;
        if (!reply.InitFromXML(answer)) {
            SetErr(err, L"malformed answer of SaveSpiderSiteInfo");
            return 0;
        }
        site->SetSiteID(reply.GetIntParam(L"PAM_RESULT"));
        stamp = reply.GetStringParam(L"PAM_SITEREADSTAMP");
        // The new stamp replaces the one just sent, so a second save of the same object goes out
        // with the stamp of this save. An answer without one leaves the old stamp.
        if (!stamp.IsEmpty())
            props->SetAt(kSiteReadStampKey, stamp);
        return 1;
    } catch (...) {
        SetErr(err, L"Spider client unknown error in:SaveSpiderSiteInfo");
        return 0;
    }
}

int CWebSpiderObject::SetSiteSpiderOnceDone(int siteId, COXObject* values, CString* err) {
    return Route(
        L"SetSiteSpiderOnceDone", err,
        [&](ISpiderServer& server) {
            return server.SetSiteSpiderOnceDone(siteId, values, LogonUserId(), err);
        },
        [&] {
            COXXMLParam params;
            params.SetIntParam(L"PAM_SITEID", siteId);
            params.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(values));
            // Captures the pointer by value; the bag belongs to the caller and lives until the
            // call returns.
            auto log = [values](const CString& text, int) {
                g_AppLogger.LogError(L"set site spider once done error:%s", text);
                g_AppLogger.LogError(L"When SetSiteSpiderOnceDone :Error:%s ,Record:%s", text,
                                     COXStringHelper::toLogString(values));
            };
            return RemoteValue(L"SetSiteSpiderOnceDone", params, log, err);
        });
}

int CWebSpiderObject::DeleteSpiderWebSite(const wchar_t* ids, int resPos, CString* err) {
    return Route(
        L"DeleteSpiderWebSite", err,
        [&](ISpiderServer& server) { return server.DeleteSpiderWebSite(ids, resPos, LogonUserId(), err); },
        [&] {
            COXXMLParam params;
            // A null list is sent as an empty text, while the local route hands the pointer to the
            // server unchanged.
            params.SetStringParam(L"SPIDERSITEIDS", ids ? ids : L"");
            params.SetIntParam(L"PAM_SITEATPOS", resPos);
            return RemoteValue(L"DeleteSpiderWebSite", params, LogLine(L"delete spider site error:%s"), err);
        });
}

int CWebSpiderObject::ClearSpiderSiteLog(const wchar_t* ids, CString* err) {
    return Route(
        L"ClearSpiderSiteLog", err,
        [&](ISpiderServer& server) { return server.ClearSpiderSiteLog(ids, LogonUserId(), err); },
        [&] {
            COXXMLParam params;
            params.SetStringParam(L"SPIDERSITEIDS", ids ? ids : L"");
            return RemoteValue(L"ClearSpiderSiteLog", params, LogLine(L"clear spider site log error:%s"),
                               err);
        });
}

int CWebSpiderObject::ResetSpiderWebSite(const wchar_t* ids, CString* err) {
    return Route(
        L"ResetSpiderWebSite", err,
        [&](ISpiderServer& server) { return server.ResetSpiderWebSite(ids, LogonUserId(), err); },
        [&] {
            COXXMLParam params;
            params.SetStringParam(L"SPIDERSITEIDS", ids ? ids : L"");
            return RemoteValue(L"ResetSpiderWebSite", params, LogLine(L"reset spider site error:%s"), err);
        });
}

int CWebSpiderObject::EnableSpiderWebSite(const wchar_t* ids, int enable, CString* err) {
    return Route(
        L"EnableSpiderWebSite", err,
        [&](ISpiderServer& server) { return server.EnableSpiderWebSite(ids, enable, LogonUserId(), err); },
        [&] {
            COXXMLParam params;
            params.SetStringParam(L"SPIDERSITEIDS", ids ? ids : L"");
            // The flag travels as text under this key, unlike the status in SetSiteSpiderStatus,
            // which is set as a number.
            params.SetStringParam(L"ENABLESITE", TextOf(enable));
            return RemoteValue(L"EnableSpiderWebSite", params, LogLine(L"enable spider site error:%s"), err);
        });
}

int CWebSpiderObject::SetSiteSpiderStatus(int siteId, int status, CString* err) {
    return Route(
        L"SetSiteSpiderStatus", err,
        [&](ISpiderServer& server) { return server.SetSiteSpiderStatus(siteId, status, LogonUserId(), err); },
        [&] {
            COXXMLParam params;
            params.SetIntParam(L"PAM_SITEID", siteId);
            params.SetIntParam(L"SPIDERSTATUS", status);
            return RemoteValue(L"SetSiteSpiderStatus", params, LogLine(L"set spider site status error:%s"),
                               err);
        });
}

}  // namespace SpiderObjects
