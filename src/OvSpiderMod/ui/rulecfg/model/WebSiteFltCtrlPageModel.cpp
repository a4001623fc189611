/*
 * Edits a site's URL filter settings in two ways. The plain values are read into members by Load
 * and reach the site only through Save, while AddFilter and RemoveFilter change the site's own
 * filter list at once, with no Save needed. RowTexts turns a filter's stored numbers into display
 * cells by using them as list positions, so the order of the text lists has to match the stored
 * values.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFltCtrlPageModel.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"

namespace SpiderRuleCfg {

namespace {

CString FilterText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_%s_%s", L"SITEURLFILTER", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITEURLFILTER");
}

// Builds the texts in the order given; the callers keep the result in a static, so each list is
// looked up once.
CStringArray Texts(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> rows) {
    CStringArray out;
    for (const auto& [key, text] : rows)
        out.Add(FilterText(key, text));
    return out;
}

CString CellOf(const CStringArray& texts, int index) {
    return index >= 0 && index < texts.GetSize() ? texts[index] : CString();
}

}  // namespace

const CStringArray& CWebSiteFltCtrlPageModel::Positions() {
    static const CStringArray texts =
        Texts({{L"URLADDR", L"链接地址"}, {L"URLTITLE", L"链接标题"}, {L"URLHTML", L"网页正文"}});
    return texts;
}

const CStringArray& CWebSiteFltCtrlPageModel::Operators() {
    static const CStringArray texts = Texts({{L"INCLUDEOPRT", L"包含"}, {L"EXCLUDEOPRT", L"不包含"}});
    return texts;
}

const CStringArray& CWebSiteFltCtrlPageModel::Actions() {
    static const CStringArray texts = Texts(
        {{L"DONTSPIDER", L"不采集"}, {L"SPIDERNOTEXTR", L"采集不提取"}, {L"SPIDERANDEXTR", L"采集并提取"}});
    return texts;
}

CString CWebSiteFltCtrlPageModel::TitleText() {
    return FilterText(L"URLFILTER",
                      L"设置网站信息采集过滤[多个关键字\"或\"关系用空格,\"与\"关系用\",\"分隔]");
}

CStringArray CWebSiteFltCtrlPageModel::RowTexts(ISpiderURLFilter* filter) {
    // A second list beside Positions(): the default texts agree but some language keys differ, so
    // a changed order has to be made in both.
    static const CStringArray positions =
        Texts({{L"URLHREF", L"链接地址"}, {L"URLTITLE", L"链接标题"}, {L"HTMLPAGE", L"网页正文"}});
    CStringArray cells;
    if (!filter)
        return cells;
    cells.Add(CellOf(positions, filter->GetFilterPosition()));
    // Any non-zero operator reads as index 1, the exclusion, so the index always fits the two
    // entries.
    cells.Add(Operators()[filter->GetFilterOperater() ? 1 : 0]);
    cells.Add(filter->GetFilterKeywords());
    cells.Add(CellOf(Actions(), filter->GetFilterAction()));
    return cells;
}

void CWebSiteFltCtrlPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    otherSite = site->GetSpiderOtherSite();
    onlyFileExt = site->GetSpiderOnlyFileExt();
    byRange = site->GetExtractURLByRange();
    unmatchedAction = site->GetUnmatchURLFilterAction();
    onlySpecialURL = site->GetSpiderOnlyExtrURL();
    fileExt = site->GetSpiderFileExt();
    rangePrefix = site->GetExtractURLRangePreFix();
    rangeSuffix = site->GetExtractURLRangeSubFix();
}

int CWebSiteFltCtrlPageModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetUnmatchURLFilterAction(unmatchedAction);
    m_site->SetSpiderOtherSite(otherSite ? 1 : 0);
    m_site->SetSpiderOnlyFileExt(onlyFileExt ? 1 : 0);
    m_site->SetSpiderOnlyExtrURL(onlySpecialURL ? 1 : 0);
    // Works on a copy: "JPG" is stored as "jpg" while the member keeps the text as typed.
    CString lower = fileExt;
    lower.MakeLower();
    m_site->SetSpiderFileExt(lower);
    m_site->SetExtractURLByRange(byRange ? 1 : 0);
    m_site->SetExtractURLRangePreFix(rangePrefix);
    m_site->SetExtractURLRangeSubFix(rangeSuffix);
    return 1;
}

// Only a check for the page; Save stores the values without asking it.
BOOL CWebSiteFltCtrlPageModel::IsComplete() const {
    if (byRange && (rangePrefix.IsEmpty() || rangeSuffix.IsEmpty()))
        return FALSE;
    if (onlyFileExt && fileExt.IsEmpty())
        return FALSE;
    return TRUE;
}

// Gives the site's own list, not a copy, so changes through the pointer take effect on the site
// directly.
CArray<ISpiderURLFilter*>* CWebSiteFltCtrlPageModel::Filters() const {
    return m_site ? &m_site->GetURLFilters() : nullptr;
}

ISpiderURLFilter* CWebSiteFltCtrlPageModel::AddFilter(int position, int operater, const CString& keywords,
                                                      int action) {
    errorText.Empty();
    // Returns null with errorText still empty, unlike the missing keyword below, which sets a
    // message.
    if (!m_site)
        return nullptr;
    if (keywords.IsEmpty()) {
        errorText = FilterText(L"INPUTKEYWORD", L"请输入过滤关键字");
        return nullptr;
    }
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6006) : nullptr;
    // The created object comes as a plain CObject; one of another class is deleted here, and
    // deleting null does nothing.
    auto* filter = dynamic_cast<ISpiderURLFilter*>(object);
    if (!filter) {
        delete object;
        return nullptr;
    }
    COXObject row;
    row.SetParamValue(L"FilterPosition", position);
    row.SetParamValue(L"FilterOperater", operater);
    row.SetAt(L"FilterKeywords", keywords);
    row.SetParamValue(L"FilterAction", action);
    filter->InitProps(&row);
    // From here the site's list holds the filter; RemoveFilter is the counterpart that releases
    // it.
    m_site->GetURLFilters().Add(filter);
    return filter;
}

BOOL CWebSiteFltCtrlPageModel::RemoveFilter(ISpiderURLFilter* filter) {
    CArray<ISpiderURLFilter*>* list = Filters();
    if (!list || !filter)
        return FALSE;
    for (INT_PTR i = 0; i < list->GetSize(); ++i) {
        if ((*list)[i] == filter) {
            // Taken out of the list before Release, so the list never holds a released filter;
            // returning at once avoids going on over shifted indexes.
            list->RemoveAt(i);
            filter->Release();
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace SpiderRuleCfg
