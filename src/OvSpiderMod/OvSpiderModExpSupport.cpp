// The helpers the action object's source files share.
#include "OvSpiderMod/OvSpiderModExpSupport.h"

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace spidermod_exp {

CString RefusedDoc() {
    COXXMLResult result;
    result.AddRootParam(L"PAM_RESULT", L"0");
    return result.GetDoc();
}

// The lookup is confined to kClientSection, and defaultText goes along as the text to use when the
// id has no entry there.
CString ClientText(const wchar_t* id, const wchar_t* defaultText) {
    return LookupLanguageText(id, defaultText, kClientSection);
}

IGuiHost* GuiHost() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetGuiHost() : nullptr;
}

// The text is passed as an argument to "%s", not as the format itself, so a percent sign in a
// message such as "50% done" is printed as it stands.
void ShowError(HWND parent, const CString& text) {
    if (ILanguagePackage* language = GetLanguagePackage())
        language->ShowErrorBox(parent, L"%s", text);
    else
        g_AppLogger.LogError(L"%s", text);
}

int AskYes(HWND parent, const CString& text) {
    // Without a language package no question can be asked, and the answer counts as no. Callers
    // therefore go ahead only after an explicit yes.
    ILanguagePackage* language = GetLanguagePackage();
    return language && language->ShowQuestionBox(parent, L"%s", text) == IDYES ? 1 : 0;
}

void ParsePresetValues(const CString& text, COXObject& bag) {
    // The preset text is a run of sibling elements with no common parent, so it is wrapped in one
    // root before parsing. Empty text leaves the bag untouched.
    if (!text.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + text + L"</ROOT>", &bag, 0);
}

namespace {

bool IsDecimal(const CString& text) {
    // Nine digits is the longest length at which every number fits a 32-bit int: 999999999 fits,
    // while ten digits could overflow. Signs and inner blanks fail the digit test below.
    if (text.IsEmpty() || text.GetLength() > 9)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    return true;
}

}  // namespace

// Order and duplicates are kept. For example " 7,,x1, 12" gives "7,12": the blanks are trimmed,
// the empty piece is skipped silently and "x1" is logged and dropped.
CString CleanIdList(const CString& ids, const wchar_t* action) {
    CStringArray pieces;
    COXStringHelper::SplitEx(ids, L",", pieces);
    CString clean;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        CString piece = pieces[i];
        piece.Trim();
        if (piece.IsEmpty())
            continue;
        if (!IsDecimal(piece)) {
            g_AppLogger.LogWarn(L"%s: \"%s\" in the site id list is no id and was dropped", action, piece);
            continue;
        }
        if (!clean.IsEmpty())
            clean += L",";
        // The id is written back from its parsed number, so the result holds nothing copied
        // straight from the input.
        clean += COXStringHelper::toString(COXStringHelper::ParseINT(piece));
    }
    return clean;
}

// Appends to out without clearing it and checks nothing, so the list should come from CleanIdList.
void SplitIds(const CString& ids, CArray<int>& out) {
    CStringArray pieces;
    COXStringHelper::Split(ids, L",", pieces);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i)
        out.Add(COXStringHelper::ParseINT(pieces[i]));
}

void OwnStatement(ISysActInstContext& context, const wchar_t* name, CString& sql, CStringArray& values) {
    // This text is the answer for each early return below. Those returns leave values as it was,
    // so the caller passes it in empty.
    sql = context.GetParam(name, 1);
    ISysActInst* actInst = context.GetActInst();
    COXObject* inputs = context.GetInputParams();
    CString given;
    if (!actInst || !inputs || !inputs->Lookup(name, given))
        return;
    COXObject params;
    actInst->GetParams(&params);
    // The act instance's parameters supply the text with its macros still in place. Without an "@"
    // there is nothing to bind and the text from GetParam stands.
    CString raw;
    if (!params.Lookup(name, raw) || raw.Find(L'@') < 0)
        return;
    // The macro values as the context finds them: its arguments, then its input parameters.
    COXObject found;
    COXObject* args = context.GetArgs();
    int pos = raw.Find(L'@');
    // Macros are names between pairs of "@". In "ID=@A@" the opening mark is at 3, the search from
    // 5 finds the closing mark at 5, and the name is "A". Starting two places on means a name has
    // at least one character; an unpaired mark ends the loop.
    while (pos >= 0 && pos + 2 < raw.GetLength()) {
        int close = raw.Find(L'@', pos + 2);
        if (close < 0)
            break;
        CString macro = raw.Mid(pos + 1, close - pos - 1);
        CString value;
        // Arguments win over input parameters of the same name. A macro found in neither gets no
        // entry in found.
        if ((args && args->Lookup(macro, value)) || inputs->Lookup(macro, value))
            found.SetAt(macro, value);
        pos = raw.Find(L'@', close + 1);
    }
    // The statement and its values must match, so old values go before ReplaceSQLParam rewrites
    // raw and fills the list.
    values.RemoveAll();
    COXStringHelper::ReplaceSQLParam(raw, values, &found, CString());
    sql = raw;
}

int ReadStatementColumn(ISysActInstContext& context, const wchar_t* name, const wchar_t* column, int position,
                        CStringArray& out, CString& error) {
    ISQLClient* client = GetSQLClient();
    if (!client) {
        error = L"no SQL client";
        return 0;
    }
    CString sql;
    CStringArray values;
    OwnStatement(context, name, sql, values);
    // An empty statement is a success with no rows, not an error, so an optional parameter may be
    // left blank.
    if (sql.IsEmpty())
        return 1;
    COXRecordSet rows;
    // The overload with values is used only when OwnStatement bound some; otherwise the text runs
    // alone.
    const int read = values.GetSize() > 0 ? client->ReadQueryRecords(sql, values, &rows, position, &error)
                                          : client->ReadQueryRecords(sql, &rows, position, &error);
    if (!read)
        return 0;
    // One entry is appended per row, in row order, after whatever out already holds.
    for (int r = 0; r < rows.GetCount(); ++r)
        out.Add(rows.GetAt(r)->GetValue(column));
    return 1;
}

void RunAfterActions(const CString& ids, COXObject& args, ISysActInstContext* context) {
    if (ids.IsEmpty())
        return;
    // Without an application object the actions are skipped silently, and the caller gets no sign
    // of it.
    if (IOXWinApp* app = GetAppInterface())
        app->HandleActInstIDs(ids, &args, context, kContextName);
}

void RecordArgs(COXObject& args, int resId, int recordId, const COXObject* props) {
    args.SetParamValue(L"PAM_RESID", resId);
    args.SetParamValue(L"PAM_RESINSTID", recordId);
    // Null props still set the parameter, to empty text, so the argument is present for each
    // record.
    args.SetAt(L"PAM_RESINSTPROPS", props ? props->ToXML() : CString());
}

IOXSpiderSite* NewSiteRule() {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6001) : nullptr;
    // The factory returns a general object, so the cast checks that it really is a site rule. One
    // of another class is deleted here, since no caller would ever receive it; deleting null does
    // nothing.
    auto* site = dynamic_cast<IOXSpiderSite*>(object);
    if (!site) {
        delete object;
        return nullptr;
    }
    // A new rule holds the initial values of an empty row (ScanSitePageOnce 1 among them).
    COXObject empty;
    site->InitProps(&empty);
    return site;
}

IResObject* ResourceByCode(const wchar_t* code) {
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObjectByCode(code, 0, nullptr) : nullptr;
}

}  // namespace spidermod_exp
