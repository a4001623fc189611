/*
 * Holds the edit values of one field's trimming rule and moves them between the page and the
 * site's rule objects. Load gathers the sheet fields that have a rule in the site, SelectField
 * stores the shown field before it loads another, and Save writes the members back through
 * m_field. The site, sheet and rule pointers are borrowed, so they have to stay alive while the
 * model refers to them. CheckTags and CheckedTags turn the stored tag list into ticks and back.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldTrimPageModel.h"

#include <cerrno>
#include <climits>
#include <cwchar>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kTagPattern = L"(\\w+)";

CString FieldTypeName(int type) {
    ILanguagePackage* language = GetLanguagePackage();
    return language ? language->GetFieldTypeName(type) : COXStringHelper::toString(type);
}

}  // namespace

CString SiteFieldTrimText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SITEFIELDTRIM_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITEFIELDTRIM");
}

CWebSiteFldTrimPageModel::CWebSiteFldTrimPageModel() {
    for (const wchar_t* tag : DefaultTags())
        tags.push_back(KeptTag{tag, false});
}

const std::vector<const wchar_t*>& CWebSiteFldTrimPageModel::DefaultTags() {
    static const std::vector<const wchar_t*> names = {L"a",   L"br",   L"table", L"tbody", L"tr",
                                                      L"td",  L"p",    L"font",  L"div",   L"strong",
                                                      L"img", L"span", L"center"};
    return names;
}

const wchar_t* CWebSiteFldTrimPageModel::DefaultAttributes() {
    return L"src;href;align;cellspacing;cellpadding;bordercolorlight;border;width;height;color;alt;";
}

// The list is built on the first call, so its texts keep the language of that moment. Its data
// numbers are what the rule stores, while encodeIndex counts positions from 0: method 3 sits at
// index 2.
const std::vector<EncodeEntry>& CWebSiteFldTrimPageModel::EncodeEntries() {
    // Entry 9 keeps the id of the list it came with.
    static const std::vector<EncodeEntry> entries = {
        {1, SiteFieldTrimText(L"URLENCODE", L"URL编码")},
        {2, SiteFieldTrimText(L"URLDECODE", L"URL编码解码")},
        {3, SiteFieldTrimText(L"HTMLENCODE", L"HTML编码")},
        {4, SiteFieldTrimText(L"HTMLDECODE", L"HTML编码解码")},
        {5, SiteFieldTrimText(L"UTF8URLENCODE", L"UTF8 URL编码")},
        {6, SiteFieldTrimText(L"UTF8URLDECODE", L"UTF8 URL编码解码")},
        {7, SiteFieldTrimText(L"UNICODEURLENCODE", L"UNICODE URL编码")},
        {8, SiteFieldTrimText(L"UNICODEURLDECODE", L"UNICODE URL编码解码")},
        {9, SiteFieldTrimText(L"GBKTOBIG5", L"转换为简体")},
        {10, SiteFieldTrimText(L"BIG5TOGBK", L"转换为繁体")},
    };
    return entries;
}

BOOL CWebSiteFldTrimPageModel::ParseCount(const CString& text, int& value) {
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty())
        return FALSE;
    wchar_t* end = nullptr;
    // errno is cleared first because wcstol sets it only on failure, and an older value would
    // refuse a good number.
    errno = 0;
    const long parsed = std::wcstol(trimmed.GetString(), &end, 10);
    // The whole text has to be used up: "12" passes, "12a" stops at the a and is refused. The int
    // limits matter where long is wider than int.
    if (errno != 0 || !end || *end != L'\0' || parsed < INT_MIN || parsed > INT_MAX)
        return FALSE;
    value = static_cast<int>(parsed);
    return TRUE;
}

void CWebSiteFldTrimPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    // The shown field is dropped without storing: with m_field null, the Save inside
    // SelectField(0) returns at once. Otherwise the old page values would be written over a rule
    // just before it is read.
    m_field = nullptr;
    fields.clear();
    fieldIndex = -1;
    ISysTableFields* sheetFields = m_sheet ? m_sheet->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = sheetFields ? sheetFields->GetFields() : nullptr;
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        ISysTableField* field = (*list)[i];
        if (!field || !COXStringHelper::ParseBOOL(field->GetProp(L"SPIDERFLAG")))
            continue;
        // The rule is looked up by field name and by the site's sheet id. A field without one is
        // left out, so an entry's rule is not null and SelectField can use it directly.
        ISpiderSiteField* rule = site->FindSiteField(field->GetFieldName(), site->GetSYSRESID());
        if (!rule)
            continue;
        // A field without a caption shows its name.
        const CString caption = field->GetFieldChnName();
        fields.push_back(TrimFieldEntry{caption.IsEmpty() ? field->GetFieldName() : caption, rule});
    }
    SelectField(0);
}

void CWebSiteFldTrimPageModel::SelectField(int index) {
    // Has to run first: LoadField overwrites the members that still hold the previous field's
    // edits.
    Save();
    if (index < 0 || index >= static_cast<int>(fields.size()) || !m_site) {
        fieldIndex = -1;
        return;
    }
    fieldIndex = index;
    ISpiderSiteField* rule = fields[static_cast<size_t>(index)].rule;
    ISysTableField* field = COvSpiderHelper::GetTableField(m_sheet, rule->GetFieldName());
    if (!field)
        return;
    const CString nullText = field->GetIsNotNull() ? SiteFieldTrimText(L"FIELDNOTNULL", L"不允许为空")
                                                   : SiteFieldTrimText(L"FIELDCANNULL", L"允许为空");
    const int type = field->GetFieldType();
    // Only types 0 and 4 show a length. The two texts differ in their placeholders (text, number,
    // text against text, text), so a translation has to keep their number, kind and order.
    if (type == 0 || type == 4)
        fieldInfo.Format(SiteFieldTrimText(L"FIELDINFO", L"该字段类型为[%s] 长度=%d %s").GetString(),
                         FieldTypeName(type).GetString(), field->GetFieldLen(), nullText.GetString());
    else
        fieldInfo.Format(SiteFieldTrimText(L"FIELDTYPE", L"字段类型为[%s] %s").GetString(),
                         FieldTypeName(type).GetString(), nullText.GetString());
    LoadField(rule);
}

// Nothing is stored here, as the rule objects behind the pointers may be gone; with m_field
// cleared, Save does nothing until a field is loaded again.
void CWebSiteFldTrimPageModel::ResetFieldRules() {
    m_field = nullptr;
    fields.clear();
    fieldIndex = -1;
}

// Makes rule the one Save writes to and fills the members from it. Flags are brought down to 0 or
// 1; the replace items, kept tags, cut values and encoding are read only when their flag is on.
void CWebSiteFldTrimPageModel::LoadField(ISpiderSiteField* rule) {
    m_field = rule;
    trimValue = rule->GetTrimFieldValue() ? 1 : 0;
    keepHtml = rule->GetKeepHtmlTag() ? 1 : 0;
    specialTrim = rule->GetSpecialTrim() ? 1 : 0;
    fieldEncode = rule->GetFieldEncode() ? 1 : 0;
    attributes = rule->GetHtmlAttrKeep();
    // An empty list is replaced by the default one, which the next Save writes into the rule.
    if (attributes.IsEmpty())
        attributes = DefaultAttributes();
    trimLeft = rule->GetTrimLeftStr();
    trimRight = rule->GetTrimRightStr();
    items.clear();
    if (trimValue) {
        const CArray<SpiderObjects::_tagFindReplaceItem>& stored = rule->GetFindReplaceItems();
        for (INT_PTR i = 0; i < stored.GetSize(); ++i)
            items.push_back(FindReplaceRow{stored[i].m_strFindStr, stored[i].m_strReplaceStr,
                                           stored[i].m_nRegExprMode ? 1 : 0});
    }
    // Tags that CheckTags appended for an earlier field stay in the list and are only unticked
    // here.
    for (KeptTag& tag : tags)
        tag.checked = false;
    if (keepHtml) {
        const CString kept = rule->GetHtmlTagKeep();
        if (kept.IsEmpty()) {
            for (KeptTag& tag : tags)
                tag.checked = true;
        } else {
            CheckTags(kept);
        }
    }
    if (specialTrim) {
        switch (rule->GetSpecialType()) {
            case kCutLeft:
                cutMode = kCutLeft;
                leftCount = rule->GetInterceptParam1();
                break;
            case kCutMiddle:
                cutMode = kCutMiddle;
                middleStart = rule->GetInterceptParam1();
                middleCount = rule->GetInterceptParam2();
                break;
            default:
                cutMode = kCutRight;
                rightCount = rule->GetInterceptParam1();
                break;
        }
    }
    if (fieldEncode) {
        const std::vector<EncodeEntry>& entries = EncodeEntries();
        // Turns the stored number into a list position, for example 5 into index 4; Save does the
        // reverse.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].data == rule->GetEncodeMethod()) {
                encodeIndex = static_cast<int>(i);
                break;
            }
    }
    preFix = rule->GetPreFixFieldVal() ? 1 : 0;
    subFix = rule->GetSubFixFieldVal() ? 1 : 0;
    preFixText = rule->GetFieldValPreFix();
    subFixText = rule->GetFieldValSubFix();
}

int CWebSiteFldTrimPageModel::Save() {
    if (!m_site || !m_field)
        return 0;
    ISpiderSiteField* rule = m_field;
    rule->SetTrimFieldValue(trimValue ? 1 : 0);
    rule->SetKeepHtmlTag(keepHtml ? 1 : 0);
    rule->SetSpecialTrim(specialTrim ? 1 : 0);
    rule->SetTrimLeftStr(trimLeft);
    rule->SetTrimRightStr(trimRight);
    rule->SetHtmlAttrKeep(attributes);
    CArray<SpiderObjects::_tagFindReplaceItem>& stored = rule->GetFindReplaceItems();
    // The stored items are rebuilt from scratch, so items deleted on the page vanish from the
    // rule, and with trimValue off the rule ends up with none.
    stored.RemoveAll();
    if (trimValue)
        for (const FindReplaceRow& row : items) {
            SpiderObjects::_tagFindReplaceItem item;
            item.m_strFindStr = row.find;
            item.m_strReplaceStr = row.replace;
            item.m_nRegExprMode = row.regExpr ? 1 : 0;
            stored.Add(item);
        }
    // With the box off the rule keeps its old tag list and, below, its old cut values; only the
    // flags written above turn them off.
    if (keepHtml)
        rule->SetHtmlTagKeep(CheckedTags());
    if (specialTrim) {
        rule->SetSpecialType(cutMode);
        if (cutMode == kCutLeft) {
            rule->SetInterceptParam1(leftCount);
        } else if (cutMode == kCutMiddle) {
            rule->SetInterceptParam1(middleStart);
            rule->SetInterceptParam2(middleCount);
        } else {
            rule->SetInterceptParam1(rightCount);
        }
    }
    rule->SetPreFixFieldVal(preFix ? 1 : 0);
    // Prefix and suffix differ from the tags: switching one off also erases its stored text.
    rule->SetFieldValPreFix(preFix ? preFixText : CString());
    rule->SetSubFixFieldVal(subFix ? 1 : 0);
    rule->SetFieldValSubFix(subFix ? subFixText : CString());
    rule->SetFieldEncode(fieldEncode ? 1 : 0);
    const std::vector<EncodeEntry>& entries = EncodeEntries();
    const bool listed = encodeIndex >= 0 && encodeIndex < static_cast<int>(entries.size());
    // Method 0 is stored when the conversion is off or no listed entry is chosen.
    rule->SetEncodeMethod(fieldEncode && listed ? entries[static_cast<size_t>(encodeIndex)].data : 0);
    return 1;
}

BOOL CWebSiteFldTrimPageModel::AddFindReplace() {
    errorText.Empty();
    if (newFind.IsEmpty()) {
        errorText = SiteFieldTrimText(L"INPUTFINDSTR", L"请输入待替换的字符串");
        return FALSE;
    }
    // A pattern that does not compile would replace nothing in any record: refused with why.
    if (newRegExpr) {
        const CString error = COvSpiderHelper::PatternFaultText(newFind);
        if (!error.IsEmpty()) {
            errorText.Format(SiteFieldTrimText(L"BADREGEX", L"正则表达式有误,无法使用:%s").GetString(),
                             error.GetString());
            return FALSE;
        }
    }
    items.push_back(FindReplaceRow{newFind, newReplace, newRegExpr ? 1 : 0});
    newFind.Empty();
    newReplace.Empty();
    newRegExpr = 0;
    return TRUE;
}

void CWebSiteFldTrimPageModel::DeleteFindReplace(int row) {
    if (row >= 0 && row < static_cast<int>(items.size()))
        items.erase(items.begin() + row);
}

void CWebSiteFldTrimPageModel::SetTrimValue(int on) {
    trimValue = on ? 1 : 0;
    // Save writes no items while the flag is off, so the list is emptied to match; ticking again
    // starts with an empty list.
    if (!trimValue)
        items.clear();
}

// Adds ticks and never removes one; LoadField clears them beforehand. Names match without regard
// to case, and repeats count again: "p;BR;video;p" ticks p and br, appends video ticked and
// returns 4.
int CWebSiteFldTrimPageModel::CheckTags(const CString& text) {
    CStringArray matches;
    COXRegExpression::ExtractMatchValue(text, kTagPattern, matches);
    int found = 0;
    for (INT_PTR i = 0; i < matches.GetSize(); ++i) {
        const CString& name = matches[i];
        if (name.IsEmpty())
            continue;
        ++found;
        bool listed = false;
        for (KeptTag& tag : tags)
            if (tag.name.CompareNoCase(name) == 0) {
                tag.checked = true;
                listed = true;
                break;
            }
        if (!listed)
            tags.push_back(KeptTag{name, true});
    }
    return found;
}

CString CWebSiteFldTrimPageModel::CheckedTags() const {
    CString text;
    for (const KeptTag& tag : tags)
        if (tag.checked)
            text += tag.name + L";";
    return text;
}

}  // namespace SpiderRuleCfg
