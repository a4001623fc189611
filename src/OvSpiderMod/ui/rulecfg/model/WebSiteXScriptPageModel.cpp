/*
 * Keeps the one text of the script editor in step with the script it belongs to, on the site or on
 * one of its fields. Load resets the state and shows the first hook. SelectKindItem and
 * SelectFieldItem first call Save, which writes the text back to wherever m_kind and m_field
 * point, and then fetch the next script, so the text has to be stored before either of them
 * changes. ScriptSyntaxError stands apart from that state and compiles what a site holds.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteXScriptPageModel.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/OXScriptParser.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"

namespace SpiderRuleCfg {

namespace {

struct Kind {
    const wchar_t* key;
    const wchar_t* text;
    int kind;
    const wchar_t* templ;
};

// The order here is the order of the list, and an item's index is not its kind number: item 4 is
// kind 99, so items 5 and 6 are kinds 4 and 5. KindTexts and ScriptSyntaxError rely on the same
// order.
const Kind kKinds[] = {
    {L"STARTSITESCRIPT", L"开始采集站点时", 0,
     L"function StartSite(stSiteURL,stSiteName,stSiteParam)\r\n\r\nend"},
    {L"PARSESITEHTMLSCRIPT", L"解析站点首页时", 1,
     L"function ParseWebSiteHtml(strURL,strHtml,strURLParam)\r\n\r\nend"},
    {L"PARSEPAGEHTMLSCRIPT", L"解析站点页面时", 2,
     L"function ParseWebPageHtml(strURL,strHtml,strURLParam)\r\n\r\nend"},
    {L"ENDSITESCRIPT", L"结束采集站点时", 3, L"function EndSite(strURL,strHtml,strURLParam)\r\n\r\nend"},
    {L"PARSEFIELDSCRIPT", L"提取采集字段时", kFieldScriptKind,
     L"function ParseFieldValue(strURL,strValue,strHtml)\r\n\treturn strValue\r\nend"},
    {L"READPAGESSCRIPT", L"提取站点分页时", 4,
     L"function ReadSitePages(strURL,strHtml,strURLParam)\r\n\r\nend"},
    {L"PARSEHTMLRECORD", L"提取页面记录后", 5,
     L"function ParseHtmlRecord(strURL,strHtml,strURLParam)\r\n\r\nend"},
};

const wchar_t* FieldTemplate() {
    for (const Kind& kind : kKinds)
        if (kind.kind == kFieldScriptKind)
            return kind.templ;
    return L"";
}

// A field without a script shows the template; the template left as it is stores nothing.
CString ShownFieldScript(ISpiderSiteField* field) {
    const CString script = field->GetExtractScript();
    return script.IsEmpty() ? CString(FieldTemplate()) : script;
}

// Both sides are compared without carriage returns and the shown text also without outer blanks,
// so a template whose line ends were changed still matches. An edited script is stored as typed,
// blanks included.
CString StoredFieldScript(const CString& text) {
    CString shown = text;
    CString templ = FieldTemplate();
    shown.Remove(L'\r');
    templ.Remove(L'\r');
    return shown.Trim() == templ ? CString() : text;
}

CString SiteScript(IOXSpiderSite* site, int kind) {
    switch (kind) {
        case 0:
            return site->GetStartSiteSpiderScript();
        case 1:
            return site->GetParseWebSiteHtmlScript();
        case 2:
            return site->GetParseWebPageHtmlScript();
        case 3:
            return site->GetEndSiteSpiderScript();
        case 4:
            return site->GetReadSitePagesScript();
        case 5:
            return site->GetParseHtmlRecordScript();
        default:
            return CString();
    }
}

// Kind -1, before anything is shown, and kind 99 fall to the default and write nothing; the first
// Save after Load depends on that.
void SetSiteScript(IOXSpiderSite* site, int kind, const CString& text) {
    switch (kind) {
        case 0:
            site->SetStartSiteSpiderScript(text);
            break;
        case 1:
            site->SetParseWebSiteHtmlScript(text);
            break;
        case 2:
            site->SetParseWebPageHtmlScript(text);
            break;
        case 3:
            site->SetEndSiteSpiderScript(text);
            break;
        case 4:
            site->SetReadSitePagesScript(text);
            break;
        case 5:
            site->SetParseHtmlRecordScript(text);
            break;
        default:
            break;
    }
}

// Lua's message without the chunk's name: "第2行: unexpected symbol near '='".
CString SyntaxReason(const CString& message) {
    // With [string "x"]:2: unexpected symbol, the rest behind the bracket is "2: unexpected
    // symbol" and its colon stands at 1, which splits line number and reason. A message of another
    // form comes back whole.
    const int close = message.Find(L"]:");
    if (message.Left(8) != L"[string " || close < 0)
        return message;
    CString rest = message.Mid(close + 2);
    const int colon = rest.Find(L':');
    if (colon <= 0)
        return rest;
    CString text;
    text.Format(LookupLanguageText(L"ID_SITEXSCRIPT_SYNTAXLINE", L"第%s行:%s", L"SPIDERCLIENT_SITEXSCRIPT")
                    .GetString(),
                rest.Left(colon).GetString(), rest.Mid(colon + 1).GetString());
    return text;
}

CString SyntaxErrorText(const CString& name, const CString& message) {
    CString text;
    text.Format(LookupLanguageText(L"ID_SITEXSCRIPT_SYNTAXERROR", L"脚本[%s]有语法错误,请改正后再继续:\r\n%s",
                                   L"SPIDERCLIENT_SITEXSCRIPT")
                    .GetString(),
                name.GetString(), SyntaxReason(message).GetString());
    return text;
}

}  // namespace

// Checks what the site stores, not the text being edited, so Save has to run first for the shown
// script to count. A null site gives no error.
CString CWebSiteXScriptPageModel::ScriptSyntaxError(IOXSpiderSite* site) {
    if (!site)
        return CString();
    for (INT_PTR item = 0; item < static_cast<INT_PTR>(std::size(kKinds)); ++item) {
        // Kind 99 has no script on the site itself; the second loop checks the fields' scripts.
        if (kKinds[item].kind == kFieldScriptKind)
            continue;
        const CString error =
            lua_tinker::COXScriptParser::CheckScriptSyntax(SiteScript(site, kKinds[item].kind).GetString());
        if (!error.IsEmpty())
            return SyntaxErrorText(KindTexts()[item], error);
    }
    CArray<ISpiderSiteField*>& fields = site->GetSiteFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        if (!fields[i])
            continue;
        const CString error =
            lua_tinker::COXScriptParser::CheckScriptSyntax(fields[i]->GetExtractScript().GetString());
        if (!error.IsEmpty())
            return SyntaxErrorText(fields[i]->GetFieldName(), error);
    }
    return CString();
}

int CWebSiteXScriptPageModel::KindOfItem(int item) {
    return item >= 0 && item < static_cast<int>(std::size(kKinds)) ? kKinds[item].kind : -1;
}

const CStringArray& CWebSiteXScriptPageModel::KindTexts() {
    // Built at the first call and kept, so the captions stay in the language in use then. An id
    // comes out as ID_SITEXSCRIPT_STARTSITESCRIPT.
    static const CStringArray texts = [] {
        CStringArray out;
        for (const Kind& kind : kKinds) {
            CString id;
            id.Format(L"ID_%s_%s", L"SITEXSCRIPT", kind.key);
            out.Add(LookupLanguageText(id, kind.text, L"SPIDERCLIENT_SITEXSCRIPT"));
        }
        return out;
    }();
    return texts;
}

void CWebSiteXScriptPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    // m_site is the new site already, so the kind must be cleared before SelectKindItem saves;
    // otherwise the old site's text would be written into the new one.
    m_kind = -1;
    m_kindItem = -1;
    m_field = nullptr;
    fields.RemoveAll();
    fieldItem = -1;
    ISysTableFields* tableFields = m_sheet ? m_sheet->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = tableFields ? tableFields->GetFields() : nullptr;
    if (list)
        for (INT_PTR i = 0; i < list->GetSize(); ++i)
            if ((*list)[i] && COXStringHelper::ParseINT((*list)[i]->GetProp(L"SPIDERFLAG")))
                fields.Add((*list)[i]);
    if (fields.GetSize() > 0)
        fieldItem = 0;
    SelectKindItem(0);
}

int CWebSiteXScriptPageModel::Save() {
    if (!m_site)
        return 0;
    if (m_kind == kFieldScriptKind) {
        if (m_field)
            m_field->SetExtractScript(StoredFieldScript(text));
    } else {
        SetSiteScript(m_site, m_kind, text);
    }
    return 1;
}

void CWebSiteXScriptPageModel::SelectKindItem(int item) {
    if (!m_site)
        return;
    Save();
    const int kind = KindOfItem(item);
    if (kind < 0)
        return;
    m_kind = kind;
    m_kindItem = item;
    if (kind == kFieldScriptKind) {
        // The field's script, without storing again: the text was stored under the last kind.
        const int shown = fieldItem;
        if (shown >= 0 && shown < fields.GetSize()) {
            if (ISpiderSiteField* field =
                    m_site->FindSiteField(fields[shown]->GetFieldName(), m_site->GetSYSRESID())) {
                m_field = field;
                text = ShownFieldScript(field);
            }
        }
        return;
    }
    text = SiteScript(m_site, kind);
    // An emptied script of a site that has an id stays empty. Unlike a field's template, this one
    // is not filtered out, so the next Save stores it as the site's script.
    if (text.IsEmpty() && m_site->GetSiteID() == 0)
        text = kKinds[item].templ;
}

// Leaves m_kind alone, so it is meant for use while kind 99 is shown: the next Save picks its
// target by m_kind.
void CWebSiteXScriptPageModel::SelectFieldItem(int item) {
    if (!m_site || item < 0 || item >= fields.GetSize())
        return;
    Save();
    fieldItem = item;
    ISpiderSiteField* field = m_site->FindSiteField(fields[item]->GetFieldName(), m_site->GetSYSRESID());
    if (!field)
        return;
    m_field = field;
    text = ShownFieldScript(field);
}

}  // namespace SpiderRuleCfg
