// The rule items whose logic is their keyword expression or nothing beyond the bag. Loading
// reads the bag without adding keys, so a loaded bag holds exactly the row.
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/siterule/ExtractURLParam.h"
#include "OvSpiderMod/siterule/KeywordExpression.h"
#include "OvSpiderMod/siterule/SiteSearchParam.h"
#include "OvSpiderMod/siterule/WebSpiderFieldFilter.h"
#include "OvSpiderMod/siterule/WebSpiderLabelWord.h"
#include "OvSpiderMod/siterule/WebSpiderSitePage.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"

namespace SpiderObjects {

// These entries let an object be made from its run-time class alone, which is how creation by
// class id gets an item without naming its type.
IMPLEMENT_DYNCREATE(CWebSpiderSitePage, CObject)
IMPLEMENT_DYNCREATE(CExtractURLParam, CObject)
IMPLEMENT_DYNCREATE(CSiteSearchParam, CObject)
IMPLEMENT_DYNCREATE(CWebSpiderURLFilter, CObject)
IMPLEMENT_DYNCREATE(CWebSpiderFieldFilter, CObject)
IMPLEMENT_DYNCREATE(CWebSpiderLabelWord, CObject)

int CWebSpiderURLFilter::InitProps(COXObject* row) {
    // The row goes into the bag first because the keywords below are read from the bag.
    LoadRow(row);
    // Lower-cased before the split, so "News" is kept as "news" and matches only text that has
    // been lower-cased too.
    SplitKeywordExpression(COXStringHelper::MakeLower(m_props.GetValue(L"FilterKeywords")), m_keywords,
                           m_keywordGroups);
    return 1;
}

int CWebSpiderFieldFilter::InitProps(COXObject* row) {
    LoadRow(row);
    SplitKeywordExpression(m_props.GetValue(L"FilterKeywords"), m_keywords, m_keywordGroups);
    return 1;
}

int CWebSpiderLabelWord::InitProps(COXObject* row) {
    LoadRow(row);
    // The colour is a number held as text. The cast keeps its bits, so -1 becomes 0xFFFFFFFF.
    m_textColorHex = COXStringHelper::ConvertColorToHex(
        static_cast<DWORD>(COXStringHelper::ParseINT(m_props.GetValue(L"TextColor"))));
    m_backColorHex = COXStringHelper::ConvertColorToHex(
        static_cast<DWORD>(COXStringHelper::ParseINT(m_props.GetValue(L"BackColor"))));
    // Split without lower-casing, unlike the URL filter's keywords, so "News" and "news" stay
    // different words.
    SplitKeywordExpression(m_props.GetValue(L"Keywords"), m_keywords, m_keywordGroups);
    return 1;
}

}  // namespace SpiderObjects
