/*
 * Works out the wizard's page order in two switches, NextKey for the way forward and BackKey for
 * the way back, both skipping pages that the site's settings turn off. The two are written
 * separately, so a page added or moved in one needs its counterpart in the other. Both only
 * answer; on the field page the caller has to move m_current with NextField or PrevField, since
 * the next answer depends on it. FinishOrder lists the pages for storing in an order of its own,
 * not that of walking.
 */
#include "OvSpiderMod/ui/rulecfg/model/WizardNavigator.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace SpiderRuleCfg {

namespace {

constexpr int kSiteTypeForum = 2;
constexpr int kSiteTypeMicroBlog = 3;

// Appends to out, so two sheets can be gathered into one list; a missing sheet or field list adds
// nothing. The sheet id goes with each name because both sheets may hold a field of the same name.
void AddGathered(IResObject* sheet, CArray<WizField>& out) {
    ISysTableFields* fields = sheet ? sheet->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    if (!list)
        return;
    for (INT_PTR i = 0; i < list->GetSize(); ++i) {
        ISysTableField* field = (*list)[i];
        if (!field || !COXStringHelper::ParseINT(field->GetProp(L"SPIDERFLAG")))
            continue;
        WizField entry;
        entry.name = field->GetFieldName();
        entry.sheetId = sheet->GetSYSRESID();
        entry.type = field->GetFieldType();
        out.Add(entry);
    }
}

}  // namespace

CWizardNavigator::CWizardNavigator(IOXSpiderSite* site, int mode, int hasRecordFilter, int hasLabelWords)
    : m_site(site), m_mode(mode), m_hasRecordFilter(hasRecordFilter), m_hasLabelWords(hasLabelWords) {}

void CWizardNavigator::SetFields(const CArray<WizField>& fields) {
    m_fields.Copy(fields);
    // An index into the former list would point at another field.
    m_current = -1;
}

CArray<WizField> CWizardNavigator::GatheredFields(IResObject* sheet, IResObject* replySheet) {
    CArray<WizField> out;
    AddGathered(sheet, out);
    if (m_site && m_site->GetSubSheetID() > 0 && m_site->GetSiteType() == kSiteTypeForum)
        AddGathered(replySheet, out);
    return out;
}

BOOL CWizardNavigator::IsScripted() {
    return m_site && m_site->GetSpiderMethod() == 2;
}

BOOL CWizardNavigator::IsNewSite() {
    return !m_site || m_site->GetSiteID() <= 0;
}

int CWizardNavigator::FirstKey() const {
    if (m_mode == SITEWIZ_SEARCHSITE)
        return WIZKEY_SEARCHSITE;
    if (m_mode == SITEWIZ_BBSTEMPL)
        return WIZKEY_BBSFORUM;
    return WIZKEY_BASEINFO;
}

int CWizardNavigator::StartKey() const {
    if (m_mode == SITEWIZ_SEARCHSITE)
        return WIZKEY_SEARCHSITE;
    if (m_mode == SITEWIZ_BBSTEMPL)
        return WIZKEY_BBSTEMPL;
    return WIZKEY_BASEINFO;
}

// The private helpers use m_site without a test, as NextKey and BackKey have turned a null site
// away before. A micro-blog site skips keys 7 to 9 even when special links are on.
int CWizardNavigator::AfterAccessPages() {
    if (m_site->GetSiteType() == kSiteTypeMicroBlog)
        return WIZKEY_PAGEURLS;
    if (m_site->GetExtractSpecialURL())
        return WIZKEY_SPECIALURL;
    return WIZKEY_SITEURLS;
}

// Tries the pages in the reverse of NextKey's order, so the nearest one wins: with log-on and
// proxy on and post data off, Back from key 8 gives 5, not 4. The two flags leave out pages that
// do not lie before the asking one.
int CWizardNavigator::BackToAccessPage(int fallback, bool postData, bool logon) {
    if (postData && m_site->GetNeedPostData())
        return WIZKEY_POSTDATA;
    if (logon && m_site->GetNeedLogin())
        return WIZKEY_LOGON;
    if (m_site->GetUseProxy())
        return WIZKEY_PROXY;
    return fallback;
}

// One answer for keys 15 to 17; the comparisons keep a page from leading to itself or backwards.
// With both switches on, 15 gives 16, 16 gives 17, and 17 gives 18 or 19.
int CWizardNavigator::AfterTrim(int fromKey) {
    if (fromKey < WIZKEY_RECDFILT && m_hasRecordFilter)
        return WIZKEY_RECDFILT;
    if (fromKey < WIZKEY_LABELWORD && m_hasLabelWords)
        return WIZKEY_LABELWORD;
    if (m_site->GetNeedScript())
        return WIZKEY_SCRIPT;
    return WIZKEY_END;
}

int CWizardNavigator::NextKey(int key) {
    if (!m_site)
        return WIZNAV_STAY;
    if (IsScripted())
        return key == WIZKEY_BASEINFO ? WIZNAV_FINISH : WIZNAV_STAY;
    switch (key) {
        // Each case tests the page after its own and falls through to the next test when that page
        // is off. From key 0 with only post data on, the proxy and log-on tests fail and the
        // answer is 6.
        case WIZKEY_BASEINFO:
        case WIZKEY_SEARCHSITE:
            if (m_site->GetUseProxy())
                return WIZKEY_PROXY;
            [[fallthrough]];
        case WIZKEY_PROXY:
            if (m_site->GetNeedLogin())
                return WIZKEY_LOGON;
            [[fallthrough]];
        case WIZKEY_LOGON:
            if (m_site->GetNeedPostData())
                return WIZKEY_POSTDATA;
            [[fallthrough]];
        case WIZKEY_POSTDATA:
            return AfterAccessPages();
        case WIZKEY_BBSTEMPL:
            return WIZKEY_BBSFORUM;
        case WIZKEY_BBSFORUM:
            return WIZKEY_LOGON;
        case WIZKEY_SPECIALURL:
            return WIZKEY_SITEURLS;
        case WIZKEY_SITEURLS:
            return WIZKEY_URLFILTER;
        case WIZKEY_URLFILTER:
            return WIZKEY_PAGEURLS;
        case WIZKEY_PAGEURLS:
            // Gathering addresses only skips keys 11 to 13; BackKey makes the same jump from key
            // 14 to 10.
            if (m_site->GetSiteType() != kSiteTypeMicroBlog && m_site->GetGatherURLOnly())
                return WIZKEY_FIELD;
            return WIZKEY_ATTACH;
        case WIZKEY_ATTACH:
            return WIZKEY_SPAN;
        case WIZKEY_SPAN:
            if (m_site->GetSiteType() != kSiteTypeMicroBlog && m_site->GetSpiderHtmlNextPage() &&
                m_site->GetCustomNextPageRule())
                return WIZKEY_NEXTPAGE;
            return WIZKEY_FIELD;
        case WIZKEY_NEXTPAGE:
            return WIZKEY_FIELD;
        case WIZKEY_FIELD:
            // With three fields, current index 1 gives 14 again and index 2 gives 15. Without a
            // current field the index is -1, so a filled list keeps the page and an empty one
            // leaves it.
            return m_current + 1 < m_fields.GetSize() ? WIZKEY_FIELD : WIZKEY_TRIM;
        case WIZKEY_TRIM:
        case WIZKEY_RECDFILT:
        case WIZKEY_LABELWORD:
            return AfterTrim(key);
        case WIZKEY_SCRIPT:
            return WIZKEY_END;
        case WIZKEY_END:
            return WIZNAV_FINISH;
        default:
            return WIZNAV_STAY;
    }
}

int CWizardNavigator::BackKey(int key) {
    if (!m_site || IsScripted())
        return WIZNAV_STAY;
    // Key 7 and a micro-blog site's key 10 go back to the forum page in mode 2.
    const int accessFallback = m_mode == SITEWIZ_BBSTEMPL ? WIZKEY_LOGON : FirstKey();
    switch (key) {
        case WIZKEY_BBSFORUM:
            return WIZKEY_BBSTEMPL;
        case WIZKEY_PROXY:
            return FirstKey();
        case WIZKEY_LOGON:
            return m_site->GetUseProxy() ? WIZKEY_PROXY : FirstKey();
        case WIZKEY_POSTDATA:
            if (m_site->GetNeedCheckCode() || m_site->GetNeedLogin())
                return WIZKEY_LOGON;
            return BackToAccessPage(FirstKey(), false, false);
        case WIZKEY_SPECIALURL:
            return BackToAccessPage(accessFallback, true, true);
        case WIZKEY_SITEURLS:
            if (m_site->GetExtractSpecialURL())
                return WIZKEY_SPECIALURL;
            return BackToAccessPage(FirstKey(), true, true);
        case WIZKEY_URLFILTER:
            return WIZKEY_SITEURLS;
        case WIZKEY_PAGEURLS:
            if (m_site->GetSiteType() == kSiteTypeMicroBlog)
                return BackToAccessPage(accessFallback, true, true);
            return WIZKEY_URLFILTER;
        case WIZKEY_ATTACH:
            return WIZKEY_PAGEURLS;
        case WIZKEY_SPAN:
            return WIZKEY_ATTACH;
        case WIZKEY_NEXTPAGE:
            return WIZKEY_SPAN;
        case WIZKEY_FIELD:
            // Index 0 has no field before it and -1 means no current field, so both leave the
            // page. The tests below undo NextKey's jumps with the same precedence: micro-blog,
            // addresses only, next-page rule.
            if (m_current > 0)
                return WIZKEY_FIELD;
            if (m_site->GetSiteType() == kSiteTypeMicroBlog)
                return WIZKEY_SPAN;
            if (m_site->GetGatherURLOnly())
                return WIZKEY_PAGEURLS;
            if (m_site->GetSpiderHtmlNextPage() && m_site->GetCustomNextPageRule())
                return WIZKEY_NEXTPAGE;
            return WIZKEY_SPAN;
        case WIZKEY_TRIM:
            return WIZKEY_FIELD;
        case WIZKEY_RECDFILT:
            return WIZKEY_TRIM;
        case WIZKEY_LABELWORD:
            return m_hasRecordFilter ? WIZKEY_RECDFILT : WIZKEY_TRIM;
        case WIZKEY_SCRIPT:
            return m_hasLabelWords ? WIZKEY_LABELWORD : BackKey(WIZKEY_LABELWORD);
        case WIZKEY_END:
            // Asking BackKey about a page that is off gives the page before it. With script, label
            // words and record filter all off, the calls go from 19 to 18 to 17 and end at 15.
            return m_site->GetNeedScript() ? WIZKEY_SCRIPT : BackKey(WIZKEY_SCRIPT);
        default:  // 0, 1 and 2
            return WIZNAV_STAY;
    }
}

BOOL CWizardNavigator::NextField(WizField& field) {
    if (m_current + 1 >= m_fields.GetSize())
        return FALSE;
    field = m_fields[++m_current];
    return TRUE;
}

BOOL CWizardNavigator::PrevField(WizField& field) {
    if (m_current <= 0)
        return FALSE;
    field = m_fields[--m_current];
    return TRUE;
}

void CWizardNavigator::SetCurrentField(const WizField& field) {
    m_current = -1;
    for (INT_PTR i = 0; i < m_fields.GetSize(); ++i) {
        // The first match wins, and the sheet id tells equal names of the two sheets apart.
        if (m_fields[i].sheetId == field.sheetId && m_fields[i].name.CompareNoCase(field.name) == 0) {
            m_current = static_cast<int>(i);
            return;
        }
    }
}

// Lists pages whether or not the site's settings lead to them; only the record-filter and
// label-word pages depend on a switch. Mode 0 without those two gives 15 keys, mode 2 with both
// gives 18.
CArray<int> CWizardNavigator::FinishOrder() {
    CArray<int> keys;
    if (IsScripted()) {
        keys.Add(WIZKEY_BASEINFO);
        return keys;
    }
    if (m_mode == SITEWIZ_BBSTEMPL) {
        keys.Add(WIZKEY_BBSTEMPL);
        keys.Add(WIZKEY_BBSFORUM);
    } else {
        keys.Add(StartKey());
    }
    for (int key :
         {WIZKEY_PAGEURLS, WIZKEY_POSTDATA, WIZKEY_PROXY, WIZKEY_LOGON, WIZKEY_SPECIALURL, WIZKEY_SITEURLS,
          WIZKEY_URLFILTER, WIZKEY_SPAN, WIZKEY_NEXTPAGE, WIZKEY_FIELD, WIZKEY_TRIM, WIZKEY_ATTACH})
        keys.Add(key);
    if (m_hasRecordFilter)
        keys.Add(WIZKEY_RECDFILT);
    if (m_hasLabelWords)
        keys.Add(WIZKEY_LABELWORD);
    keys.Add(WIZKEY_SCRIPT);
    keys.Add(WIZKEY_END);
    return keys;
}

}  // namespace SpiderRuleCfg
