/*
 * Feeds an HTML editing surface and translates the addresses in its text between their stored form
 * and the local files it displays. SetContent passes each address through RestoreObjectURL and
 * remembers the pairs in m_restored; GetContent passes them back through ConvertObjectURL, which
 * also collects newly inserted files in m_newFiles. CallSaveHtmlEditNewImage starts from that
 * list, adds a record for each file and transfers it. The image map must be loaded ahead of
 * SetContent for its rows to affect that text.
 */
#include "OvAppGuiMod/pages/OXHtmlEditViewHandler.h"

#include <filesystem>
#include <system_error>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/pages/HtmlObjectURLs.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComClient/services/ISQLClient.h"

namespace HtmlEditView {

using HtmlReadView::FileAddressToPath;
using HtmlReadView::HasAddressScheme;
using HtmlReadView::IsFileAddress;
using HtmlReadView::RewriteObjectURLs;

namespace {

// A null context reads as empty text, so callers need no check of their own.
CString ReadText(ISysActInstContext* context, const wchar_t* name) {
    return context ? context->GetParam(name, 1) : CString();
}

int ReadInt(ISysActInstContext* context, const wchar_t* name) {
    return COXStringHelper::ParseINT(ReadText(context, name));
}

// Drops the folder: "/home/pics/a.png" gives "apptmp\a.png". The HTML and the ATTCODE of the
// attachment record both take the text from here, which keeps them equal.
CString PlaceholderOf(const CString& path) {
    CString placeholder;
    placeholder.Format(L"apptmp\\%s", COXAppUtility::GetFileNameFromFilePath(path).GetString());
    return placeholder;
}

}  // namespace

// Pointing m_surface at the built-in m_noSurface means it is never null, so content calls that
// come ahead of CreateHtmlEditHandler still have an object to act on.
COXHtmlEditViewHandler::COXHtmlEditViewHandler() : COXHandlerBase(30), m_surface(&m_noSurface) {
    SetAction(0, L"CallLoadHtmlImageURLMap",
              [this](const wchar_t* xml) { return CallLoadHtmlImageURLMap(xml); });
    SetAction(1, L"CallSaveHtmlEditNewImage",
              [this](const wchar_t* xml) { return CallSaveHtmlEditNewImage(xml); });
    SetAction(2, L"CallHandleMultiActInsIDs",
              [this](const wchar_t* xml) { return CallHandleMultiActInsIDs(xml); });
    SetAction(3, L"CallSetHtmlEditContent",
              [this](const wchar_t* xml) { return CallSetHtmlEditContent(xml); });
}

// The surface is borrowed, not owned: it must outlive its use here. Passing null goes back to
// m_noSurface.
void COXHtmlEditViewHandler::CreateHtmlEditHandler(IHtmlEditSurface* surface, HWND view,
                                                   const CString& paramsXml) {
    m_surface = surface ? surface : &m_noSurface;
    SetHandlerWnd(view);
    SetContextText(paramsXml);
}

// The body is inserted as markup without escaping, so callers pass HTML, not plain text.
CString COXHtmlEditViewHandler::BuildDocument(const CString& body) {
    return L"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r\n"
           L"\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
           L"<html>\r\n<head>\r\n"
           L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
           L"<title>text edit</title>\r\n</head>\r\n"
           L"<style>\r\n.texts {font-size: 12px; \t\t\t\t\t line-height: 16px; text-indent: 2em; left: 8px; "
           L"top: "
           L"auto;\t\t\t\t\t margin-top: 8px; margin-right: 10px; margin-left: 8px;\t\t\t\t\t color: "
           L"#000000}\r\n"
           L"</style>"
           L"<body class=\"texts\">\r\n" +
           body + L"\r\n</body>\r\n</html>";
}

// Gives one file one spelling for the maps and m_inserted: " C:\pics\a.png " becomes
// "C:/pics/a.png". Letter case is kept. A path stored or looked up without this step can miss its
// entry.
CString COXHtmlEditViewHandler::PathKey(const CString& path) {
    CString key = path;
    key.Trim();
    key.Replace(L"\\", L"/");
    return key;
}

CString COXHtmlEditViewHandler::RestoreObjectURL(const CString& value) {
    g_AppLogger.LogTrace(L"====COXHtmlEditView::RestoreParserObjectURL==URL:=%s==\n", value.GetString());
    CString shown;
    // The image map is asked first, with the value exactly as written, so that even a remote
    // address can be shown from its local copy. Unmapped remote addresses pass through unchanged;
    // file addresses and relative paths become absolute paths.
    if (!(m_mapLoaded && m_urlToFile.Lookup(value, shown))) {
        if (HasAddressScheme(value) && !IsFileAddress(value))
            return value;
        shown = COXAppUtility::GetAbsoluteFilePath(PathKey(FileAddressToPath(value)));
    }
    // Remembers the original spelling under the displayed path. Without it, ConvertObjectURL could
    // not turn an unmapped relative address back into what the text held.
    m_restored.SetAt(PathKey(shown), value);
    g_AppLogger.LogDebug(L"====COXHtmlEditView::RestoreParserObjectURL==FILE:=%s==\n", shown.GetString());
    return shown;
}

CString COXHtmlEditViewHandler::ConvertObjectURL(const CString& value) {
    g_AppLogger.LogTrace(L"====COXHtmlEditView::ConvertParserObjectURL=Before==%s==\n", value.GetString());
    if (HasAddressScheme(value) && !IsFileAddress(value))
        return value;
    CString path = PathKey(FileAddressToPath(value));
    CString stored;
    // Files with a known stored address are settled before m_inserted is consulted, so choosing an
    // already mapped image again in the dialog does not create a second attachment.
    if (m_fileToUrl.Lookup(path, stored) || m_restored.Lookup(path, stored)) {
        g_AppLogger.LogDebug(L"====COXHtmlEditView::ConvertParserObjectURL=After==%s==\n",
                             stored.GetString());
        return stored;
    }
    // A picture used twice in the body reaches this point twice but is listed once, and both
    // places get the same placeholder.
    if (m_inserted.count(path)) {
        bool listed = false;
        for (INT_PTR i = 0; i < m_newFiles.GetSize() && !listed; ++i)
            listed = m_newFiles[i] == path;
        if (!listed)
            m_newFiles.Add(path);
        CString placeholder = PlaceholderOf(path);
        g_AppLogger.LogDebug(L"====COXHtmlEditView::ConvertParserObjectURL=After==%s==\n",
                             placeholder.GetString());
        return placeholder;
    }
    g_AppLogger.LogWarn(L"Html edit: local reference %s was not inserted here and is kept as it is",
                        value.GetString());
    // The untouched value goes back, not the normalised path, so an unknown reference keeps its
    // spelling.
    return value;
}

void COXHtmlEditViewHandler::SetContent(const CString& text) {
    // Both lists describe the previous text. m_inserted is kept, so files chosen earlier can still
    // become attachments.
    m_newFiles.RemoveAll();
    m_restored.RemoveAll();
    CString body = text;
    if (body.IsEmpty())
        body = L"&nbsp;";
    else
        body = RewriteObjectURLs(body, [this](const CString& value) { return RestoreObjectURL(value); });
    CString document = BuildDocument(body);
    if (m_ready) {
        // Cleared ahead of the call because a surface may report completion from inside
        // LoadDocument; clearing it afterwards would then leave the handler waiting for good.
        m_ready = false;
        m_surface->LoadDocument(document);
    } else {
        // A single slot holds the waiting text. With A loading, setting B and then C overwrites B,
        // and C loads when A finishes.
        m_pending = document;
        m_pendingFlag = true;
    }
}

void COXHtmlEditViewHandler::OnDocumentLoaded() {
    m_ready = true;
    if (m_pendingFlag) {
        // Flag and text are taken out before loading starts, so a completion reported during
        // LoadDocument does not load the same document again.
        m_pendingFlag = false;
        m_ready = false;
        CString document = m_pending;
        m_pending.Empty();
        m_surface->LoadDocument(document);
    }
}

CString COXHtmlEditViewHandler::GetContent() {
    // Each call rebuilds the list from the current body, so an inserted image that was deleted
    // again drops out. Reading the content therefore changes what GetNewFiles returns.
    m_newFiles.RemoveAll();
    return RewriteObjectURLs(m_surface->GetBodyHtml(),
                             [this](const CString& value) { return ConvertObjectURL(value); });
}

CString COXHtmlEditViewHandler::GetContentText() {
    return m_surface->GetBodyText();
}

void COXHtmlEditViewHandler::AddInsertedFile(const CString& path) {
    // Uses the same key form as ConvertObjectURL, whose lookup in m_inserted would otherwise fail.
    // A blank path is ignored.
    CString key = PathKey(FileAddressToPath(path));
    if (!key.IsEmpty())
        m_inserted.insert(key);
}

CString COXHtmlEditViewHandler::CallLoadHtmlImageURLMap(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    // Set ahead of the query, with the old maps emptied: after a failed query lookups find
    // nothing, and RestoreObjectURL falls back to its path rules.
    m_mapLoaded = true;
    m_urlToFile.RemoveAll();
    m_fileToUrl.RemoveAll();
    ISQLClient* client = GetSQLClient();
    COXRecordSet rows;
    CString error;
    if (!client || !client->ReadQueryRecords(ReadText(context.get(), L"PAM_FIXHTMLIMAGESQL"), &rows,
                                             ReadInt(context.get(), L"PAM_FIXIMAGESQLEXEPOS"), &error))
        return COXXMLReturnError(0, error).GetDoc();
    for (int r = 0; r < rows.GetCount(); ++r) {
        COXObject* row = rows.GetAt(r);
        CString local = PathKey(row->GetValue(L"SAVEPATH"));
        CString url = row->GetValue(L"FILEURL");
        url.Trim();
        int mode = COXStringHelper::ParseINT(row->GetValue(L"SAVEMODE"));
        CString file = url;
        // The stored address is the default; the local copy replaces it only for SAVEMODE 0 or 1,
        // a nonzero DOWNLOADFLAG and an existing file. With SAVEMODE 1, DOWNLOADFLAG 1 and
        // SAVEPATH "pics\a.png", local becomes "pics/a.png", then its absolute path, and is used
        // if that file exists.
        if (mode == 0 || mode == 1) {
            if (mode == 1)
                local = COXAppUtility::GetAbsoluteFilePath(local);
            if (COXStringHelper::ParseINT(row->GetValue(L"DOWNLOADFLAG")) != 0 &&
                COXAppUtility::IsExistFile(COXAppUtility::GetAbsoluteFilePath(local)))
                file = local;
        }
        if (!HasAddressScheme(file))
            file = COXAppUtility::GetAbsoluteFilePath(file);
        // The two maps are keyed differently: loading looks up the trimmed address, saving looks
        // up the PathKey form of the file.
        m_urlToFile.SetAt(url, file);
        m_fileToUrl.SetAt(PathKey(file), url);
        g_AppLogger.LogTrace(L"====COXHtmlEditViewHandler::CallLoadHtmlImageURLMap=URL:%s=====FILE:%s",
                             url.GetString(), file.GetString());
        g_AppLogger.LogDebug(
            L"====COXHtmlEditViewHandler::CallLoadHtmlImageURLMap===Old URL:%s=====New URL:%s",
            url.GetString(), file.GetString());
    }
    return CString();
}

CString COXHtmlEditViewHandler::CallSaveHtmlEditNewImage(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    // Called for its side effect of filling m_newFiles from the current body; the returned HTML is
    // not needed.
    GetContent();
    if (m_newFiles.GetSize() == 0)
        return CString();
    int resId = ReadInt(context.get(), L"PAM_BLOBRESID");
    int resPosition = ReadInt(context.get(), L"PAM_RESPOSITION");
    int sqlPosition = ReadInt(context.get(), L"PAM_SQLEXEPOS");
    IComClientObject* metadata = GetClientObject();
    if (!metadata || !metadata->GetResObject(resId, resPosition, nullptr))
        return CString();
    ISQLClient* client = GetSQLClient();
    IFileTransClient* files = GetFileTransClient();
    if (!client || !files)
        return COXXMLReturnError(0, L"No SQL or file transfer client").GetDoc();
    COXObject common;
    CString values = ReadText(context.get(), L"PAM_ATTRECORDVALUE");
    if (!values.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + values + L"</ROOT>", &common, 1);
    int saveToDb = ReadInt(context.get(), L"PAM_SAVETODBFLAG");
    // The loop works on a copy because any GetContent call empties and refills m_newFiles.
    CStringArray newFiles;
    newFiles.Copy(m_newFiles);
    for (INT_PTR i = 0; i < newFiles.GetSize(); ++i) {
        CString path = newFiles[i];
        CString name = COXAppUtility::GetFileNameFromFilePath(path);
        // Every record starts afresh from the shared values. ATTCODE is set afterwards, so it wins
        // over one given in PAM_ATTRECORDVALUE.
        COXObject record = common;
        record.SetAt(L"ATTCODE", PlaceholderOf(path));
        int recordId = 0;
        CString error;
        if (!client->AddNewResTableRecord(resId, &recordId, &record, sqlPosition, resPosition, &error,
                                          nullptr))
            return COXXMLReturnError(0, error).GetDoc();
        CString source = path;
        // Copies the file into "apptmp" under the application folder and sends that copy. A file
        // already there is not copied onto itself, and if copying fails the original path is sent.
        // The error_code overloads report failure without throwing.
        if (saveToDb) {
            std::filesystem::path folder =
                std::filesystem::path(COXAppUtility::GetAppFilePath().ToUtf8().GetString()) / "apptmp";
            std::filesystem::path target = folder / name.ToUtf8().GetString();
            std::error_code failed;
            std::filesystem::create_directories(folder, failed);
            CString targetText = CString::FromUtf8(target.string());
            if (targetText.CompareNoCase(path) != 0 &&
                std::filesystem::copy_file(path.ToUtf8().GetString(), target,
                                           std::filesystem::copy_options::overwrite_existing, failed) &&
                !failed)
                source = targetText;
        }
        FILETRANSINFO item;
        item.ResID = resId;
        // The id filled in by AddNewResTableRecord ties the file to its record, so the record has
        // to be added first.
        item.ResInstID = recordId;
        item.SQLExePos = sqlPosition;
        item.ResAtPos = resPosition;
        item.BlobDataField = ReadText(context.get(), L"PAM_BLOBFIELDNAME");
        item.SavePathField = ReadText(context.get(), L"PAM_SAVEPATHFIELD");
        item.FileNameField = ReadText(context.get(), L"PAM_FILENAMEFIELD");
        item.SaveModeField = ReadText(context.get(), L"PAM_SAVEMODEFIELD");
        item.CompactFlagField = ReadText(context.get(), L"PAM_COMPACTFLAGFIELD");
        item.SaveMode = saveToDb;
        item.CompactFlag = ReadInt(context.get(), L"PAM_COMPACTFLAG");
        item.LocalPath = source;
        item.FileName = name;
        if (!files->SaveFileToDatabase(&item, &error, 0, nullptr))
            return COXXMLReturnError(0, error).GetDoc();
        // Stored now: later saves write its placeholder without storing it again.
        m_inserted.erase(path);
        // ConvertObjectURL now finds the path here and writes the same placeholder without listing
        // the file. If a later file fails, the finished ones keep this state and a repeated save
        // takes up only the rest.
        m_restored.SetAt(path, PlaceholderOf(path));
    }
    return CString();
}

CString COXHtmlEditViewHandler::CallHandleMultiActInsIDs(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    CString ids = ReadText(context.get(), L"PAM_ACTINSTIDS");
    COXObject values;
    CString valueXml = ReadText(context.get(), L"PAM_ACTINSPARAMS");
    if (!valueXml.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + valueXml + L"</ROOT>", &values, 1);
    CString caseExpr = ReadText(context.get(), L"PAM_HANDLECASEEXPR");
    if (!caseExpr.IsEmpty()) {
        static const wchar_t* const kCaseLists[] = {L"PAM_ACTINSTIDSB", L"PAM_ACTINSTIDSC",
                                                    L"PAM_ACTINSTIDSD"};
        COXObject none;
        // The expression is evaluated over an empty bag, so PAM_ACTINSPARAMS values do not reach
        // it. A result of 2 reads index 1, PAM_ACTINSTIDSC; results outside 1 to 3 keep
        // PAM_ACTINSTIDS. The chosen list replaces the default even when it is empty.
        int choice = COXStringHelper::CalcExpressValue(caseExpr, &none);
        if (choice >= 1 && choice <= 3)
            ids = ReadText(context.get(), kCaseLists[choice - 1]);
    }
    HandleHtmlEditActInsIDs(ids, &values);
    return CString();
}

CString COXHtmlEditViewHandler::CallSetHtmlEditContent(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    // Empty content clears the editor, since SetContent turns it into a single blank.
    SetContent(ReadText(context.get(), L"PAM_EDITCONTENT"));
    return CString();
}

BOOL COXHtmlEditViewHandler::HandleHtmlEditActInsIDs(const CString& ids, COXObject* values) {
    return HandleActInstIDs(ids, values);
}

// Refilled on every call, so macros see the text as it is now. The caller gets a pointer to a
// member whose values the next call replaces, and m_newFiles is rebuilt along the way.
COXObject* COXHtmlEditViewHandler::GetPresetValueBag() {
    m_presets.RemoveAll();
    m_presets.SetAt(L"PAM_HTMLEDITHTML", GetContent());
    m_presets.SetAt(L"PAM_HTMLEDITTEXT", GetContentText());
    return &m_presets;
}

int COXHtmlEditViewHandler::CalculateParamValue(CString& text) {
    COXObject cached;
    // Page variables come from the handler's own context; without one, the macros get an empty bag
    // beside the editor's HTML and text.
    if (m_context)
        m_context->GetMPageCachedVar(&cached, 1);
    COXStringHelper::ReplaceParam(text, GetPresetValueBag(), CString(), &cached);
    return 1;
}

}  // namespace HtmlEditView
