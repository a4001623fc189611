// COvAppGuiModExp: the slot table of the 22 names, the record list windows and the utility
// actions.
#include <cwchar>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/lists/SearchConditionModel.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/IDocumentLauncher.h"
#include "OvAppGuiMod/pages/IGuiWindowFactory.h"
#include "OvAppGuiMod/pages/OvAppGuiModExp.h"
#include "OvAppGuiMod/pages/ShellOpenPolicy.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/services/ISQLClient.h"

// The default window maker and launcher of the running tool kit (WxWindowFactory.cpp).
IGuiWindowFactory* DefaultGuiWindowFactory();
IDocumentLauncher* DefaultDocumentLauncher();

namespace {

using Action = CString (COvAppGuiModExp::*)(const wchar_t*);

// The index of an entry in kSlots is its slot number, so moving an entry renumbers the action.
// Only 22 of the 30 places are filled; slots 22 to 29 are zero-initialised with a null name and a
// null action, which is why the readers of the table test for null.
struct Slot {
    const wchar_t* name;
    Action action;
};

// Slot order is the table's; names whose windows come later answer empty text until then.
const Slot kSlots[COvAppGuiModExp::kActionSlots] = {
    {L"CallAutoCard", &COvAppGuiModExp::CallAutoCard},
    {L"CallCreateMDITabPage", &COvAppGuiModExp::CallCreateMDITabPage},
    {L"CallCreateNaveTree", &COvAppGuiModExp::CallCreateNaveTree},
    {L"CallCreateGridList", &COvAppGuiModExp::CallCreateGridList},
    {L"CallCreateMacroEdit", &COvAppGuiModExp::CallCreateMacroEdit},
    {L"CallOpenDBConnectDlg", &COvAppGuiModExp::CallOpenDBConnectDlg},
    {L"SendContextMessage", &COvAppGuiModExp::SendContextMessage},
    {L"CallPropEditList", &COvAppGuiModExp::CallPropEditList},
    {L"CallCreateHtmlEditView", &COvAppGuiModExp::CallCreateHtmlEditView},
    {L"CallCreateHtmlReadView", &COvAppGuiModExp::CallCreateHtmlReadView},
    {L"CallShellExecute", &COvAppGuiModExp::CallShellExecute},
    {L"CallCreateRecordEditList", &COvAppGuiModExp::CallCreateRecordEditList},
    {L"CallCreateOXLogListCtrl", &COvAppGuiModExp::CallCreateOXLogListCtrl},
    {L"CallCheckPasswordIsSame", &COvAppGuiModExp::CallCheckPasswordIsSame},
    {L"CallEncryptString", &COvAppGuiModExp::CallEncryptString},
    {L"CallDecryptString", &COvAppGuiModExp::CallDecryptString},
    {L"CallAdvanceSearchRecordDlg", &COvAppGuiModExp::CallAdvanceSearchRecordDlg},
    {L"CallCreateListPageOptions", &COvAppGuiModExp::CallCreateListPageOptions},
    {L"CallHandleActInstIDs", &COvAppGuiModExp::CallHandleActInstIDs},
    {L"CallTasksPanelContainer", &COvAppGuiModExp::CallTasksPanelContainer},
    {L"CallCreateWndContainer", &COvAppGuiModExp::CallCreateWndContainer},
    {L"CallOpenAttachment", &COvAppGuiModExp::CallOpenAttachment},
};

// Wraps one value as a named root parameter, so a caller reads a success by name and can tell it
// from the error documents of COXXMLReturnError.
CString ValueAnswer(const wchar_t* name, const CString& value) {
    COXXMLResult result;
    result.AddRootParam(name, value);
    return result.GetDoc();
}

// The create mode of "PAM_CREATEFLAG": 0x80 (when the action has an MDI frame), 0x40, 0x10,
// otherwise modeless.
GuiCreateMode ModeOf(int flag, bool mdi) {
    // The order of the tests is the priority of the bits. 0xC0 gives MdiChild when mdi is true and
    // InPlace when it is false; 0x50 gives InPlace, never Modal; 0x80 alone without mdi falls
    // through to Modeless.
    if (mdi && (flag & 0x80))
        return GuiCreateMode::MdiChild;
    if (flag & 0x40)
        return GuiCreateMode::InPlace;
    if (flag & 0x10)
        return GuiCreateMode::Modal;
    return GuiCreateMode::Modeless;
}

// The request of a creation action; false when an in-place window names no parent.
bool ReadCreateRequest(ISysActInstContext& context, const wchar_t* paramsXml, bool mdi, bool inPlaceRect,
                       CGuiCreateRequest& request) {
    // The mode is set before anything can fail, because callers look at request.mode after this
    // function and the parent is needed for one mode only.
    request.mode = ModeOf(context.GetIntParam(L"PAM_CREATEFLAG", 1), mdi);
    request.contextXml = paramsXml ? paramsXml : L"";
    // The other modes take no parent or rectangle from the context: both fields keep their
    // defaults, and the request counts as complete.
    if (request.mode != GuiCreateMode::InPlace)
        return true;
    int parent = COXStringHelper::ParseINT(context.GetArg(L"PAM_INPLACEWND"));
    if (parent == 0)
        return false;
    // The handle travels as a decimal int, the form HandleText writes: 0x1A2B4 goes out as
    // "107188" and comes back as the same value. Widening through intptr_t sign-extends, so a
    // handle printed as a negative number also returns to its own 32 bits.
    request.parent = reinterpret_cast<HWND>(static_cast<intptr_t>(parent));
    // Actions that pass false here ignore "PAM_INPLACERECT" altogether; for the others an absent
    // rectangle leaves the default of the request.
    if (inPlaceRect) {
        CString rect = context.GetParam(L"PAM_INPLACERECT", 1);
        if (!rect.IsEmpty())
            request.rect = COXStringHelper::ParseRect(rect);
    }
    return true;
}

// A null window becomes empty text and not "0", so an in-place caller recognises a failed creation
// by an empty answer.
CString HandleText(HWND window) {
    CString text;
    if (window)
        text.Format(L"%d", static_cast<int>(reinterpret_cast<intptr_t>(window)));
    return text;
}

// Both DES directions take their key from here. Text encrypted under one value of the system
// parameter cannot be decrypted after the parameter has changed.
CString EncryptKey() {
    return GetAppSysParam(CString(L"APPSTRINGENCRYPTKEY"), L"mvbtarel");
}

}  // namespace

// Linear search that ignores letter case: "callautocard" gives 0 and "CALLOPENATTACHMENT" gives
// 21. The result indexes kSlots directly, so callers must rule out -1 first.
int COvAppGuiModExp::FindActionSlot(const wchar_t* function) {
    if (!function)
        return -1;
    for (int slot = 0; slot < kActionSlots; ++slot) {
        // The null test has to come before the comparison, since the unfilled slots at the end
        // have no name to compare.
        if (kSlots[slot].name && ::wcscasecmp(kSlots[slot].name, function) == 0)
            return slot;
    }
    return -1;
}

// Appends in slot order and leaves what the array already holds. Names that ActInvoke serves only
// from its own table, such as "CallSheetFieldsChanged", do not appear here.
void COvAppGuiModExp::GetActionNames(CStringArray& names) {
    for (const Slot& slot : kSlots) {
        if (slot.name && slot.action)
            names.Add(slot.name);
    }
}

// Resolved anew at each call and never stored, so a factory set later serves the next action and
// setting null brings the default back.
IGuiWindowFactory* COvAppGuiModExp::GetWindowFactory() {
    return m_factory ? m_factory : DefaultGuiWindowFactory();
}

// ActInvoke comes here after its own table, which compares letter case exactly, has no match. This
// call stands outside the try block there, so the catch below is what keeps an exception of a slot
// action from leaving ActInvoke.
CString COvAppGuiModExp::InvokeSlot(const wchar_t* function, const wchar_t* paramsXml) {
    int slot = FindActionSlot(function);
    // The sign is tested first, as -1 must not index the table.
    if (slot < 0 || !kSlots[slot].action)
        return CString();
    try {
        return (this->*kSlots[slot].action)(paramsXml);
    } catch (...) {
        // The text has to be taken inside the handler, while the exception is still the current
        // one. The caller gets the same text that goes to the log.
        CString text = CurrentExceptionText();
        g_AppLogger.LogError(L"COvAppGuiModExp::%s failed:%s", function, text.GetString());
        return COXXMLReturnError(0, text).GetDoc();
    }
}

CString COvAppGuiModExp::CallCreateGridList(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        CGuiCreateRequest request;
        // With mdi false the bit 0x80 has no effect here: 0x80 alone makes a modeless list.
        if (!ReadCreateRequest(context, paramsXml, false, true, request))
            return CString();
        HWND window = GetWindowFactory()->CreateGridList(request);
        // Outside in-place mode the handle is dropped, so an empty answer does not tell whether a
        // modal or modeless window was made.
        return request.mode == GuiCreateMode::InPlace ? HandleText(window) : CString();
    });
}

CString COvAppGuiModExp::CallCreateMDITabPage(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        IComClientObject* metadata = GetClientObject();
        int mpageId = context.GetIntParam(L"MPAGEID", 1);
        // The page is looked up before the request is read, so an id without metadata never
        // reaches the factory, whatever the create mode.
        if (mpageId == 0 || !metadata || !metadata->GetSysMPage(mpageId))
            return CString();
        CGuiCreateRequest request;
        // The page takes 0x80 as an MDI child and, unlike the lists and the tree, does not read
        // "PAM_INPLACERECT".
        if (!ReadCreateRequest(context, paramsXml, true, false, request))
            return CString();
        HWND window = GetWindowFactory()->CreateMPage(request);
        return request.mode == GuiCreateMode::InPlace ? HandleText(window) : CString();
    });
}

CString COvAppGuiModExp::CallCreateNaveTree(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        CGuiCreateRequest request;
        // 0x80 docks the tree on the main frame's left.
        if (!ReadCreateRequest(context, paramsXml, true, true, request))
            return CString();
        // Because 0x80 is tested before 0x40, a flag of 0xC0 docks the tree and the answer is
        // empty even if a parent was named.
        HWND window = GetWindowFactory()->CreateNaveTree(request);
        return request.mode == GuiCreateMode::InPlace ? HandleText(window) : CString();
    });
}

CString COvAppGuiModExp::CallCreateListPageOptions(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        // In place whenever "PAM_INPLACEWND" names a window; nothing otherwise.
        int parent = COXStringHelper::ParseINT(context.GetArg(L"PAM_INPLACEWND"));
        if (parent == 0)
            return CString();
        CGuiCreateRequest request;
        // The mode is fixed here without reading "PAM_CREATEFLAG". ReadCreateRequest would not do:
        // a context whose flag lacks 0x40 would come out as modeless and lose its parent.
        request.mode = GuiCreateMode::InPlace;
        request.parent = reinterpret_cast<HWND>(static_cast<intptr_t>(parent));
        request.contextXml = paramsXml ? paramsXml : L"";
        return HandleText(GetWindowFactory()->CreateListPageOptions(request));
    });
}

// On Find the answer carries the filter: "PAM_SQLFILTER" with the values as literals of the
// application database's kind (for acts that paste "@PAM_SQLFILTER@"), and the bound form
// "PAM_SQLFILTERBOUND" with "PAM_SQLFILTERVALUES".
CString COvAppGuiModExp::CallAdvanceSearchRecordDlg(const wchar_t* paramsXml) {
    COXXMLResult result;
    GridListCtrl::CBoundSql filter;
    // The context goes to the dialog as raw text, with null turned into empty text. Any answer
    // other than 1 counts as closed without Find, and the filter is then left unused.
    if (GetWindowFactory()->RunSearchRecordDialog(CString(paramsXml ? paramsXml : L""), filter) != 1) {
        result.AddRootParam(L"PAM_RESULT", L"0");
        return result.GetDoc();
    }
    ISQLClient* sql = GetSQLClient();
    COXObject values;
    // The database type decides how the literals are written; without an SQL client type 4 is
    // assumed. WriteFilter puts its texts into values under the same three keys that the loop
    // below copies to the answer.
    SearchRecord::CSearchConditionModel::WriteFilter(filter, sql ? sql->GetConnDatabaseType(1) : 4, values);
    result.AddRootParam(L"PAM_RESULT", L"1");
    for (const wchar_t* key : {L"PAM_SQLFILTER", L"PAM_SQLFILTERBOUND", L"PAM_SQLFILTERVALUES"})
        result.AddRootParam(key, values.GetValue(key));
    return result.GetDoc();
}

CString COvAppGuiModExp::CallCreateRecordEditList(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        CGuiCreateRequest request;
        // The order matters: ReadCreateRequest fills request.mode, which the second test then
        // reads. A missing parent and a mode other than in place both end in empty text.
        if (!ReadCreateRequest(context, paramsXml, false, true, request) ||
            request.mode != GuiCreateMode::InPlace)
            return CString();
        return HandleText(GetWindowFactory()->CreateRecordEditList(request));
    });
}

CString COvAppGuiModExp::CallCreateMacroEdit(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        CGuiCreateRequest request;
        if (!ReadCreateRequest(context, paramsXml, true, true, request))
            return CString();
        // The macro editor exists only in place or as an MDI child. A flag of 0x10 reads as Modal
        // and a flag of 0 as Modeless, and both are turned away before the factory is asked.
        if (request.mode != GuiCreateMode::InPlace && request.mode != GuiCreateMode::MdiChild)
            return CString();
        HWND window = GetWindowFactory()->CreateMacroEdit(request);
        return request.mode == GuiCreateMode::InPlace ? HandleText(window) : CString();
    });
}

// The in-place windows (bit 0x40): their handle as decimal text; "" for other modes and when no
// window was made.
CString COvAppGuiModExp::CreateInPlace(const wchar_t* paramsXml,
                                       HWND (IGuiWindowFactory::*make)(const CGuiCreateRequest&)) {
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        CGuiCreateRequest request;
        if (!ReadCreateRequest(context, paramsXml, false, true, request) ||
            request.mode != GuiCreateMode::InPlace)
            return CString();
        // The member pointer is applied to the factory in force at this moment, so the three
        // callers differ only in the creation method they name.
        return HandleText((GetWindowFactory()->*make)(request));
    });
}

CString COvAppGuiModExp::CallCreateHtmlEditView(const wchar_t* paramsXml) {
    return CreateInPlace(paramsXml, &IGuiWindowFactory::CreateHtmlEditView);
}

CString COvAppGuiModExp::CallCreateHtmlReadView(const wchar_t* paramsXml) {
    return CreateInPlace(paramsXml, &IGuiWindowFactory::CreateHtmlReadView);
}

CString COvAppGuiModExp::CallCreateOXLogListCtrl(const wchar_t* paramsXml) {
    return CreateInPlace(paramsXml, &IGuiWindowFactory::CreateLogList);
}

CString COvAppGuiModExp::SendContextMessage(const wchar_t* paramsXml) {
    // Without a context there is no message id and no values, so the frame is not even opened.
    if (!paramsXml || !*paramsXml)
        return CString();
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        COXObject args, inputs, cached;
        context.CopyArgs(&args);
        context.CopyInputParams(&inputs);
        context.GetMPageCachedVar(&cached, 1);
        int messageId = context.GetIntParam(L"PAM_ACTMSGID", 1);
        if (messageId <= 0)
            return CString();
        // The values are built in layers: the input parameters, then the arguments, then the
        // cached page variables over them. Changing the order changes which value the receivers
        // see for a shared name.
        COXObject values(inputs);
        values.Append(args);
        POSITION pos = cached.GetStartPosition();
        while (pos) {
            CString key, value, present;
            cached.GetNextAssoc(pos, key, value);
            // A cached variable only refreshes a name the message already carries. With inputs
            // A=1, B=2 and cached B=5, C=7 the message holds A=1, B=5 and no C.
            if (!key.IsEmpty() && values.Lookup(key, present))
                values.SetAt(key, value);
        }
        ACTMSGCONTEXT message;
        message.nCode = 5149;
        message.nMsgID = messageId;
        // Points at the local object, so the values are good only until this action returns; a
        // receiver that needs them longer has to copy them.
        message.pValues = &values;
        message.hSender = context.GetCurWnd();
        ISysActInst* actInst = context.GetActInst();
        // -1 marks a message whose context belongs to no act instance.
        message.nSrcActInstID = actInst ? actInst->GetActInsID() : -1;
        context.DispatchActMessage(&message);
        // Read straight after the dispatch, so a receiver must have written its answer before the
        // dispatch returns.
        return message.strAnswer;
    });
}

// The common last step of CallShellExecute and CallOpenAttachment. Both must open files through
// here, as this is where the policy is asked.
CString COvAppGuiModExp::ShellOpen(const CString& path) {
    IOXWinApp* app = GetAppInterface();
    // Without an application object the policy gets an empty application folder.
    CString folder = app ? app->GetAppFilePath() : CString();
    CString reason;
    CString target = CheckShellOpenTarget(
        path, folder, GetAppSysParam(CString(L"SHELLOPENFOLDERS"), L"appdat;apptmp"), reason);
    // An empty target means refusal, with the cause in reason. Otherwise the target handed back by
    // the policy is opened, not the path that came in, so what was checked is what gets launched.
    if (target.IsEmpty()) {
        g_AppLogger.LogWarn(L"CallShellExecute refused %s: %s", path.GetString(), reason.GetString());
        return COXXMLReturnError(0, reason).GetDoc();
    }
    IDocumentLauncher* launcher = m_launcher ? m_launcher : DefaultDocumentLauncher();
    // Without a launcher nothing opens and the answer is still empty. Empty text therefore means
    // "not refused" and is no proof that a document was opened.
    if (launcher)
        launcher->Open(target);
    return CString();
}

CString COvAppGuiModExp::CallShellExecute(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        CString path = context.GetParam(L"PAM_EXECFILEPATH", 1);
        // An empty path ends here with empty text; passed on, it would go through the policy and
        // could come back as a refusal.
        if (path.IsEmpty())
            return CString();
        return ShellOpen(path);
    });
}

// Works as a chain of refusals: record found, downloaded, save mode, file present. Each failure
// answers its own message, and both ways that do have a file end in ShellOpen, so attachments obey
// the same policy as any other path.
CString COvAppGuiModExp::CallOpenAttachment(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        // The text is a format string that gets exactly one string argument. A translation stored
        // under the id must keep a single %s, or the message loses its value or reads an argument
        // that is not there.
        auto refuse = [&](const wchar_t* id, const wchar_t* text, const CString& value) {
            CString message;
            message.Format(GetAppGuiModuleText(id, text).GetString(), value.GetString());
            return COXXMLReturnError(0, message).GetDoc();
        };
        // The row is read again: a list shows only some of its columns.
        CString attId = context.GetParam(L"PAM_ATTID", 1);
        ISQLClient* sql = GetSQLClient();
        COXObject row;
        CString error;
        // A missing SQL client skips the read and leaves error empty, so it is answered like a
        // missing record. Only a read that reports a text of its own passes that text on.
        if (!sql ||
            !sql->ReadResTableRecord(context.GetIntParam(L"PAM_RESID", 1), COXStringHelper::ParseINT(attId),
                                     context.GetIntParam(L"PAM_SQLEXEPOS", 1),
                                     context.GetIntParam(L"PAM_RESPOSITION", 1), &row, &error))
            return error.IsEmpty() ? refuse(L"ID_APPGUIMOD_ATTNORECORD", L"附件记录不存在: %s", attId)
                                   : COXXMLReturnError(0, error).GetDoc();
        CString address = row.GetValue(L"FILEURL");
        // Only the exact text "0" refuses; a row with an empty flag goes on to its save mode.
        if (row.GetValue(L"DOWNLOADFLAG") == L"0")
            return refuse(L"ID_APPGUIMOD_ATTNOTDOWNLOADED", L"附件还没有下载: %s", address);
        int mode = COXStringHelper::ParseINT(row.GetValue(L"SAVEMODE"));
        if (mode == 0) {
            CString path = row.GetValue(L"SAVEPATH");
            // A row without a path names its address instead: an empty path says nothing.
            if (path.Trim().IsEmpty())
                return refuse(L"ID_APPGUIMOD_ATTNOSAVEPATH", L"附件没有保存路径: %s",
                              address.IsEmpty() ? attId : address);
            // The stored path may be relative, so it is resolved before the existence test, and
            // the resolved path is the one opened. The message below shows the path as stored,
            // which is what can be found in the record.
            CString absolute = COXAppUtility::GetAbsoluteFilePath(path);
            if (absolute.IsEmpty() || !COXAppUtility::IsExistFile(absolute))
                return refuse(L"ID_APPGUIMOD_ATTFILEMISSING", L"附件文件不存在: %s", path);
            return ShellOpen(absolute);
        }
        // Past this point the mode is 1. A mode of 2, for example, is refused here with the
        // address of the record.
        if (mode != 1)
            return refuse(L"ID_APPGUIMOD_ATTLINKONLY", L"附件只保存了链接地址, 没有文件可打开: %s", address);
        // Kept in the database: the fetching act instance writes it into apptmp and names it.
        IOXWinApp* app = GetAppInterface();
        IComClientObject* metadata = GetClientObject();
        int fetchId = context.GetIntParam(L"PAM_LOADATTACTINSTID", 1);
        // An id of 0 or below is never looked up. The application object is needed as well, since
        // it builds the context and runs the act; lacking either gives the refusal that names the
        // id.
        ISysActInst* fetch = metadata && fetchId > 0 ? metadata->GetSysActInst(fetchId) : nullptr;
        if (!app || !fetch)
            return refuse(L"ID_APPGUIMOD_ATTNOFETCH", L"没有读取附件文件的动作: %s",
                          COXStringHelper::toString(fetchId));
        COXObject args;
        // The attachment id is the only argument handed over; the current context goes along as
        // the one the new context is built from.
        args.SetAt(L"ATTID", attId);
        CString answer = app->ActInvoke(
            fetchId, app->BuildCurrentContext(&args, fetch, &context, L"CTX_APPGUIMOD").GetString());
        // A failure reported by the act is passed on unchanged, so its own message reaches the
        // user. An empty answer is not a failure here; it falls through to the "not fetched"
        // refusal below.
        if (!answer.IsEmpty() && !COXXMLReturnError(answer).IsSuccessed())
            return answer;
        COXXMLParam result;
        CString fetched = !answer.IsEmpty() && result.InitFromXML(answer)
                              ? result.GetStringParam(L"PAM_RETURNVALUE")
                              : CString();
        // A success is not taken at its word: the named file must exist. The log keeps the raw
        // answer, because the message to the user carries only the attachment id.
        if (fetched.IsEmpty() || !COXAppUtility::IsExistFile(fetched)) {
            g_AppLogger.LogWarn(L"CallOpenAttachment fetched nothing for %s: %s", attId.GetString(),
                                answer.GetString());
            return refuse(L"ID_APPGUIMOD_ATTNOTFETCHED", L"附件文件没有从数据库取到: %s", attId);
        }
        // The fetched file passes the policy too. The default folder list names apptmp, so a
        // changed "SHELLOPENFOLDERS" must still let that folder through for these attachments to
        // open.
        return ShellOpen(fetched);
    });
}

CString COvAppGuiModExp::CallCheckPasswordIsSame(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) {
        CString password = context.GetParam(L"PAM_PASSWORD", 1);
        CString again = context.GetParam(L"PAM_VRFYPSWD", 1);
        // The first entry is tested before the second, so with both empty the user is asked for
        // the password and not for its confirmation.
        if (password.IsEmpty())
            return COXXMLReturnError(0, GetAppGuiModuleText(L"ID_APPGUIMOD_NOPASSWORD", L"请输入用户密码"))
                .GetDoc();
        if (again.IsEmpty())
            return COXXMLReturnError(0, GetAppGuiModuleText(L"ID_APPGUIMOD_NOVRFYPSWD", L"请输入确认密码"))
                .GetDoc();
        // The two texts are compared as entered, without trimming: "abc" and "abc " do not match.
        if (password != again)
            return COXXMLReturnError(
                       0, GetAppGuiModuleText(L"ID_APPGUIMOD_NOMATCHPSWD", L"两次输入的密码不相符"))
                .GetDoc();
        return ValueAnswer(L"PAM_RESULT", L"1");
    });
}

CString COvAppGuiModExp::CallEncryptString(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) {
        CString text = context.GetParam(L"PAM_ENCRYPTSTRING", 1);
        // Empty input answers empty text and no result document, whatever the method.
        if (text.IsEmpty())
            return CString();
        using DataEncrypt::COXDataEncrypt;
        CString result;
        // Methods 0 and 3 can be undone by CallDecryptString, but Base64 is number 3 here and
        // number 1 there. Methods 1 and 2 make hashes, which have no way back. An unknown number
        // returns the text unchanged.
        switch (context.GetIntParam(L"PAM_ENCRYPTMETHOD", 1)) {
            case 0:
                result = COXDataEncrypt::EncryptStringByDes(text, EncryptKey());
                break;
            case 1:
                result = COXDataEncrypt::EncryptStringByMd5(text);
                break;
            case 2:
                result = COXDataEncrypt::MakeStringHash(text);
                break;
            case 3:
                result = COXDataEncrypt::EncryptStringByBase64(text);
                break;
            default:
                result = text;
                break;
        }
        return ValueAnswer(L"PAM_RETURNVALUE", result);
    });
}

CString COvAppGuiModExp::CallDecryptString(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) {
        CString text = context.GetParam(L"PAM_DECRYPTSTRING", 1);
        if (text.IsEmpty())
            return CString();
        using DataEncrypt::COXDataEncrypt;
        CString result;
        // The numbers are not those of CallEncryptString. Text made with method 3 there must be
        // read with method 1 here; passing 3 lands in the default and returns it still encoded.
        switch (context.GetIntParam(L"PAM_DECRYPTMETHOD", 1)) {
            case 0:
                result = COXDataEncrypt::DecryptStringByDes(text, EncryptKey());
                break;
            case 1:
                result = COXDataEncrypt::DecryptStringByBase64(text);
                break;
            default:
                result = text;
                break;
        }
        return ValueAnswer(L"PAM_RETURNVALUE", result);
    });
}

CString COvAppGuiModExp::CallHandleActInstIDs(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) {
        // A nonzero method takes the ids from "PAM_ACTINSTIDS", zero or no method from the
        // selected ones in "PAM_SELACTINSTIDS".
        CString ids = context.GetIntParam(L"PAM_LOADACTINSTMETHOD", 1)
                          ? context.GetParam(L"PAM_ACTINSTIDS", 1)
                          : context.GetParam(L"PAM_SELACTINSTIDS", 1);
        COXObject values;
        CString params = context.GetParam(L"PAM_ACTPARAMS", 1);
        // The parameters come as a fragment that may hold several elements side by side, while an
        // XML document needs a single root; hence the wrapping. Without parameters the acts run
        // with an empty set of values.
        if (!params.IsEmpty())
            COXStringHelper::ParseProperty(L"<ROOT>" + params + L"</ROOT>", &values, 1);
        IOXWinApp* app = GetAppInterface();
        if (app && context.GetIntParam(L"PAM_RUNINMAINFRAME", 1)) {
            // The main frame runs them as its menu does, with its own values (the navigation
            // tree's current group): a pane or page knows none of them.
            app->PostMDIMainFrameHandle(ids, &values);
        } else if (app) {
            // Here the context of the caller goes along, which the main frame branch does not
            // pass; an act that needs it must run with "PAM_RUNINMAINFRAME" at 0.
            app->HandleActInstIDs(ids, &values, &context, L"CTX_APPGUIMOD");
        }
        // The answer is empty in each case, also when no application object exists and nothing was
        // run, so the caller learns no result of the acts.
        return CString();
    });
}
