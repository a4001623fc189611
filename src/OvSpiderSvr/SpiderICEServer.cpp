// The remote functions of the gathering server.
#include "OvSpiderSvr/SpiderICEServer.h"

#include <filesystem>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXPowerKey.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/IRemoteSessionTable.h"
#include "OvSpiderSvr/ISpiderServer.h"
#include "OvSpiderSvr/OvSpiderServer.h"

namespace {

// Handlers pass the server's error text through here. The code stays 0 unless the caller has one
// to report, as AddNewSpiderRecord does.
CString ErrorDoc(const CString& text, int code = 0) {
    return COXXMLReturnError(code, text).GetDoc();
}

CString ResultDoc(const CString& value) {
    COXXMLResult result;
    result.AddRootParam(L"PAM_RESULT", value);
    return result.GetDoc();
}

// The error text must stay a reference. Callers write Answer(call(&err), err), and C++ does not
// fix which argument is evaluated first; a copy could be taken before the call has filled err.
CString Answer(int ok, const CString& err) {
    return ok ? ResultDoc(L"1") : ErrorDoc(err);
}

// The session's user of the document's token; false without an open session.
bool FindCaller(COXXMLParam& params, int& userId, BOOL& admin) {
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return false;
    auto* sessions = dynamic_cast<IRemoteSessionTable*>(app->QueryInterface(L"GUID_REMOTESESSIONTABLE"));
    // An empty token is never looked up, and a missing session table also answers false, so
    // neither can pass for a session.
    CString token = params.GetStringParam(L"PAM_SESSIONTOKEN");
    return sessions && !token.IsEmpty() && sessions->FindSession(token, &userId, &admin);
}

// What a remote function needs of the session's user, as the program in process checks it: the
// right on each site (1 browse, 2 add, 3 modify, 4 delete; 0 none) and the acts of the gathering
// module that lead to it ("," list; empty: none).
struct Rights {
    const wchar_t* function;
    // This is only the starting value: CheckRights turns 3 into 2 when a new site is saved, and
    // into 4 when finishing a site also deletes it.
    int sitePower;
    // A list here also tells CheckRights where the sites are named: in SPIDERSITEIDS when it is
    // filled, in the single PAM_SITEID when it is empty.
    const wchar_t* acts;
};

// A function without a row needs an open session and no further right, so a new remote function
// that needs one must get its row here as well as its handler in the constructor.
// DeleteSpiderWebSite, for example, needs right 4 on each listed site and access to one of its two
// acts.
const Rights kRights[] = {{L"ReadSpiderSiteInfo", 1, L""},
                          {L"SaveSpiderSiteInfo", 3, L""},
                          {L"SetSiteSpiderOnceDone", 3, L""},
                          {L"DeleteSpiderWebSite", 4, L"CallDeleteSpiderSite,CallDeleteBBSForumTempl"},
                          {L"ClearSpiderSiteLog", 3, L"CallClearSpiderSite"},
                          {L"ResetSpiderWebSite", 3, L"CallResetSpiderSite"},
                          {L"EnableSpiderWebSite", 3, L"CallEnableSpiderSite"},
                          {L"SetSiteSpiderStatus", 3, L""},
                          {L"AddNewSpiderRecord", 0, L""}};

// True when the user may run one of the act instances of the gathering module's act functions:
// an instance without a power, or one whose power the user holds; true when no instance leads
// there.
bool MayRunAct(IPowerServer& power, int userId, const wchar_t* functions) {
    ISQLClient* sql = GetSQLClient();
    if (!sql)
        return false;
    CStringArray names;
    COXStringHelper::Split(CString(functions), L",", names);
    COXRecordSet rows;
    CString error;
    for (INT_PTR n = 0; n < names.GetSize(); ++n) {
        // The function name is bound to the question mark of the query and does not become part of
        // the SQL text.
        CStringArray bound;
        bound.Add(names[n]);
        if (!sql->ReadQueryRecords(
                L"SELECT i.POWERID FROM SYSACTINST i, SYSACT a WHERE i.SYSACTID=a.SYSACTID "
                L"AND a.FUNNAME=? AND a.INTERFACENAME='GUID_OVSPIDERMODULE'",
                bound, &rows, 0, &error)) {
            g_AppLogger.LogError(L"The acts of %s cannot be read: %s", names[n], error);
            // A failed read refuses, so that a database error is not mistaken for "no instance
            // leads there", which would allow the call.
            return false;
        }
    }
    if (rows.GetCount() == 0)
        return true;
    for (int i = 0; i < rows.GetCount(); ++i) {
        const int configPower = COXStringHelper::ParseINT(rows.GetAt(i)->GetValue(L"POWERID"));
        // A power number below 1 means the instance asks for none, and one such instance is enough
        // to allow the user.
        if (configPower < 1)
            return true;
        // The act stores a configuration power, while the permission service checks application
        // powers, so the number is translated first. A result of 0 or less grants nothing, and the
        // search goes on with the next instance.
        const int appPower = OXPowerKey::AppPowerOf(*sql, configPower);
        if (appPower > 0 && power.CheckUserPower(userId, appPower, nullptr))
            return true;
    }
    return false;
}

CString NoPowerDoc() {
    return ErrorDoc(SpiderServerText(L"ID_OVSPIDERSVR_NOPOWER", L"没有权限执行该站点操作"));
}

// The refusal of the function for the session's user, or empty text when it may run. An admin
// session and a server without the permission service run everything.
CString CheckRights(const wchar_t* function, COXXMLParam& params, int userId, BOOL admin) {
    IPowerServer* power = GetPowerServer();
    if (admin || !power)
        return CString();
    const Rights* rights = nullptr;
    for (const Rights& each : kRights)
        if (CString(function).CompareNoCase(each.function) == 0)
            rights = &each;
    if (!rights)
        return CString();
    IComClientObject* metadata = GetClientObject();
    // Without the metadata client no right can be checked, so the call is refused.
    if (!metadata)
        return NoPowerDoc();
    // The comparisons from here on use the table's spelling, not the caller's, because == tells
    // letter case apart.
    if (CString(rights->function) == L"AddNewSpiderRecord") {
        IResObject* sheet = metadata->GetResObject(params.GetIntParam(L"PAM_RESID"),
                                                   params.GetIntParam(L"PAM_RESPOSITION"), nullptr);
        // The condition groups as (no sheet or right held) ? go on : refuse. A sheet that cannot
        // be found is therefore left for the operation to deal with.
        return !sheet || power->CheckResPower(sheet, userId, 0, 2, nullptr) ? CString() : NoPowerDoc();
    }
    int type = rights->sitePower;
    // An id of 0 or less names no existing site, so the save counts as an add: PAM_SITEID 0 asks
    // for right 2, PAM_SITEID 12 for right 3.
    if (CString(rights->function) == L"SaveSpiderSiteInfo" && params.GetIntParam(L"PAM_SITEID") <= 0)
        type = 2;
    if (CString(rights->function) == L"SetSiteSpiderOnceDone") {
        COXObject values;
        COXStringHelper::ParseProperty(params.GetStringParam(L"PAM_RESINSTPROPS"), &values, 1);
        // The right follows what the call will do: with DONEDELETE at 1 the user needs the delete
        // right 4, while 0 leaves the modify right 3.
        if (COXStringHelper::ParseINT(values.GetValue(L"DONEDELETE")) != 0)
            type = 4;
    }
    CUIntArray each;
    if (*rights->acts) {
        // The site list as the operation reads it; a bad one it refuses before anything changes.
        CString parsed;
        // ParseIdList hands back the text that is split below, so the ids checked come from the
        // parsed form and not from the raw parameter.
        if (!OvSpiderSvr::ParseIdList(params.GetStringParam(L"SPIDERSITEIDS"), parsed))
            return CString();
        COXStringHelper::Split(parsed, L",", each);
    } else if (type != 2) {
        each.Add(static_cast<UINT>(params.GetIntParam(L"PAM_SITEID")));
    }
    // The act and the site rights are both required. The act is tested first, as one answer that
    // holds for the whole list.
    if (*rights->acts && !MayRunAct(*power, userId, rights->acts))
        return NoPowerDoc();
    IResObject* sites = metadata->GetResObjectByCode(L"RES_SYSSPIDERSITE", 0, nullptr);
    if (!sites)
        return CString();  // the operation says so itself
    // The add right is asked on the site resource as a whole, with 0 in place of a site id.
    if (type == 2)
        return power->CheckResPower(sites, userId, 0, 2, nullptr) ? CString() : NoPowerDoc();
    // One site without the right refuses the whole call: for "3,5,9" with no right on 5, sites 3
    // and 9 are left alone too, because the operation has not started yet.
    for (INT_PTR i = 0; i < each.GetSize(); ++i)
        if (!power->CheckResPower(sites, userId, static_cast<int>(each[i]), type, nullptr))
            return NoPowerDoc();
    return CString();
}

// weakly_canonical resolves links and ".." in the part of the path that exists and normalises the
// rest, so a file that does not exist yet still gets a path. With the error_code argument, file
// system errors do not throw but come back as an empty path.
std::filesystem::path Canonical(const CString& path) {
    std::error_code error;
    std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::path(path.ToUtf8().GetString()), error);
    return error ? std::filesystem::path() : resolved;
}

// The canonical path of the file when it lies inside the file-transfer storage folder (relative
// paths are taken from the application folder); empty text otherwise.
CString InStorageFolder(const CString& path) {
    if (path.IsEmpty())
        return CString();
    CString folder = GetAppSysParam(CString(L"FILETRANSFOLDER"), L"apptmp");
    // The setting can be present but empty. Without this fallback the joined path would be the
    // application folder itself, and the files there would count as storage.
    if (folder.IsEmpty())
        folder = L"apptmp";
    CString absoluteFolder = PathIsAbsolute(folder) ? folder : PathCombine(GetAppFolder(), folder);
    CString absoluteFile = PathIsAbsolute(path) ? path : PathCombine(GetAppFolder(), path);
    // Both sides are resolved before they are compared, so that links or ".." in either one cannot
    // make the text comparison misleading.
    std::filesystem::path root = Canonical(absoluteFolder);
    std::filesystem::path file = Canonical(absoluteFile);
    if (root.empty() || file.empty())
        return CString();
    std::string rootText = root.string();
    std::string fileText = file.string();
    // Trailing slashes go because the check below expects the separator exactly at
    // rootText.size().
    while (rootText.size() > 1 && rootText.back() == '/')
        rootText.pop_back();
    // A root of "/" would contain every file and is refused. The file must be longer than the root
    // plus a slash, so the folder itself does not count; this also keeps the index below in range.
    if (rootText == "/" || fileText.size() <= rootText.size() + 1)
        return CString();
    // The slash after the prefix keeps out folders that merely begin alike. With root
    // "/srv/app/apptmp", 15 characters long, "/srv/app/apptmp/a.doc" has "/" at index 15 and
    // passes, while "/srv/app/apptmp2/a.doc" has "2" there and is refused.
    if (fileText.compare(0, rootText.size(), rootText) != 0 || fileText[rootText.size()] != '/')
        return CString();
    // The resolved path is returned, not the caller's text, so the path used later is the one that
    // was checked.
    return CString::FromUtf8(fileText);
}

}  // namespace

// Fills three members from one list, so a name and its handler cannot drift apart. The position is
// the link between them: AddNewSpiderRecord is fourth, so it is stored as "3" and its handler sits
// in m_handlers[3]. ActInvoke accepts indexes below 30, which limits how far the list can grow.
CSpiderICEServer::CSpiderICEServer() {
    const struct {
        const wchar_t* name;
        Handler handler;
    } entries[] = {{L"ReadSpiderSiteInfo", &CSpiderICEServer::ReadSpiderSiteInfo},
                   {L"SaveSpiderSiteInfo", &CSpiderICEServer::SaveSpiderSiteInfo},
                   {L"SetSiteSpiderOnceDone", &CSpiderICEServer::SetSiteSpiderOnceDone},
                   {L"AddNewSpiderRecord", &CSpiderICEServer::AddNewSpiderRecord},
                   {L"DeleteSpiderWebSite", &CSpiderICEServer::DeleteSpiderWebSite},
                   {L"ClearSpiderSiteLog", &CSpiderICEServer::ClearSpiderSiteLog},
                   {L"OpenSpiderSiteLog", &CSpiderICEServer::OpenSpiderSiteLog},
                   {L"CloseSpiderSiteLog", &CSpiderICEServer::CloseSpiderSiteLog},
                   {L"SaveSpiderSiteURLLog", &CSpiderICEServer::SaveSpiderSiteURLLog},
                   {L"ResetSpiderWebSite", &CSpiderICEServer::ResetSpiderWebSite},
                   {L"EnableSpiderWebSite", &CSpiderICEServer::EnableSpiderWebSite},
                   {L"SetSiteSpiderStatus", &CSpiderICEServer::SetSiteSpiderStatus},
                   {L"AddSpiderAttachment", &CSpiderICEServer::AddSpiderAttachment},
                   {L"PutSpiderAttachment", &CSpiderICEServer::PutSpiderAttachment},
                   {L"UpdateSpiderAttachment", &CSpiderICEServer::UpdateSpiderAttachment},
                   {L"SetSpiderAttachmentFailed", &CSpiderICEServer::SetSpiderAttachmentFailed},
                   {L"ReadSpiderPendingAttachments", &CSpiderICEServer::ReadSpiderPendingAttachments}};
    int index = 0;
    for (const auto& entry : entries) {
        m_handlers[index] = entry.handler;
        m_names.SetAt(entry.name, COXStringHelper::toString(index));
        m_actionNames.Add(entry.name);
        ++index;
    }
}

// The server is looked up on each call and may be null. ActInvoke tests for that before it runs a
// handler, and the handlers rely on that test when they use the result directly.
ISpiderServer* CSpiderICEServer::Server() {
    IOXWinApp* app = GetAppInterface();
    return app ? dynamic_cast<ISpiderServer*>(app->QueryInterface(L"GUID_OVSPIDERSERVER")) : nullptr;
}

void CSpiderICEServer::GetActionNames(CStringArray& names) {
    // Appends, so names already in the caller's array are kept.
    names.Append(m_actionNames);
}

// The single way into the handlers: find the slot, read the document, find the session's user,
// check the rights, then run. The order matters, since the rights check needs both the parameters
// and the user. An unknown function answers empty text; failures after that answer an error
// document.
CString CSpiderICEServer::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString index;
    if (!function || !m_names.Lookup(function, index) || index.IsEmpty())
        return CString();
    int entry = COXStringHelper::ParseINT(index);
    if (entry < 0 || entry >= 30 || !m_handlers[entry])
        return CString();
    try {
        COXXMLParam params;
        if (!paramsXml || !params.InitFromXML(paramsXml))
            return ErrorDoc(L"invalid parameter document");
        int userId = -1;
        BOOL admin = FALSE;
        // The user comes from the session behind the token, so a user id written into the document
        // has no influence on the rights or on the handler.
        if (!FindCaller(params, userId, admin))
            return ErrorDoc(SpiderServerText(L"ID_ICESERVER_NOSESSION", L"会话无效，请重新登录"));
        if (!Server())
            return ErrorDoc(L"no gathering server");
        CString refusal = CheckRights(function, params, userId, admin);
        // The refusal is already a complete error document and goes back as it is. The log names
        // the function and the user.
        if (!refusal.IsEmpty()) {
            g_AppLogger.LogInfo(L"Spider remote function %s refused to user %d: no right", CString(function),
                                userId);
            return refusal;
        }
        return (this->*m_handlers[entry])(params, userId);
    } catch (...) {
        // Exceptions from the rights check and the handlers end here, so the remote caller gets a
        // document in this case too, while the log keeps the function name.
        g_AppLogger.LogError(L"Spider remote function %s take place unknown error.", CString(function));
        return ErrorDoc(L"Spider server unknown error");
    }
}

CString CSpiderICEServer::ReadSpiderSiteInfo(COXXMLParam& params, int userId) {
    CString err;
    CString document = Server()->ReadSpiderSiteInfo(params.GetIntParam(L"PAM_SITEID"),
                                                    params.GetIntParam(L"PAM_SITEATPOS"), userId, &err);
    // The server's document is passed on unchanged; an empty one is the sign of failure, with the
    // reason in err.
    return document.IsEmpty() ? ErrorDoc(err) : document;
}

CString CSpiderICEServer::SaveSpiderSiteInfo(COXXMLParam& params, int userId) {
    CString err;
    int siteId = params.GetIntParam(L"PAM_SITEID");
    COXObject values;
    COXStringHelper::ParseProperty(params.GetStringParam(L"PAM_RESINSTPROPS"), &values, 1);
    // Both siteId and values go in by address and are read again for the answer, so the caller
    // receives the id and the read stamp as the server left them.
    if (!Server()->SaveSpiderSiteInfo(&siteId, &values, params.GetIntParam(L"PAM_SQLEXEPOS"), userId, &err))
        return ErrorDoc(err);
    COXXMLResult result;
    result.AddRootParam(L"PAM_RESULT", COXStringHelper::toString(siteId));
    result.AddRootParam(L"PAM_SITEREADSTAMP", values.GetValue(kSiteReadStampKey));
    return result.GetDoc();
}

CString CSpiderICEServer::SetSiteSpiderOnceDone(COXXMLParam& params, int userId) {
    // CheckRights has parsed the same PAM_RESINSTPROPS for DONEDELETE, so the two must keep
    // reading the parameter in the same way, or the right checked would not fit the operation.
    CString err;
    COXObject values;
    COXStringHelper::ParseProperty(params.GetStringParam(L"PAM_RESINSTPROPS"), &values, 1);
    return Answer(Server()->SetSiteSpiderOnceDone(params.GetIntParam(L"PAM_SITEID"), &values, userId, &err),
                  err);
}

CString CSpiderICEServer::AddNewSpiderRecord(COXXMLParam& params, int userId) {
    CString err;
    COXObject record;
    COXStringHelper::ParseProperty(params.GetStringParam(L"PAM_RESINSTPROPS"), &record, 1);
    SNASHHTMLITEM snap;
    // A null item tells the server that no snapshot was asked for; it points to snap only when
    // PAM_SAVEHTMLSNASH is not 0.
    SNASHHTMLITEM* item = nullptr;
    if (params.GetIntParam(L"PAM_SAVEHTMLSNASH") != 0) {
        snap.nSaveFlag = 1;
        CString folder = params.GetStringParam(L"PAM_SAVESNASHPATH");
        // Brings the folder to one form before joining: "snap\2024\" becomes "snap/2024". A folder
        // made only of slashes ends up empty and is treated as not given.
        folder.Replace(L"\\", L"/");
        while (!folder.IsEmpty() && folder.Right(1) == L"/")
            folder = folder.Left(folder.GetLength() - 1);
        if (!folder.IsEmpty()) {
            // PathJoinInside answers empty text for a folder it does not accept below the
            // application folder. That is only logged: the snapshot path stays empty and the
            // record is still handed to the server.
            CString inside = PathJoinInside(GetAppFolder(), folder);
            if (inside.IsEmpty())
                g_AppLogger.LogError(L"Spider snapshot folder refused: %s", folder);
            snap.strSnashPath = inside;
        }
        snap.strSnashHtml = params.GetStringParam(L"PAM_SNASHHTMLS");
        item = &snap;
    }
    int newId = 0;
    int errorCode = 0;
    if (!Server()->AddNewSpiderRecord(params.GetIntParam(L"PAM_RESID"), &newId, &record,
                                      params.GetIntParam(L"PAM_RESPOSITION"), userId, item, &err, &errorCode))
        return ErrorDoc(err, errorCode);
    return ResultDoc(COXStringHelper::toString(newId));
}

CString CSpiderICEServer::DeleteSpiderWebSite(COXXMLParam& params, int userId) {
    CString err;
    // The list goes on as received. CheckRights has read the same parameter for a user who is not
    // an admin, so both must keep using SPIDERSITEIDS.
    return Answer(Server()->DeleteSpiderWebSite(params.GetStringParam(L"SPIDERSITEIDS"),
                                                params.GetIntParam(L"PAM_SITEATPOS"), userId, &err),
                  err);
}

CString CSpiderICEServer::ClearSpiderSiteLog(COXXMLParam& params, int userId) {
    CString err;
    return Answer(Server()->ClearSpiderSiteLog(params.GetStringParam(L"SPIDERSITEIDS"), userId, &err), err);
}

CString CSpiderICEServer::OpenSpiderSiteLog(COXXMLParam& params, int) {
    CString err;
    CStringArray hashes;
    // The page size is passed by address, so the server can change it, but only the page count
    // goes into the answer.
    int pageSize = params.GetIntParam(L"PAGESIZE");
    int pageCount = 0;
    if (!Server()->OpenSpiderSiteLog(params.GetStringParam(L"SITECODE"), hashes, &err,
                                     params.GetIntParam(L"PAGENO"), &pageSize, &pageCount))
        return ErrorDoc(err);
    COXObject answer;
    // The hashes travel as one comma-separated text, so three of them arrive as "a,b,c" and an
    // empty page as empty text.
    answer.SetAt(L"PAM_URLHASHS", COXStringHelper::Union(L",", hashes));
    answer.SetAt(L"PAM_PAGECOUNT", COXStringHelper::toString(pageCount));
    return answer.ToXML();
}

CString CSpiderICEServer::CloseSpiderSiteLog(COXXMLParam& params, int) {
    CString err;
    return Answer(Server()->CloseSpiderSiteLog(params.GetStringParam(L"SITECODE"), &err), err);
}

CString CSpiderICEServer::SaveSpiderSiteURLLog(COXXMLParam& params, int) {
    CString err;
    COXObject row;
    // URLLOG holds an XML object, unlike the property text that the site and record handlers
    // parse.
    row.FromXML(params.GetStringParam(L"URLLOG"));
    return Answer(Server()->SaveSpiderSiteURLLog(params.GetStringParam(L"SITECODE"), &row, &err), err);
}

CString CSpiderICEServer::ResetSpiderWebSite(COXXMLParam& params, int userId) {
    CString err;
    return Answer(Server()->ResetSpiderWebSite(params.GetStringParam(L"SPIDERSITEIDS"), userId, &err), err);
}

CString CSpiderICEServer::EnableSpiderWebSite(COXXMLParam& params, int userId) {
    CString err;
    // One flag applies to the whole list, so a call either enables or disables all the sites it
    // names.
    return Answer(Server()->EnableSpiderWebSite(params.GetStringParam(L"SPIDERSITEIDS"),
                                                params.GetBoolParam(L"ENABLESITE"), userId, &err),
                  err);
}

CString CSpiderICEServer::SetSiteSpiderStatus(COXXMLParam& params, int userId) {
    CString err;
    return Answer(Server()->SetSiteSpiderStatus(params.GetIntParam(L"PAM_SITEID"),
                                                params.GetBoolParam(L"SPIDERSTATUS"), userId, &err),
                  err);
}

CString CSpiderICEServer::AddSpiderAttachment(COXXMLParam& params, int userId) {
    CString err;
    COXObject values;
    COXStringHelper::ParseProperty(params.GetStringParam(L"PAM_ATTRECORD"), &values, 1);
    // The object goes in by address and is sent back whole, so the caller also sees whatever the
    // server has set in it.
    if (!Server()->AddSpiderAttachment(&values, userId, &err))
        return ErrorDoc(err);
    return values.ToXML();
}

CString CSpiderICEServer::PutSpiderAttachment(COXXMLParam& params, int userId) {
    CString err;
    CString path = params.GetStringParam(L"PAM_ATTFILEPATH");
    int saveToDb = params.GetIntParam(L"PAM_SAVETODBFLAG");
    // With the save flag set, a given path has to lie in the storage folder, because the server
    // then works with a file named by a remote caller. An empty path is passed on for the server
    // to judge.
    if (saveToDb && !path.IsEmpty()) {
        CString inside = InStorageFolder(path);
        if (inside.IsEmpty()) {
            g_AppLogger.LogError(L"Spider attachment file refused, outside the storage folder: %s", path);
            return ErrorDoc(L"无效的文件名称");
        }
        // From here on the resolved path replaces the text received, so the server is given
        // exactly the path that was checked.
        path = inside;
    }
    return Answer(Server()->PutSpiderAttachment(params.GetIntParam(L"PAM_ATTINSID"), path, saveToDb,
                                                params.GetIntParam(L"PAM_COMPACTFLAG"), userId, &err),
                  err);
}

CString CSpiderICEServer::UpdateSpiderAttachment(COXXMLParam& params, int) {
    CString err;
    COXObject values;
    // As with URLLOG, the values arrive as an XML object and not as property text.
    values.FromXML(params.GetStringParam(L"PAM_ATTPROPS"));
    return Answer(Server()->UpdateSpiderAttachment(params.GetIntParam(L"PAM_ATTINSID"), &values, &err), err);
}

CString CSpiderICEServer::SetSpiderAttachmentFailed(COXXMLParam& params, int) {
    CString err;
    return Answer(Server()->SetSpiderAttachmentFailed(params.GetIntParam(L"PAM_ATTINSID"), &err), err);
}

CString CSpiderICEServer::ReadSpiderPendingAttachments(COXXMLParam& params, int) {
    CString err;
    COXRecordSet rows;
    if (!Server()->ReadSpiderPendingAttachments(
            params.GetIntParam(L"PAM_SITEID"), params.GetIntParam(L"PAM_RESID"),
            params.GetIntParam(L"PAM_RESPOSITION"), params.GetIntParam(L"PAM_MAXFAILED"), &rows, &err))
        return ErrorDoc(err);
    COXObject answer;
    // PAM_RESULT carries the number of rows instead of the usual "1". No pending attachments gives
    // "0" with an empty row set, which is a success and not an error document.
    answer.SetAt(L"PAM_RESULT", COXStringHelper::toString(rows.GetCount()));
    answer.SetAt(L"PAM_ATTROWS", rows.RecordsToXML());
    return answer.ToXML();
}
