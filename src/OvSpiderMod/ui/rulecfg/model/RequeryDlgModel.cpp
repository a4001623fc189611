/*
 * Moves the settings of a field's second request between a field rule and plain dialog values, and
 * runs that request on a test page. The constructor takes a snapshot of the rule's keys, Load
 * fills the values, Store writes them back and Cancel restores the snapshot. Test works from the
 * rule and not from the dialog values, so edits must be stored before it can see them. The engine
 * receives the test page through a context that points into this object, and the pages it leaves
 * in that context are what SourceText reads afterwards.
 */
#include "OvSpiderMod/ui/rulecfg/model/RequeryDlgModel.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"

namespace SpiderRuleCfg {

namespace {

// The keys the dialog edits ("RequeryValue" is the field page's).
const wchar_t* const kRequeryKeys[] = {L"RequeryURL",
                                       L"RequeryRequest",
                                       L"RequeryPostData",
                                       L"RequeryExtrMthd",
                                       L"RequeryExtrParam1",
                                       L"RequeryExtrParam2",
                                       L"RequeryExtrIncPreFix",
                                       L"RequeryExtrIncSubFix",
                                       L"RequeryBackupExtrParam1",
                                       L"RequeryBackupExtrParam2",
                                       L"RequeryBackupExtrIncPreFix",
                                       L"RequeryBackupExtrIncSubFix"};

// Stored kind for each list row, in the same order as the table in KindNames; the two must change
// together. The numbers do not follow the row order: row 2, "PAGETITLE", is stored as 18, and row
// 12, "REGEXPRTAG", as 13, which is kTagKind.
const int kKindValues[CRequeryDlgModel::kKindCount] = {0, 1, 18, 20, 2, 3, 4, 5, 12, 9, 10, 11, 13};

CString IntText(int value) {
    return COXStringHelper::toString(value);
}

}  // namespace

CString QuerySpiderText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_QUERYSPIDER_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_QUERYSPIDER");
}

// The snapshot is taken here, before Load or Store can run, so it holds the rule as the dialog
// found it. The context only borrows the addresses of the item, texts and record values held by
// this object. Later calls must therefore fill those members in place, and a copied model would
// point into the original, which is why copying is deleted.
CRequeryDlgModel::CRequeryDlgModel(ISpiderSiteField* field)
    : m_field(field),
      m_item(std::make_unique<CURLItem>()),
      m_context(std::make_unique<SpiderObjects::COXExtractContext>()) {
    if (m_field)
        for (const wchar_t* key : kRequeryKeys)
            m_saved.SetAt(key, m_field->GetProp(key));
    m_context->m_pURLItem = m_item.get();
    m_context->m_pHtml = &m_html;
    m_context->m_pResponseHeaders = &m_headers;
    m_context->m_pRecordValues = &m_record;
}

// Defined here because the header only forward-declares the two types held by unique_ptr, and
// deleting them needs their full definitions.
CRequeryDlgModel::~CRequeryDlgModel() = default;

// The texts are looked up once, on the first call, and the same list is returned from then on.
// TemplateNames works the same way.
const CStringArray& CRequeryDlgModel::KindNames() {
    static const CStringArray names = [] {
        const std::pair<const wchar_t*, const wchar_t*> kinds[kKindCount] = {
            {L"URLHREF", L"网页链接地址"},        {L"URLTITLE", L"网页链接标题"},
            {L"PAGETITLE", L"网页页面标题"},      {L"SITENAME", L"采集站点名称"},
            {L"GATHERDATE", L"页面采集日期"},     {L"GATHERTIME", L"页面采集时间"},
            {L"GATHERDATETIME", L"采集日期时间"}, {L"MODIFYDATETIME", L"最后更改时间"},
            {L"FIRSTDATE", L"页面首个时间"},      {L"PAGEHTML", L"网页HTML源码"},
            {L"PAGETEXT", L"网页文本内容"},       {L"PURETEXT", L"不带链接文本"},
            {L"REGEXPRTAG", L"智能标签提取"}};
        CStringArray list;
        for (const auto& [key, text] : kinds)
            list.Add(QuerySpiderText(key, text));
        return list;
    }();
    return names;
}

int CRequeryDlgModel::KindValue(int index) {
    // The range check lets callers pass the -1 of an unlisted kind; it comes back as -1 and
    // matches no entry of the table.
    return index >= 0 && index < kKindCount ? kKindValues[index] : -1;
}

int CRequeryDlgModel::KindIndex(int value) {
    for (int i = 0; i < kKindCount; ++i)
        if (kKindValues[i] == value)
            return i;
    return -1;
}

// The row number itself is what Store writes for a template, so reordering or inserting rows would
// change the meaning of rules already saved.
const CStringArray& CRequeryDlgModel::TemplateNames() {
    static const CStringArray names = [] {
        const std::pair<const wchar_t*, const wchar_t*> templates[kTemplateCount] = {
            {L"CUSTOMREGEXPR", L"自定义"}, {L"EMAIL", L"邮箱地址"},    {L"QQNO", L"QQ号"},
            {L"TELNO", L"电话号码"},       {L"MOBILENO", L"手机号码"}, {L"MSNNO", L"MSN号码"},
            {L"IPADDR", L"IP地址"},        {L"ZIPCODE", L"邮政编码"},  {L"IDCARD", L"身份证号码"}};
        CStringArray list;
        for (const auto& [key, text] : templates)
            list.Add(QuerySpiderText(key, text));
        return list;
    }();
    return names;
}

// Row for row the partner of TemplateNames, since ChooseTemplate uses one index for both. In the
// raw strings the outermost parentheses belong to the literal; the next pair is part of the
// pattern and forms its group.
const CStringArray& CRequeryDlgModel::TemplatePatterns() {
    static const CStringArray patterns = [] {
        CStringArray list;
        for (const wchar_t* pattern :
             {L"", LR"((([a-zA-Z0-9_.\-]+@[a-zA-Z0-9_\-]+\.[a-zA-Z0-9_.\-]+)))", LR"(Q[\s|\:|：]*(\d{6,10}))",
              LR"((\d{3}-\d{8}|\d{4}-\d{7}))", LR"(^[1]+[3,5]+\d{9})", LR"((\w+([-+.]\w+)*@msn\.com))",
              LR"((\d+\.\d+\.\d+\.\d+))", LR"(([1-9]\d{5}(?!\d)))", LR"((\d{15}|\d{18}))"})
            list.Add(pattern);
        return list;
    }();
    return patterns;
}

// The two general parameters mean different things per method: kind and kind parameter, template
// row and expression, or the two marks. Only the values of the stored method are filled; those of
// the other methods keep what they held.
void CRequeryDlgModel::Load() {
    if (!m_field)
        return;
    url = m_field->GetRequeryURL();
    request = m_field->GetRequeryRequest();
    postData = m_field->GetRequeryPostData();
    method = m_field->GetRequeryExtrMthd();
    const CString param1 = m_field->GetRequeryExtrParam1();
    const CString param2 = m_field->GetRequeryExtrParam2();
    if (method == REQUERY_BYKIND) {
        // A stored "18" selects row 2; a number missing from the table gives -1, which Store later
        // takes as a sign to leave the parameter alone.
        kindIndex = KindIndex(COXStringHelper::ParseINT(param1));
        kindParam = param2;
    } else if (method == REQUERY_BYREGEXPR) {
        const int position = COXStringHelper::ParseINT(param1);
        // With nine templates, 0 to 8 are taken as rows and anything else becomes -1. The
        // expression is still read, so it can be shown without a matching template.
        templateIndex = position >= 0 && position < kTemplateCount ? position : -1;
        regExpr = param2;
    } else if (method == REQUERY_BYMARKS) {
        preFix = param1;
        subFix = param2;
        incPreFix = m_field->GetRequeryExtrIncPreFix() ? 1 : 0;
        incSubFix = m_field->GetRequeryExtrIncSubFix() ? 1 : 0;
        backupPreFix = m_field->GetRequeryBackupExtrParam1();
        backupSubFix = m_field->GetRequeryBackupExtrParam2();
        backupIncPreFix = m_field->GetRequeryBackupExtrIncPreFix() ? 1 : 0;
        backupIncSubFix = m_field->GetRequeryBackupExtrIncSubFix() ? 1 : 0;
    }
}

// All three methods share the same two parameter keys, so storing after a change of method
// overwrites what the former method kept there. The include flags and backup keys are written for
// marks only and otherwise stay as they were. The snapshot is not renewed, so Cancel undoes any
// number of Store calls.
void CRequeryDlgModel::Store() {
    if (!m_field)
        return;
    m_field->SetRequeryURL(url);
    m_field->SetRequeryRequest(request);
    m_field->SetRequeryPostData(postData);
    m_field->SetRequeryExtrMthd(method);
    if (method == REQUERY_BYKIND) {
        // Row 2 is written as "18". Without this test an unlisted kind would be replaced by "-1",
        // and merely opening and storing the dialog would lose it.
        if (kindIndex >= 0)
            m_field->SetRequeryExtrParam1(IntText(KindValue(kindIndex)));
        m_field->SetRequeryExtrParam2(kindParam);
    } else if (method == REQUERY_BYREGEXPR) {
        if (templateIndex >= 0)
            m_field->SetRequeryExtrParam1(IntText(templateIndex));
        m_field->SetRequeryExtrParam2(regExpr);
    } else if (method == REQUERY_BYMARKS) {
        m_field->SetRequeryExtrParam1(preFix);
        m_field->SetRequeryExtrParam2(subFix);
        m_field->SetRequeryExtrIncPreFix(incPreFix ? 1 : 0);
        m_field->SetRequeryExtrIncSubFix(incSubFix ? 1 : 0);
        m_field->SetRequeryBackupExtrParam1(backupPreFix);
        m_field->SetRequeryBackupExtrParam2(backupSubFix);
        m_field->SetRequeryBackupExtrIncPreFix(backupIncPreFix ? 1 : 0);
        m_field->SetRequeryBackupExtrIncSubFix(backupIncSubFix ? 1 : 0);
    }
}

// Only the rule is restored; the dialog values keep their edits until Load is called again.
void CRequeryDlgModel::Cancel() {
    if (!m_field)
        return;
    for (const wchar_t* key : kRequeryKeys)
        m_field->SetProp(key, m_saved.GetValue(key));
}

// An index outside the list, such as the -1 of an unlisted template, leaves the expression
// untouched.
void CRequeryDlgModel::ChooseTemplate(int index) {
    if (index < 0 || index >= kTemplateCount)
        return;
    templateIndex = index;
    regExpr = TemplatePatterns()[index];
}

// Fills the members the context already points to, so the next Test sees the new page without
// further wiring. Dropping the fetched second pages makes SourceText show this page and not the
// result of a test on the former one.
void CRequeryDlgModel::SetTestPage(const CString& pageUrl, const CString& title, const CString& html,
                                   const CString& headers) {
    m_item->m_strURL = pageUrl;
    m_item->m_strTitle = title;
    m_html = html;
    m_headers = headers;
    m_context->m_objRequeryHtmls.ClearAll();
    m_context->m_objRequeryHeaders.ClearAll();
}

CString CRequeryDlgModel::Test(IOXSpiderSite* site, const CString& value) {
    // Every test fetches the second page again: its settings may have changed since.
    m_context->m_objRequeryHtmls.ClearAll();
    m_context->m_objRequeryHeaders.ClearAll();
    // Record values are emptied too, so nothing left from an earlier test can enter this one.
    m_record.ClearAll();
    // The engine call takes the value to start from and its answer in the same variable, so a copy
    // goes in and the caller's value stays as it was.
    CString result = value;
    CString address;
    COvSpiderHelper::DoRequerySiteFieldValue(site, m_field, m_context.get(), result, address);
    return result;
}

// Test empties the page map before each run, so an entry found here comes from the last test. Only
// the first entry is returned; when the map is empty the start position is null and the test page
// is the answer.
CString CRequeryDlgModel::SourceText() const {
    POSITION position = m_context->m_objRequeryHtmls.GetStartPosition();
    if (position) {
        CString key, page;
        m_context->m_objRequeryHtmls.GetNextAssoc(position, key, page);
        return page;
    }
    return m_html;
}

}  // namespace SpiderRuleCfg
