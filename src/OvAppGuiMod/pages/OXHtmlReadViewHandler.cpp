/*
 * Turns a record and an HTML template file into one page for the surface, and keeps the browser
 * from going anywhere else. The constructor registers numbered actions; a load action finds the
 * template address and the record, and only then replaces what is shown. Pages of a template file
 * pass through DisplayReadRecord, which fills the template text, opens the navigation gate and
 * hands over the page. The gate is a small state shared with the browser's events through
 * AllowNavigation and OnDocumentLoaded. The parameters of the last successful load are kept, so a
 * change notice from another window can run it again.
 */
#include "OvAppGuiMod/pages/OXHtmlReadViewHandler.h"

#include <cwchar>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/pages/HtmlObjectURLs.h"
#include "OvAppGuiMod/pages/HtmlReadPresets.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace HtmlReadView {

namespace {

// Parses a run of key elements into the bag (added to what it holds).
void AddKeyElements(const CString& xml, COXObject& bag) {
    // The elements have no common root of their own, so ROOT is put around them to make one
    // document. Empty text leaves the bag as it is.
    if (!xml.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + xml + L"</ROOT>", &bag, 1);
}

// Equal counts plus every key of a found in b with the same value prove that the bags are equal,
// so b need not be walked. With a = {ID=1} and b = {ID=1, NAME=x} the counts 1 and 2 differ and
// the answer is false at once.
bool SameValues(COXObject& a, COXObject& b) {
    if (a.GetCount() != b.GetCount())
        return false;
    POSITION pos = a.GetStartPosition();
    while (pos) {
        CString key, value, other;
        a.GetNextAssoc(pos, key, value);
        if (!b.Lookup(key, other) || other != value)
            return false;
    }
    return true;
}

// A key in both bags takes the value of from, and a key only in into stays. {A=1, B=2} merged with
// {B=3} gives {A=1, B=3}. For a plain replacement the caller must empty into first.
void Merge(COXObject& into, COXObject& from) {
    POSITION pos = from.GetStartPosition();
    while (pos) {
        CString key, value;
        from.GetNextAssoc(pos, key, value);
        into.SetAt(key, value);
    }
}

// A template address made absolute: a path against the application folder, "\" read as "/";
// a value with a scheme stays as it is.
CString AbsoluteURL(CString url) {
    url.Trim();
    // Empty text stays empty instead of being resolved to a path, so callers can still tell that
    // no address was given.
    if (url.IsEmpty() || HasAddressScheme(url))
        return url;
    url.Replace(L"\\", L"/");
    return COXAppUtility::GetAbsoluteFilePath(url);
}

// "file://" and the percent-escaped folder of a path, ending in "/".
CString FolderAddress(const CString& path) {
    CString folder = path;
    int slash = folder.ReverseFind(L'/');
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(L"/");
    CString address = L"file://";
    // Escaping works on UTF-8 bytes, not on characters, so a letter outside ASCII becomes several
    // escapes: é is the bytes C3 A9 and is written %C3%A9.
    CStringA bytes = folder.ToUtf8();
    for (int i = 0; i < bytes.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::wcschr(L"/-._~", c))
            address.AppendChar(static_cast<wchar_t>(c));
        else
            address.AppendFormat(L"%%%02X", c);
    }
    return address;
}

}  // namespace

// m_surface points to the handler's own m_noSurface until CreateHtmlReadHandler sets another one,
// so it is never null and the methods call it without a check.
COXHtmlReadViewHandler::COXHtmlReadViewHandler() : COXHandlerBase(30), m_surface(&m_noSurface) {
    // Paired with StopListeningRecordChanges in the destructor. The listener is this object
    // itself, so it must not stay registered after its end.
    GridListCtrl::ListenRecordChanges(this);
    // The numbers are the action numbers listed beside the methods in the header; the two must be
    // kept in step. The functions capture this, so they are valid only as long as the handler
    // lives.
    SetAction(0, L"CallRefreshHtmlReadRecord",
              [this](const wchar_t* x) { return CallRefreshHtmlReadRecord(x); });
    SetAction(1, L"CallSelectAllHtmlReadText",
              [this](const wchar_t* x) { return CallSelectAllHtmlReadText(x); });
    SetAction(2, L"CallCopySelectedHtmlReadText",
              [this](const wchar_t* x) { return CallCopySelectedHtmlReadText(x); });
    SetAction(3, L"CallFindHtmlReadContentText",
              [this](const wchar_t* x) { return CallFindHtmlReadContentText(x); });
    SetAction(4, L"CallHandleMultiActInsIDs",
              [this](const wchar_t* x) { return CallHandleMultiActInsIDs(x); });
    SetAction(5, L"CallLoadModelAndDispRecord",
              [this](const wchar_t* x) { return CallLoadModelAndDispRecord(x); });
    SetAction(6, L"CallSetContextPresetValue",
              [this](const wchar_t* x) { return CallSetContextPresetValue(x); });
    SetAction(7, L"CallInvokeMiniToolElementAct",
              [this](const wchar_t* x) { return CallInvokeMiniToolElementAct(x); });
    SetAction(8, L"CallLoadHtmlImageURLMap", [this](const wchar_t* x) { return CallLoadHtmlImageURLMap(x); });
    SetAction(9, L"CallReadViewNavigateToURL",
              [this](const wchar_t* x) { return CallReadViewNavigateToURL(x); });
    SetAction(10, L"CallSetMiniToolCaption", [this](const wchar_t* x) { return CallSetMiniToolCaption(x); });
    // The sink reads m_surface when a caption arrives, not now, so captions reach the surface that
    // is set later.
    m_template.SetCaptionSink([this](const CString& caption) { m_surface->SetCaption(caption); });
}

// Empty text returns before anything is changed. After that the surface and the window are set
// first, so they stay set even when the context does not load. The surface is not owned and must
// outlive its use here.
BOOL COXHtmlReadViewHandler::CreateHtmlReadHandler(IHtmlReadSurface* surface, HWND view,
                                                   const CString& paramsXml) {
    if (paramsXml.IsEmpty())
        return FALSE;
    m_surface = surface ? surface : &m_noSurface;
    SetHandlerWnd(view);
    if (!SetContextText(paramsXml))
        return FALSE;
    m_popupMenuId = m_context->GetIntParam(L"PAM_POPUPMENUBARID", 1);
    CString url = m_context->GetParam(L"PAM_INITREADMODELURL", 1);
    if (!url.IsEmpty()) {
        // The address is kept before the navigation because a refresh loads m_templateUrl again,
        // and a later load compares its own address with it.
        m_templateUrl = AbsoluteURL(url);
        Navigate2ReadModel(m_templateUrl);
    }
    return TRUE;
}

void COXHtmlReadViewHandler::GetStandardValues(COXObject& values) {
    // Without a resource both the resource and the record id are given as "0". The record id is
    // the value of the table's key field, taken from the record shown, and stays "0" when the
    // table names no key field.
    values.SetAt(L"PAM_RESID", COXStringHelper::toString(m_res ? m_res->GetSYSRESID() : 0));
    CString recordId = L"0";
    if (m_res) {
        ISysTableDict* dict = m_res->GetTableDict();
        CString key = dict ? dict->GetKeyFieldName() : CString();
        if (!key.IsEmpty())
            recordId = m_record.GetValue(key);
    }
    values.SetAt(L"PAM_RESINSTID", recordId);
    values.SetAt(L"PAM_RESINSTPROPS", m_record.ToXML());
}

// 0 also stands for a resource without a table dictionary or key field name. The rest of the class
// treats an id below 1 as no record, so such a record is not matched by change notices.
int COXHtmlReadViewHandler::KeyOf(COXObject& record) const {
    ISysTableDict* dict = m_res ? m_res->GetTableDict() : nullptr;
    CString key = dict ? dict->GetKeyFieldName() : CString();
    return key.IsEmpty() ? 0 : COXStringHelper::ParseINT(record.GetValue(key));
}

bool COXHtmlReadViewHandler::ReadTemplateFile(const CString& path, CString& text) {
    // Emptied first, so that a failed read cannot leave the text of the previous template behind.
    text.Empty();
    return COXAppUtility::ReadFromFile(path, text) != 0;
}

int COXHtmlReadViewHandler::Navigate2ReadModel(const CString& url) {
    // The gate is opened before the surface is called, since the browser may ask for permission
    // while LoadURL or ShowPage is still running.
    m_navigation = Navigation::Requested;
    m_template.ClearAllFieldFormat();
    CString address = AbsoluteURL(url);
    if (HasAddressScheme(address) && !IsFileAddress(address)) {
        g_AppLogger.LogWarn(L"Html read view: %s is a web address; it is shown without the record",
                            address.GetString());
        // No template text belongs to a web address. With the flag false, the next load goes
        // through Navigate2ReadModel again even when its address is the same.
        m_templateLoaded = false;
        m_surface->LoadURL(address);
        return 1;
    }
    CString path = FileAddressToPath(address);
    // FolderAddress looks for the last "/", so a file address written with "\" must be changed
    // first, or the folder of the page would not be found.
    path.Replace(L"\\", L"/");
    m_templateLoaded = ReadTemplateFile(path, m_templateText);
    if (!m_templateLoaded) {
        g_AppLogger.LogError(L"Html read view: the read model %s cannot be read", path.GetString());
        // A template that cannot be read is still displayed, as empty text, so the former page
        // does not stay up under the new address. The result is 1 here too; the failure shows in
        // m_templateLoaded and in the log.
        m_templateText.Empty();
    }
    m_templatePath = path;
    DisplayReadRecord();
    return 1;
}

COXHtmlReadViewHandler::~COXHtmlReadViewHandler() {
    GridListCtrl::StopListeningRecordChanges(this);
}

// Unread and ReadAgain concern the sheet, matched by resource and position, and are dealt with
// first. The other kinds need a shown record: a database change applies to whatever is shown, the
// rest only when they name this very record.
void COXHtmlReadViewHandler::OnRecordsChanged(const GridListCtrl::RecordChange& change) {
    if (change.kind == GridListCtrl::RecordChange::Kind::Unread) {
        // The notice counts when no record is shown or when the shown one is not among those
        // named. If record 12 is shown and the notice names 12, the page stays.
        if (m_resId >= 1 && change.resId == m_resId && change.resPosition == m_resPosition &&
            (m_recordId < 1 || !change.Names(m_recordId)))
            ShowUnread();
        return;
    }
    if (change.kind == GridListCtrl::RecordChange::Kind::ReadAgain) {
        if (m_recordId >= 1 && change.resId == m_resId && change.resPosition == m_resPosition)
            ReadShownRecordAgain();
        return;
    }
    const bool database = change.kind == GridListCtrl::RecordChange::Kind::Database;
    if (m_recordId < 1 || (!database && (change.resId != m_resId || change.resPosition != m_resPosition ||
                                         !change.Names(m_recordId))))
        return;
    if (database || change.kind == GridListCtrl::RecordChange::Kind::Deleted) {
        m_recordId = 0;
        m_record.RemoveAll();
        // Without this a later notice could run the old load again and bring the removed record
        // back.
        m_lastLoad.Empty();
        DisplayReadRecord();
        return;
    }
    if (!m_lastLoad.IsEmpty()) {
        // The load assigns m_lastLoad from the text it is given, so it gets a copy; a pointer into
        // m_lastLoad itself would refer to the string being overwritten.
        const CString load = m_lastLoad;
        CallLoadModelAndDispRecord(load);
    }
}

void COXHtmlReadViewHandler::ReadShownRecordAgain() {
    if (m_lastLoad.IsEmpty())
        return;
    const CString load = m_lastLoad;
    // The flag has two effects during the call: LoadFailed writes to the log instead of opening an
    // error box, and the load compares the new record with the shown one before it displays
    // anything. It must be cleared afterwards, or loads asked for by the user would fail silently.
    m_quietRead = true;
    CallLoadModelAndDispRecord(load);
    m_quietRead = false;
}

void COXHtmlReadViewHandler::LoadFailed(const CString& text) {
    if (m_quietRead)
        g_AppLogger.LogWarn(L"Html read view: the record %d read again is kept as shown: %s", m_recordId,
                            text.GetString());
    else
        ShowErrorText(text);
}

// Builds a page of its own without the template. The template text and its loaded flag are left
// alone, so the next load with the same address can fill it again without reading the file. The
// message is escaped because it is put into markup.
void COXHtmlReadViewHandler::ShowUnread() {
    m_recordId = 0;
    m_record.RemoveAll();
    m_lastLoad.Empty();
    const CString format =
        GetLanguageText(L"ID_APPGUIMOD_RECORDUNREAD", L"所选记录现在不能读取：%s", L"APPGUIMODULE");
    const CString text(FormatText(format.GetString(), OXRemoteNoAnswerText()));
    m_page = L"<html><head><meta charset=\"utf-8\"></head><body><p>" + COXMarkup::EscapeText(text) +
             L"</p></body></html>";
    m_unread = true;
    m_navigation = Navigation::Requested;
    m_surface->ShowPage(m_page, FolderAddress(m_templatePath));
}

BOOL COXHtmlReadViewHandler::DisplayReadRecord() {
    // Any page made from the template ends the unread state, including one filled with an empty
    // record.
    m_unread = false;
    m_page = m_template.Fill(m_templateText, &m_record, m_res);
    m_navigation = Navigation::Requested;
    m_surface->ShowPage(m_page, FolderAddress(m_templatePath));
    return m_templateLoaded ? TRUE : FALSE;
}

// The gate goes Requested, Loading, Refused: a request sets the first, AllowNavigation the second,
// the finished load the third. A page that finishes while the state is still Requested was not the
// one asked for, so the permission is kept for the real one.
bool COXHtmlReadViewHandler::OnDocumentLoaded() {
    if (m_navigation != Navigation::Loading)
        return false;
    m_navigation = Navigation::Refused;
    return true;
}

bool COXHtmlReadViewHandler::AllowNavigation(const CString& url) {
    // Both Requested and Loading let the browser pass, so a further navigation before the page has
    // finished is allowed as well. After OnDocumentLoaded only a new request from the handler
    // opens the gate again.
    if (m_navigation != Navigation::Refused) {
        m_navigation = Navigation::Loading;
        return true;
    }
    ++m_refused;
    g_AppLogger.LogInfo(L"Html read view: navigation to %s refused", url.GetString());
    return false;
}

// True says only that the act was run. Its answer may be empty or report an error, and the callers
// judge that themselves.
bool COXHtmlReadViewHandler::RunActInst(int actInstId, const CString& valuesXml, CString& answer) {
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = metadata && actInstId > 0 ? metadata->GetSysActInst(actInstId) : nullptr;
    IOXWinApp* app = GetAppInterface();
    if (!actInst || !app)
        return false;
    COXObject values;
    AddKeyElements(valuesXml, values);
    answer = app->ActInvoke(actInstId, BuildCurrentContext(&values, actInst));
    return true;
}

// Works in three steps: the resource, the template address, then the record, which is collected in
// a local bag. When the template address or the record cannot be had, the method returns early and
// m_record, m_recordId and the page stay as they were.
CString COXHtmlReadViewHandler::CallLoadModelAndDispRecord(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    ISysActInstContext& c = *context.get();
    // A value may still name the page's values (@SHEETID@): they are given, not the names.
    auto expanded = [&c](const wchar_t* name) {
        CString text = c.GetParam(name, 1);
        c.ExpandMacros(name, text);
        return text;
    };
    m_resId = COXStringHelper::ParseINT(expanded(
        c.GetIntParam(L"PAM_READRESIDMETHOD", 1) != 0 ? L"PAM_READRECORDSELRESID" : L"PAM_READRECORDRESID"));
    m_resPosition = c.GetIntParam(L"PAM_READRECORDRESATPOS", 1);
    // Added to the presets already there, not put in their place, so values from earlier loads and
    // from CallSetContextPresetValue stay unless the same key comes again.
    AddKeyElements(c.GetParam(L"PAM_PRESETVALUES", 1), m_presets);
    IComClientObject* metadata = GetClientObject();
    // With a resource id below 1 there is no resource, and KeyOf then gives 0 for whatever record
    // is read.
    m_res = m_resId >= 1 && metadata ? metadata->GetResObject(m_resId, m_resPosition, nullptr) : nullptr;
    ISQLClient* client = GetSQLClient();

    CString url;
    // The template address comes from the parameter itself (0), from the READMODEL column of a
    // query (1) or from PAM_READMODEL in the answer of an act (2).
    switch (c.GetIntParam(L"PAM_LOADREADMODELMETHOD", 1)) {
        case 0:
            url = c.GetParam(L"PAM_READMODELURL", 1);
            break;
        case 1: {
            COXObject row;
            CString error;
            if (!client || !client->ReadQueryRecord(c.GetParam(L"PAM_READMODELSQL", 1), &row,
                                                    c.GetIntParam(L"PAM_READMODELSQLEXEPOS", 1), &error)) {
                LoadFailed(client ? error : CString(L"No SQL client"));
                return CString();
            }
            url = row.GetValue(L"READMODEL");
            break;
        }
        case 2: {
            CString answer;
            // An act that cannot run, answers nothing or reports an error ends the load without a
            // message, because no template address can be had from it.
            if (!RunActInst(c.GetIntParam(L"PAM_READMODELACTINSID", 1), expanded(L"PAM_READMODELACTPARAM"),
                            answer) ||
                answer.IsEmpty() || !COXXMLReturnError(answer).IsSuccessed())
                return CString();
            COXObject result;
            result.FromXML(answer);
            url = result.GetValue(L"PAM_READMODEL");
            break;
        }
        default:
            break;
    }

    COXObject bag;
    // The record comes from the parameters (0), from the resource's table by id (1), from a query
    // (2) or from the answer of an act (3). Any other value leaves the bag empty, and the template
    // is then filled with no values.
    switch (c.GetIntParam(L"PAM_LOADREADRECORDMETHOD", 1)) {
        case 0:
            AddKeyElements(c.GetParam(L"PAM_READRECORDPROP", 1), bag);
            break;
        case 1: {
            CString error;
            int position = c.GetIntParam(L"PAM_READRECORDSQLEXEPOS", 1);
            int recordId = c.GetIntParam(L"PAM_READRECORDINSID", 1);
            if (!client ||
                !client->ReadResTableRecord(m_resId, recordId, position, m_resPosition, &bag, &error)) {
                if (error.IsEmpty())
                    error.Format(L"The record %d of the resource %d cannot be read", recordId, m_resId);
                LoadFailed(error);
                return CString();
            }
            // Kept for CallRefreshHtmlReadRecord, which reads the same record again and has only
            // the members to go by.
            m_recordSqlPosition = position;
            break;
        }
        case 2: {
            CString error;
            if (!client || !client->ReadQueryRecord(c.GetParam(L"PAM_READRECORDSQL", 1), &bag,
                                                    c.GetIntParam(L"PAM_READRECORDXSQLEXEPOS", 1), &error)) {
                LoadFailed(client ? error : CString(L"No SQL client"));
                return CString();
            }
            break;
        }
        case 3: {
            CString answer;
            if (!RunActInst(c.GetIntParam(L"PAM_READRECORDACTINSID", 1), expanded(L"PAM_READRECORDACTPARAM"),
                            answer))
                return CString();
            // Unlike the template act above, an empty answer is accepted here: the bag stays empty
            // and the load goes on. An answer that reports an error is shown with its own text.
            if (!answer.IsEmpty()) {
                COXXMLReturnError verdict(answer);
                if (!verdict.IsSuccessed()) {
                    LoadFailed(verdict.GetErrorString());
                    return CString();
                }
                bag.FromXML(answer);
            }
            break;
        }
        default:
            break;
    }

    if (m_quietRead) {
        // Read again: shown again only when it changed; a record no longer there leaves the view.
        if (KeyOf(bag) != m_recordId) {
            m_recordId = 0;
            m_record.RemoveAll();
            m_lastLoad.Empty();
            DisplayReadRecord();
            return CString();
        }
        // The page is left alone only if the values, the template address and a loaded template
        // all match. This spares the reader a reload that would change nothing.
        if (SameValues(bag, m_record) && AbsoluteURL(url).CompareNoCase(m_templateUrl) == 0 &&
            m_templateLoaded)
            return CString();
    }
    m_recordId = KeyOf(bag);
    // Stored only now, after the template address and the record were both obtained, so a change
    // notice never repeats a load that failed before this point.
    m_lastLoad = paramsXml;
    // Emptied before the merge, so that fields of the previous record which the new one lacks do
    // not show in the page.
    m_record.RemoveAll();
    Merge(m_record, bag);
    CString absolute = AbsoluteURL(url);
    // With the same address, ignoring case, and a template already loaded, the text in memory is
    // filled again and the file is not read. After a failed read or a web address the flag is
    // false, so the template is loaded anew.
    if (absolute.CompareNoCase(m_templateUrl) != 0 || !m_templateLoaded) {
        m_templateUrl = absolute;
        Navigate2ReadModel(m_templateUrl);
    } else {
        DisplayReadRecord();
    }
    // The record's values replace presets of the same name, and the tool bar gets the joined bag.
    // CallInvokeMiniToolElementAct later builds its context from these presets.
    Merge(m_presets, bag);
    m_surface->UpdateToolContext(&m_presets);
    return CString();
}

// Reads the shown record from the resource's table, whichever way it was first loaded. On failure
// the page stays and an error is shown.
CString COXHtmlReadViewHandler::CallRefreshHtmlReadRecord(const wchar_t* paramsXml) {
    (void)paramsXml;
    ISQLClient* client = GetSQLClient();
    COXObject bag;
    CString error;
    if (!client ||
        !client->ReadResTableRecord(m_resId, m_recordId, m_recordSqlPosition, m_resPosition, &bag, &error)) {
        // The resource lookup fails without a text of its own.
        if (error.IsEmpty())
            error.Format(L"The record %d of the resource %d cannot be read", m_recordId, m_resId);
        ShowErrorText(error);
        return CString();
    }
    // Merged without emptying, so values that the table does not hold, such as those from a query
    // or an act, stay in the record.
    Merge(m_record, bag);
    // Must come before the navigation, which fills the template at once. Navigate2ReadModel also
    // reads the template file again, so a changed file shows after a refresh.
    m_template.ForgetFieldMarkup();
    Navigate2ReadModel(m_templateUrl);
    return CString();
}

CString COXHtmlReadViewHandler::CallSelectAllHtmlReadText(const wchar_t*) {
    m_surface->SelectAllText();
    return CString();
}

CString COXHtmlReadViewHandler::CallCopySelectedHtmlReadText(const wchar_t*) {
    m_surface->CopySelectedText();
    return CString();
}

CString COXHtmlReadViewHandler::CallFindHtmlReadContentText(const wchar_t*) {
    m_surface->FindContentText();
    return CString();
}

BOOL COXHtmlReadViewHandler::HandleHtmlReadActInsIDs(const CString& ids, COXObject* values) {
    return HandleActInstIDs(ids, values);
}

void COXHtmlReadViewHandler::HandleWndEvent(IOXWndEvent* event, COXObject* params) {
    (void)params;
    COXHandlerBase::HandleWndEvent(event, nullptr);
}

CString COXHtmlReadViewHandler::CallHandleMultiActInsIDs(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    CString ids = context->GetParam(L"PAM_ACTINSTIDS", 1);
    COXObject values;
    AddKeyElements(context->GetParam(L"PAM_ACTINSPARAMS", 1), values);
    CString caseExpr = context->GetParam(L"PAM_HANDLECASEEXPR", 1);
    if (!caseExpr.IsEmpty()) {
        static const wchar_t* const kCaseLists[] = {L"PAM_ACTINSTIDSB", L"PAM_ACTINSTIDSC",
                                                    L"PAM_ACTINSTIDSD"};
        // The expression is worked out over the shown record. 1, 2 and 3 choose the lists B, C and
        // D, so a result of 2 takes PAM_ACTINSTIDSC; any other result keeps PAM_ACTINSTIDS. A
        // chosen list is used even when it is empty.
        int choice = COXStringHelper::CalcExpressValue(caseExpr, &m_record);
        if (choice >= 1 && choice <= 3)
            ids = context->GetParam(kCaseLists[choice - 1], 1);
    }
    HandleHtmlReadActInsIDs(ids, &values);
    return CString();
}

CString COXHtmlReadViewHandler::CallSetContextPresetValue(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    // The values go into m_presets, with the shown record passed along for working them out. The
    // page is not filled again.
    AddContextPresetValues(context->GetIntParam(L"PAM_SETCTXVALMETHOD", 1),
                           context->GetParam(L"PAM_PRESETVALUES", 1), context->GetParam(L"PAM_VALUESQL", 1),
                           context->GetIntParam(L"PAM_SQLEXEPOS", 1), &m_record, m_presets);
    return CString();
}

CString COXHtmlReadViewHandler::CallInvokeMiniToolElementAct(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    CString name = context->GetParam(L"PAM_CARDFIELDNAME", 1);
    int actInstId = context->GetIntParam(L"PAM_ACTINSTID", 1);
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst =
        !name.IsEmpty() && actInstId >= 1 && metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    if (!actInst)
        return CString();
    // A copy, so that building the context for this one act works on its own bag and not on the
    // kept presets.
    COXObject values(m_presets);
    m_surface->InvokeToolElementAct(name, actInst, BuildCurrentContext(&values, actInst));
    return CString();
}

CString COXHtmlReadViewHandler::CallLoadHtmlImageURLMap(const wchar_t* paramsXml) {
    return m_template.CallLoadHtmlImageURLMap(paramsXml);
}

CString COXHtmlReadViewHandler::CallReadViewNavigateToURL(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    CString url = context->GetParam(L"PAM_NAVIGATEURL", 1);
    if (url.IsEmpty())
        return CString();
    // The new address replaces the former one, so a later refresh stays on this template. The
    // current record is kept and is filled into the new template when that is a file.
    m_templateUrl = AbsoluteURL(url);
    Navigate2ReadModel(m_templateUrl);
    return CString();
}

CString COXHtmlReadViewHandler::CallSetMiniToolCaption(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    m_surface->SetCaption(context->GetParam(L"PAM_CAPTION", 1));
    return CString();
}

}  // namespace HtmlReadView
