/*
 * Keeps a list of name and value pairs and the single text they are written as, with the list as
 * the master: each change to it ends by rebuilding the text. Loading runs the stored text through
 * the same parser as typed text, so saving writes the rebuilt form and not the characters first
 * read. The edit calls turn down separators before they touch the list, because the text has no
 * escaping of its own.
 */
#include "OvSpiderMod/ui/rulecfg/model/PostDataModel.h"

#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace SpiderRuleCfg {

CString SitePostDataText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SITEPOSTDATA_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITEPOSTDATA");
}

void CPostDataModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    SetText(site->GetPostData());
}

int CPostDataModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetPostData(m_text);
    return 1;
}

// Null counts as empty and clears both pairs and text. Traced: "a=1&&=b=2" is cut into "a=1", ""
// and "=b=2"; the empty piece is dropped, the leading "=" is skipped, and the rebuilt text is
// "a=1&b=2".
void CPostDataModel::SetText(const wchar_t* text) {
    m_pairs.clear();
    const CString whole(text ? text : L"");
    int start = 0;
    while (start < whole.GetLength()) {
        int end = whole.Find(L'&', start);
        if (end < 0)
            end = whole.GetLength();
        const CString piece = whole.Mid(start, end - start);
        start = end + 1;
        int at = 0;
        while (at < piece.GetLength() && piece[at] == L'=')
            ++at;
        int stop = at;
        while (stop < piece.GetLength() && piece[stop] != L'=')
            ++stop;
        const CString name = piece.Mid(at, stop - at);
        if (name.IsEmpty())
            continue;
        // A piece without "=" gets an empty value, so "abc" is written back as "abc=".
        m_pairs.push_back(PostDataPair{name, stop < piece.GetLength() ? piece.Mid(stop + 1) : CString()});
    }
    RebuildText();
}

namespace {

// The text is cut at "&" and a name ends at "=": a pair holding them comes back as other pairs.
bool CutApart(const CString& name, const CString& value) {
    // "=" is allowed in a value because the parser ends the name at the first one and leaves later
    // ones alone.
    return name.Find(L'&') >= 0 || name.Find(L'=') >= 0 || value.Find(L'&') >= 0;
}

CString CutApartText() {
    return SitePostDataText(L"INPUTNOSEPARATOR", L"参数名称中不能有&和=,参数值中不能有&,值中的&请写作%26");
}

}  // namespace

BOOL CPostDataModel::AddPair(const CString& name, const CString& value) {
    errorText.Empty();
    if (name.IsEmpty()) {
        errorText = SitePostDataText(L"INPUTPARAMNAME", L"如何获得访问网站所需要的访问数据,请见帮助");
        return FALSE;
    }
    if (CutApart(name, value)) {
        errorText = CutApartText();
        return FALSE;
    }
    m_pairs.push_back(PostDataPair{name, value});
    RebuildText();
    return TRUE;
}

BOOL CPostDataModel::SetPair(int index, int column, const CString& text) {
    errorText.Empty();
    if (index < 0 || index >= static_cast<int>(m_pairs.size()))
        return FALSE;
    // The other half is passed empty, so only the edited cell is judged.
    if (column == 0 ? CutApart(text, CString()) : CutApart(CString(), text)) {
        errorText = CutApartText();
        return FALSE;
    }
    (column == 0 ? m_pairs[index].name : m_pairs[index].value) = text;
    RebuildText();
    return TRUE;
}

void CPostDataModel::DeletePair(int index) {
    if (index < 0 || index >= static_cast<int>(m_pairs.size()))
        return;
    m_pairs.erase(m_pairs.begin() + index);
    RebuildText();
}

void CPostDataModel::RebuildText() {
    m_text.Empty();
    for (const PostDataPair& pair : m_pairs) {
        // Testing the text is enough to place the separator: each pair adds at least "=", so the
        // text is empty only before the first pair.
        if (!m_text.IsEmpty())
            m_text += L"&";
        m_text.AppendFormat(L"%s=%s", pair.name.GetString(), pair.value.GetString());
    }
}

}  // namespace SpiderRuleCfg
