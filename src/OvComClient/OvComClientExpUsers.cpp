// The action object's user, role and permission actions: logon, logout, registration and
// password change through the permission client; links between users, groups, roles, powers and
// resource instances chosen through a selection act and written as records of their templates.
// Passwords never reach a log: no request of these actions is logged.
#include <set>
#include <vector>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvComClient/OvComClientExp.h"
#include "OvComClient/OvComClientExpSupport.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"

using namespace comclient_exp;

namespace {

// The refusal of an object type without a configured link template.
const wchar_t kNoLinkTemplate[] = L"未配置权限关联资源模板";

// One link of an authorising action: its template, its table and the object's key field.
struct LinkOfType {
    const wchar_t* templateCode;
    const wchar_t* table;
    const wchar_t* objectField;
};

// What the three authorising actions differ in.
struct AuthorizeKind {
    const wchar_t* itemTemplate;  // the template of the items chosen
    const wchar_t* itemField;     // the link's key field of an item
    bool availableTest;           // an item counts only with "AVAILABLE" not 0
    bool readsObjectType;         // "PAM_AUTHORIZEOBJECTTYPE" picks the link; else the first
    LinkOfType links[3];          // by object type
    int linkCount;
};

const AuthorizeKind kPowerTo = {L"RES_SYSPOWER",
                                L"POWERID",
                                true,
                                true,
                                {{L"RES_SYSROLE2POWER", L"SYSROLE2POWER", L"ROLEID"},
                                 {L"RES_SYSUSERGROUP2POWER", L"SYSUSERGROUP2POWER", L"GROUPID"},
                                 {L"RES_SYSUSER2POWER", L"SYSUSER2POWER", L"USERID"}},
                                3};
const AuthorizeKind kRoleTo = {L"RES_SYSROLE",
                               L"ROLEID",
                               false,
                               true,
                               {{L"RES_SYSUSERGROUP2ROLE", L"SYSUSERGROUP2ROLE", L"GROUPID"},
                                {L"RES_SYSUSER2ROLE", L"SYSUSER2ROLE", L"USERID"},
                                {nullptr, nullptr, nullptr}},
                               2};
const AuthorizeKind kGroupTo = {L"RES_SYSUSERGROUP",
                                L"GROUPID",
                                false,
                                false,
                                {{L"RES_SYSUSER2GROUP", L"SYSUSER2GROUP", L"USERID"},
                                 {nullptr, nullptr, nullptr},
                                 {nullptr, nullptr, nullptr}},
                                1};

IResObject* Template(const wchar_t* code) {
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObjectByCode(code, 0, nullptr) : nullptr;
}

// Shows a failed write in an error box and answers its error document.
CString WriteFailed(ISysActInstContext& context, const CString& error) {
    ShowError(context.GetCurWnd(), error);
    return ErrorDocument(error);
}

// The answer of the selection act instance run with the arguments under this context; empty when
// it cannot run.
CString RunSelection(ISysActInstContext& context, ISysActInst* selection, int selectionId, COXObject& args) {
    IOXWinApp* app = GetAppInterface();
    if (!app || !selection)
        return CString();
    CString document = app->BuildCurrentContext(&args, selection, &context, kContextName);
    return app->ActInvoke(selectionId, document);
}

// The chosen items under the document's root, in order: each "RECORD" element, or the "RECORD_ITEM"
// rows of a "RECORD" that holds them (the record list a list's value answers).
std::vector<CString> ChosenItems(COXMarkup& selected) {
    std::vector<CString> items;
    while (selected.FindElem(L"RECORD")) {
        bool rows = false;
        while (selected.FindChildElem(L"RECORD_ITEM")) {
            rows = true;
            selected.IntoElem();
            items.push_back(selected.GetSubDoc());
            selected.OutOfElem();
        }
        if (!rows)
            items.push_back(selected.GetSubDoc());
    }
    return items;
}

// The items chosen in the selection act instance run with the arguments: false when it did not run,
// was cancelled or answered no document (a failure it answered is said in a box).
bool ChooseItems(ISysActInstContext& context, int selectionId, COXObject& args, std::vector<CString>& items) {
    IComClientObject* metadata = GetClientObject();
    ISysActInst* selection = metadata ? metadata->GetSysActInst(selectionId) : nullptr;
    if (!selection)
        return false;
    CString answer = RunSelection(context, selection, selectionId, args);
    if (answer.IsEmpty())
        return false;
    COXXMLReturnError judged(answer.GetString());
    if (!judged.IsSuccessed()) {
        ShowError(context.GetCurWnd(), judged.GetErrorString());
        return false;
    }
    COXObject answerBag;
    COXStringHelper::ParseProperty(answer, &answerBag, 0);
    COXMarkup selected;
    if (!selected.SetDoc(answerBag.GetValue(L"SELECTEDPROPERTIES")) || !selected.FindElem())
        return false;
    selected.IntoElem();
    items = ChosenItems(selected);
    return true;
}

CString Authorize(const wchar_t* xml, const AuthorizeKind& kind) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    int objectType = kind.readsObjectType ? context->GetIntParam(L"PAM_AUTHORIZEOBJECTTYPE", 1) : 0;
    int objectId = context->GetIntParam(L"PAM_AUTHORIZEOBJECTID", 1);
    int selectionId = context->GetIntParam(L"PAM_AUTHORIZEACTINSTID", 1);
    COXObject args;
    ParseInner(context->GetParam(L"PAM_AUTHORIZEACTINSTPARAM", 1), args);
    // An object type without a configured link is refused before anything runs.
    if (objectType < 0 || objectType >= kind.linkCount)
        return ErrorDocument(kNoLinkTemplate);
    const LinkOfType& link = kind.links[objectType];
    IResObject* linkTemplate = Template(link.templateCode);
    if (!linkTemplate)
        return ErrorDocument(kNoLinkTemplate);
    IResObject* itemTemplate = Template(kind.itemTemplate);
    std::vector<CString> items;
    if (!itemTemplate || !ChooseItems(*context, selectionId, args, items))
        return CString();
    ISQLClient* client = GetSQLClient();
    if (!client)
        return CString();
    for (const CString& item : items) {
        COXObject record;
        COXStringHelper::ParseProperty(item, &record, 0);
        if (kind.availableTest && !COXStringHelper::ParseINT(record.GetValue(L"AVAILABLE")))
            continue;
        if (COXStringHelper::ParseINT(record.GetValue(L"PAM_RESID")) != itemTemplate->GetSYSRESID())
            continue;
        int itemId = COXStringHelper::ParseINT(record.GetValue(L"PAM_RESINSTID"));
        CString sql;
        sql.Format(L"SELECT RECORDID FROM %s WHERE %s=%d AND %s=%d", link.table, link.objectField, objectId,
                   kind.itemField, itemId);
        int rowId = client->ReadIntegerField(sql, L"RECORDID", 1, nullptr);
        record.SetParamValue(link.objectField, objectId);
        record.SetParamValue(kind.itemField, itemId);
        CString error;
        int written = 0;
        if (rowId > 0) {
            written = client->UpdateResTableRecord(linkTemplate->GetSYSRESID(), rowId, &record, 1, 0, &error,
                                                   nullptr);
        } else {
            int newId = 0;
            written = client->AddNewResTableRecord(linkTemplate->GetSYSRESID(), &newId, &record, 1, 0, &error,
                                                   nullptr);
        }
        if (!written)
            return WriteFailed(*context, error);
    }
    return CString();
}

}  // namespace

CString COvComClientExp::CallLogonAppServer(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    CString name = context->GetParam(L"PAM_LOGONNAME", 1);
    CString password = context->GetParam(L"PAM_LOGONPSWD", 1);
    if (name.IsEmpty())
        return ErrorDocument(LanguageText(L"ID_COMCLIENT_LOGONNAMEISNULL", L"登录账号不允许为空"));
    if (password.IsEmpty())
        return ErrorDocument(LanguageText(L"ID_COMCLIENT_LOGONPSWDISNULL", L"登录密码不允许为空"));
    IPowerClient* power = GetPowerClient();
    if (!power)
        return ErrorDocument(L"no permission client");
    CString error;
    if (!power->LogonAppServer(name, password, &error))
        return ErrorDocument(error);
    return ResultDocument(L"PAM_RESULT", L"1");
}

CString COvComClientExp::CallLogoutAppServer(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    IPowerClient* power = GetPowerClient();
    if (!power)
        return ErrorDocument(L"no permission client");
    CString error;
    if (!power->LogoutAppServer(&error))
        return ErrorDocument(error);
    return ResultDocument(L"PAM_RESULT", L"1");
}

CString COvComClientExp::CallRegisterAppUser(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    CString document = context->GetParam(L"PAM_RESINSTPROPS", 1);
    COXObject user;
    // Read quietly: the parser would log the document, password included.
    if (!document.IsEmpty() && !COXStringHelper::ParseProperty(document, &user, 1))
        g_AppLogger.LogError(L"CallRegisterAppUser: the user document does not read");
    if (user.IsEmpty())
        return ErrorDocument(LanguageText(L"ID_COMCLIENT_USERINFOISNULL", L"用户资料不允许为空"));
    IPowerClient* power = GetPowerClient();
    if (!power)
        return ErrorDocument(L"no permission client");
    CString error;
    if (!power->RegisterAppUser(&user, &error))
        return ErrorDocument(error);
    return CString();
}

CString COvComClientExp::CallChangeUserPassword(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    CString oldPassword = context->GetParam(L"PAM_OLDPASSWORD", 1);
    CString newPassword = context->GetParam(L"PAM_NEWPASSWORD", 1);
    if (oldPassword.IsEmpty())
        return ErrorDocument(LanguageText(L"ID_COMCLIENT_OLDPASSWORDISNULL", L"请输入原来的密码"));
    if (newPassword.IsEmpty())
        return ErrorDocument(LanguageText(L"ID_COMCLIENT_NEWPASSWORDISNULL", L"请输入新的密码"));
    if (oldPassword == newPassword)
        return CString();
    IPowerClient* power = GetPowerClient();
    if (!power)
        return ErrorDocument(L"no permission client");
    CString error;
    if (!power->ChangeUserPassword(oldPassword, newPassword, &error))
        return ErrorDocument(error);
    if (ILanguagePackage* language = GetLanguagePackage())
        language->ShowMessageBox(context->GetCurWnd(), L"%s",
                                 LanguageText(L"ID_COMCLIENT_CHANGEPASSWORDOK", L"登录密码已修改成功"));
    return ResultDocument(L"PAM_RESULT", L"1");
}

CString COvComClientExp::CallAuthorizePowerTo(const wchar_t* xml) {
    return Authorize(xml, kPowerTo);
}

CString COvComClientExp::CallAuthorizeUserRoleTo(const wchar_t* xml) {
    return Authorize(xml, kRoleTo);
}

CString COvComClientExp::CallAuthorizeUserGroupTo(const wchar_t* xml) {
    return Authorize(xml, kGroupTo);
}

namespace {

// Deletes the user's links to the role, read now, each as a record so the service keeps the last
// administrator: an empty answer when all went.
CString RemoveRoleLinks(ISysActInstContext& context, ISQLClient& client, IResObject& link, int roleId,
                        int userId) {
    CString error;
    CString sql;
    sql.Format(L"SELECT RECORDID FROM SYSUSER2ROLE WHERE ROLEID=%d AND USERID=%d", roleId, userId);
    CUIntArray rows;
    if (!client.ReadIntegerFields(sql, L"RECORDID", 1, &rows, &error))
        return ErrorDocument(error);
    for (INT_PTR i = 0; i < rows.GetSize(); ++i)
        if (!client.DeleteResTableRecord(link.GetSYSRESID(), static_cast<int>(rows.GetAt(i)), 1, 0, &error))
            return WriteFailed(context, error);
    return CString();
}

// 移除角色 from the user grid, whose rows name no role: the user's own roles are offered in the
// selection ("PAM_AUTHORIZEACTINSTID") and the links of those chosen deleted as records. A user
// without a role of their own is told so before anything opens.
CString RemoveChosenRoles(ISysActInstContext& context, ISQLClient& client, IResObject& link, int userId,
                          int selectionId) {
    CString error;
    CString sql;
    sql.Format(L"SELECT DISTINCT ROLEID FROM SYSUSER2ROLE WHERE USERID=%d", userId);
    CUIntArray rows;
    if (!client.ReadIntegerFields(sql, L"ROLEID", 1, &rows, &error))
        return ErrorDocument(error);
    std::set<int> held;
    for (INT_PTR i = 0; i < rows.GetSize(); ++i)
        held.insert(static_cast<int>(rows.GetAt(i)));
    if (held.empty())
        return ErrorDocument(
            LanguageText(L"ID_COMCLIENT_NOROLETOREMOVE", L"该用户没有分配角色，没有可以移除的角色"));
    IResObject* roles = Template(L"RES_SYSROLE");
    if (!roles)
        return ErrorDocument(kNoLinkTemplate);
    // The selection's list shows only these roles: its filter is made of the ids read above.
    CString filter = L"ROLEID IN (";
    for (auto it = held.begin(); it != held.end(); ++it)
        filter += (it == held.begin() ? L"" : L",") + COXStringHelper::toString(*it);
    filter += L")";
    COXObject args;
    args.SetAt(L"PAM_INITFILTERSQL", filter);
    args.SetAt(L"PAM_PRESETVALUES", L"<PAM_INITFILTERSQL>" + filter + L"</PAM_INITFILTERSQL>");
    std::vector<CString> items;
    if (!ChooseItems(context, selectionId, args, items))
        return CString();
    for (const CString& item : items) {
        COXObject record;
        COXStringHelper::ParseProperty(item, &record, 0);
        if (COXStringHelper::ParseINT(record.GetValue(L"PAM_RESID")) != roles->GetSYSRESID())
            continue;
        auto found = held.find(COXStringHelper::ParseINT(record.GetValue(L"PAM_RESINSTID")));
        if (found == held.end())
            continue;
        // The links are read again: another desk may have changed them while the dialog was open.
        const CString failed = RemoveRoleLinks(context, client, link, *found, userId);
        if (!failed.IsEmpty())
            return failed;
        held.erase(found);
    }
    return CString();
}

}  // namespace

CString COvComClientExp::CallAssignRoleToUser(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    int roleId = context->GetIntParam(L"PAM_ROLEID", 1);
    int userId = context->GetIntParam(L"PAM_USERID", 1);
    ISQLClient* client = GetSQLClient();
    if (!client)
        return ErrorDocument(L"no SQL client");
    CString error;
    IResObject* link = Template(L"RES_SYSUSER2ROLE");
    const bool removes = !context->GetIntParam(L"PAM_AVAILABLE", 1);
    // Without the link's template nothing can be added or removed: said, not answered as done.
    if (!link)
        return ErrorDocument(kNoLinkTemplate);
    const int selectionId = context->GetIntParam(L"PAM_AUTHORIZEACTINSTID", 1);
    if (removes && roleId <= 0 && selectionId > 0)
        return RemoveChosenRoles(*context, *client, *link, userId, selectionId);
    if (removes)
        return RemoveRoleLinks(*context, *client, *link, roleId, userId);
    COXObject record;
    record.SetParamValue(L"USERID", userId);
    record.SetParamValue(L"ROLEID", roleId);
    int found = 0;
    if (client->CheckIsHasRecord(link->GetSYSRESID(), 0, 1, &record, 1, &found, &error))
        return found > 0 ? CString() : ErrorDocument(error);
    int newId = 0;
    if (!client->AddNewResTableRecord(link->GetSYSRESID(), &newId, &record, 1, 0, &error, nullptr))
        return ErrorDocument(error);
    return CString();
}

CString COvComClientExp::CallAttachResInsToPowerID(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    IResObject* powers = Template(L"RES_SYSPOWER");
    IResObject* bindings = Template(L"RES_SYSRES2POWER");
    if (!powers || !bindings) {
        ShowError(context->GetCurWnd(), L"应用软件未配置系统权限管理模块功能");
        return CString();
    }
    int resId = context->GetIntParam(L"PAM_ATTACHRESID", 1);
    int position = context->GetIntParam(L"PAM_ATTACHRESPOSITION", 1);
    int instanceId = context->GetIntParam(L"PAM_ATTACHRESINSID", 1);
    int selectionId = context->GetIntParam(L"PAM_SELECTACTINSID", 1);
    if (resId < 1 || instanceId < 0) {
        ShowError(context->GetCurWnd(), L"未设定需要绑定权限的资源实例");
        return CString();
    }
    ISQLClient* client = GetSQLClient();
    if (!client)
        return CString();
    CString sql;
    sql.Format(L"SELECT RECORDID,POWERID FROM SYSRES2POWER WHERE RESID=%d AND RESATPOS=%d AND INSTID=%d",
               resId, position, instanceId);
    COXObject binding;
    int rowId = 0, powerId = 0;
    if (client->ReadQueryRecord(sql, &binding, 1, nullptr) && !binding.IsEmpty()) {
        rowId = COXStringHelper::ParseINT(binding.GetValue(L"RECORDID"));
        powerId = COXStringHelper::ParseINT(binding.GetValue(L"POWERID"));
    }
    int powerResId = powers->GetSYSRESID();
    COXObject args;
    for (const wchar_t* name : {L"PAM_RESID", L"PAM_REFRESID", L"SELECTEDRESIDS", L"REFSELECTEDRESIDS"})
        args.SetParamValue(name, powerResId);
    for (const wchar_t* name :
         {L"PAM_RESINSTID", L"PAM_REFRESINSTID", L"SELECTEDINSTIDS", L"REFSELECTEDINSTIDS"})
        args.SetParamValue(name, powerId);
    args.SetParamValue(L"PAM_CREATEFLAG", 24);
    IComClientObject* metadata = GetClientObject();
    ISysActInst* selection = selectionId > 0 && metadata ? metadata->GetSysActInst(selectionId) : nullptr;
    if (!selection)
        return CString();
    CString answer = RunSelection(*context, selection, selectionId, args);
    if (answer.IsEmpty())
        return CString();
    COXObject chosen;
    COXStringHelper::ParseProperty(answer, &chosen, 0);
    CString result;
    if (chosen.Lookup(L"PAM_RESULT", result) && !COXStringHelper::ParseBOOL(result))
        return CString();
    CString error;
    int written = 1;
    if (COXStringHelper::ParseINT(chosen.GetValue(L"PAM_RESID")) == powerResId) {
        COXObject record;
        record.SetParamValue(L"POWERID", COXStringHelper::ParseINT(chosen.GetValue(L"PAM_RESINSTID")));
        record.SetParamValue(L"RESID", resId);
        record.SetParamValue(L"INSTID", instanceId);
        record.SetParamValue(L"RESATPOS", position);
        if (rowId < 1) {
            int newId = 0;
            written =
                client->AddNewResTableRecord(bindings->GetSYSRESID(), &newId, &record, 1, 0, &error, nullptr);
        } else {
            written =
                client->UpdateResTableRecord(bindings->GetSYSRESID(), rowId, &record, 1, 0, &error, nullptr);
        }
    } else if (rowId > 0) {
        written = client->DeleteResTableRecord(bindings->GetSYSRESID(), rowId, 1, 0, &error);
    }
    if (!written)
        return WriteFailed(*context, error);
    return answer;
}
