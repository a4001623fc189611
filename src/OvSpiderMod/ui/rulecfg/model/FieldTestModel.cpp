/*
 * Tries a field's extraction rule on a sample page and explains an empty answer. SetTestURLs and
 * NextLink choose the link, FetchTestPage loads it and cuts out its record blocks, SetPage
 * installs the result, and TestExtractField runs rules against it as often as wanted. Recognition
 * of the whole page is done once and shared by later field tests until SetPage discards it.
 * ResultText and FormatCaption then turn values, reason and counts into what the user reads.
 */
#include "OvSpiderMod/ui/rulecfg/model/FieldTestModel.h"

#include <string_view>

#include "OrvoPlatform/core/AsciiCase.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvSpiderMod/engine/recognise/OXPageFacts.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/rules/RecordPageRecognition.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldExtrPageModel.h"

namespace SpiderRuleCfg {

using SpiderObjects::COXExtractContext;
using SpiderObjects::CSysAttachmentArray;

namespace {

// The recognition target's text ("文章作者" for "TEXTAUTHOR"); the key itself when unknown.
CString TargetText(const CString& key) {
    for (const RecogTarget& target : CWebSiteFldExtrPageModel::RecogTargets())
        if (key == target.key)
            return target.text;
    return key;
}

}  // namespace

CFieldTestModel::CFieldTestModel()
    : m_memory(std::make_unique<SpiderKParser::COXParserMemory>()),
      m_regValues(std::make_unique<COXObject>()),
      m_regAttachments(std::make_unique<CSysAttachmentArray>()) {}

// Defined here because unique_ptr needs the complete types of what it deletes, and this file
// includes them.
CFieldTestModel::~CFieldTestModel() = default;

// A new list starts at its first link and drops the page of the old one. An empty list sets the
// position to -1 and leaves the current page in place.
void CFieldTestModel::SetTestURLs(const COXURLArray& links) {
    m_links.RemoveAll();
    for (INT_PTR i = 0; i < links.GetSize(); ++i)
        m_links.Add(links.GetAt(i));
    m_current = m_links.GetSize() > 0 ? 0 : -1;
    if (m_current == 0)
        SetPage(FieldTestPage());
}

BOOL CFieldTestModel::NextLink(CString& url, CString& title) {
    if (m_links.GetSize() == 0)
        return FALSE;
    // Wraps round: with three links, positions run 0, 1, 2, 0. From -1 it goes to 0, and a single
    // link is returned again and again.
    m_current = m_current < 0 || m_current + 1 >= m_links.GetSize() ? 0 : m_current + 1;
    url = m_links.GetAt(m_current)->m_strURL;
    title = m_links.GetAt(m_current)->m_strTitle;
    return TRUE;
}

// Returns a copy, so the caller can hand it to a fetch while the list here changes; with no
// current link it is a blank one.
COXURL CFieldTestModel::CurrentLink() const {
    if (m_current < 0 || m_current >= m_links.GetSize())
        return COXURL();
    return *m_links.GetAt(m_current);
}

// Uses no member of the model: all it needs comes in as arguments and the answer is returned, to
// be installed by SetPage.
FieldTestPage CFieldTestModel::FetchTestPage(IOXSpiderSite* site, const COXURL& link, const CString& url,
                                             const CString& title) {
    FieldTestPage page;
    page.fetched = 1;
    page.url = url;
    // A hand-typed address goes without the link's post data, list block and title (a title typed
    // for it stays).
    const bool own = url.CompareNoCase(link.m_strURL) == 0;
    // If the address was changed but the title still equals the link's, that title belongs to the
    // other page and is dropped. A different title was typed by hand and is kept.
    page.title = own || title != link.m_strTitle ? title : CString();
    page.block = own ? link.m_strHtml : CString();
    page.carried = own ? COvSpiderHelper::FeedItemParam(link.m_strRecordInfo) : CString();
    CString headers;
    CString postData = own ? link.m_strPostData : CString();
    // Search parameters are filled in just for sites with the engine flag. For the others the
    // headers stay empty and the post data goes out as the link has it.
    if (site && site->GetEngineFlag()) {
        COvSpiderHelper::ReplaceStringBySearchParam(site, headers);
        COvSpiderHelper::ReplaceStringBySearchParam(site, postData);
    }
    // As the crawler asks for the site's pages: with its header lines.
    CURLItem request;
    request.m_strURL = url;
    request.m_strReqHeaders = headers;
    request.m_strPostData = postData;
    CString charset;
    // A reply without a body counts as a failure, though its headers are kept for FetchFailure.
    page.ok = COvSpiderHelper::FetchSitePage(site, request, page.html, &page.headers, &charset) &&
              !page.html.IsEmpty();
    if (page.ok && site) {
        // Decoding must come before the extract range is applied, so that the range's markers are
        // compared with readable text. Without a site neither step runs, and the page has no
        // record blocks.
        COvSpiderHelper::HtmlToCString(site->GetSiteEncode(), page.html, charset);
        CURLItem item;
        item.m_strURL = url;
        item.m_strTitle = page.title;
        // Shared ownership lets SetPage copy the page while both copies refer to one list of
        // following pages. It stays null when the fetch failed.
        page.nextPages = std::make_shared<COXURLArray>();
        COvSpiderHelper::GetHtmlPageExtractRange(site, page.html, item, page.headers, page.records,
                                                 page.nextPages.get());
    }
    return page;
}

// Everything derived from the previous page goes with it. Clearing m_recognised is what makes the
// next recognition test analyse the new page instead of answering from the old one.
void CFieldTestModel::SetPage(const FieldTestPage& page) {
    m_page = page;
    attachments = 0;
    attachmentURLs.RemoveAll();
    m_reason.Empty();
    m_recognised = false;
    m_recognisedArticle = false;
    m_regValues->ClearAll();
    m_regAttachments->RemoveAllAttachments();
}

CString CFieldTestModel::FetchFailure() const {
    if (!m_page.fetched || m_page.ok)
        return CString();
    CString text = FieldExtractText(L"PAGEFAIL", L"测试页面获取失败");
    // Headers starting "HTTP/1.1 404 Not Found\r\n" give "HTTP/1.1 404 Not Found" as a second line
    // of the message. Without a carriage return the whole header text is used.
    const int end = m_page.headers.Find(L'\r');
    CString status = end >= 0 ? m_page.headers.Left(end) : m_page.headers;
    status.Trim();
    if (!status.IsEmpty())
        text += L"\r\n" + status;
    return text;
}

// The link's list block is put in front just as RecordTexts does it, so markers copied from the
// shown source also exist in the tested text.
CString CFieldTestModel::SourceText(IOXSpiderSite* site) const {
    if (site && site->GetKeepHrefBlockToExtract() && !m_page.block.IsEmpty())
        return m_page.block + L"\r\n" + m_page.html;
    return m_page.html;
}

// Returns the values found and leaves the explanation in m_reason and the attachment results in
// their members. Checks that would make the extraction pointless come first and return early with
// a reason. Method 1 reads the whole page through recognition; the other methods run once for each
// record block. An empty page, or a missing site or rule, gives no values and no reason.
CStringArray CFieldTestModel::TestExtractField(IOXSpiderSite* site, ISpiderSiteField* rule,
                                               IResObject* sheet) {
    CStringArray values;
    attachments = 0;
    attachmentURLs.RemoveAll();
    m_reason.Empty();
    if (m_page.html.IsEmpty() || !site || !rule)
        return values;
    // The answer is dropped on purpose: a fault left by an earlier script must not be reported as
    // this test's when it is asked for again below.
    COvSpiderHelper::TakeFieldScriptFault();
    if (!COvSpiderHelper::GetTableField(sheet, rule->GetFieldName())) {
        m_reason.Format(FieldExtractText(L"NOTINSHEET", L"字段%s不在记录表中").GetString(),
                        rule->GetFieldName().GetString());
        return values;
    }
    // A pattern that does not compile finds nothing anywhere: say so, not that the page lacks it.
    if (rule->GetExtractFieldMethod() == 3 && !rule->GetExtractParam1().IsEmpty()) {
        const CString error = COvSpiderHelper::PatternFaultText(rule->GetExtractParam1());
        if (!error.IsEmpty()) {
            m_reason.Format(FieldExtractText(L"BADREGEX", L"正则表达式有误,无法使用:%s").GetString(),
                            error.GetString());
            return values;
        }
    }
    CURLItem item;
    item.m_strURL = m_page.url;
    item.m_strTitle = m_page.title;
    item.m_strSiteParam = m_page.carried;  // as the crawler queues a feed item's page
    CSysAttachmentArray found;
    CStringArray dates;
    CString plainText;
    int plainMode = 0;
    CString text;
    // The context holds pointers, most of them to locals of this call, so it must not outlive it.
    // The parser memory and the recognition results are members instead, because they serve later
    // tests too.
    COXExtractContext context;
    context.m_pURLItem = &item;
    context.m_pResponseHeaders = &m_page.headers;
    context.m_pAttachments = &found;
    context.m_pParserMemory = m_memory.get();
    context.m_pRegAttachments = m_regAttachments.get();
    context.m_pRegValues = m_regValues.get();
    context.m_pFoundDates = &dates;
    context.m_pPageText = &plainText;
    context.m_pPageTextMode = &plainMode;
    // As a run reads it, from the whole page.
    CString language = SpiderKParser::PageLanguage(m_page.html, m_page.headers);
    context.m_pPageLanguage = &language;
    // Points at the local text, which is filled later: with the whole page for recognition, or
    // with one record block after another.
    context.m_pHtml = &text;
    context.m_pResObject = sheet;
    // As a run joins a field over the record's following pages.
    context.m_pNextPages = m_page.nextPages.get();
    context.m_strBaseURL = SpiderRecognition::PageBaseURL(m_page.html);
    if (rule->GetExtractFieldMethod() == 1) {
        COXObject record;
        context.m_pRecordValues = &record;
        text = m_page.html;
        item.m_strTitle = SpiderRecognition::RecognitionTitle(m_page.title, m_page.html);
        // Recognition covers the whole page rather than one field, so its results are kept.
        // Testing a second recognised field on the same page goes straight to the extraction
        // below.
        if (!m_recognised) {
            m_regAttachments->RemoveAllAttachments();
            m_regValues->ClearAll();
            COvSpiderHelper::InitSpiderParserMemory(site, m_memory.get());
            m_recognisedArticle = COvSpiderHelper::DoAutoRegWebPageHtml(site, &context, 1) != 0;
            m_recognised = true;
        }
        // The rule picks its value from what recognition left in the context, so this must follow
        // the block above.
        CString value = COvSpiderHelper::DoExtractRecordField(site, rule, &context);
        if (!value.IsEmpty())
            values.Add(value);
        else if (!m_recognisedArticle)
            m_reason = FieldExtractText(L"NOARTICLE", L"智能识别没有在该页面找到文章的标题和正文");
        else
            m_reason.Format(FieldExtractText(L"NORECOGVALUE", L"智能识别没有在该页面找到%s").GetString(),
                            TargetText(rule->GetExtractParam1()).GetString());
    } else {
        const CStringArray texts = RecordTexts(site);
        for (INT_PTR r = 0; r < texts.GetSize(); ++r) {
            text = texts[r];
            // A fresh object for each block keeps values of one record from showing up in the
            // next.
            COXObject record;
            context.m_pRecordValues = &record;
            CString value = COvSpiderHelper::DoExtractRecordField(site, rule, &context);
            if (value.IsEmpty())
                continue;
            // A separated pattern field yields several values from one block: "a,,b" adds "a" and
            // "b", as empty pieces are skipped.
            if (rule->GetExtractFieldMethod() == 3 && rule->GetSeprateField()) {
                CStringArray pieces;
                COXStringHelper::Split(value, L",", pieces);
                for (INT_PTR p = 0; p < pieces.GetSize(); ++p)
                    if (!pieces[p].IsEmpty())
                        values.Add(pieces[p]);
            } else {
                values.Add(value);
            }
        }
    }
    // A field script that failed says why, beside the rules' value it left.
    const CString scriptFault = COvSpiderHelper::TakeFieldScriptFault();
    // Replaces any reason set above, since the script's failure is the more exact cause. It is set
    // even when values were found.
    if (!scriptFault.IsEmpty())
        m_reason = scriptFault;
    // From here a reason is chosen from the most exact to the most general: marker trouble, then
    // no value in the blocks, then no block at all.
    if (values.GetSize() == 0 && m_reason.IsEmpty()) {
        bool blocks = false;
        for (INT_PTR r = 0; r < m_page.records.GetSize(); ++r)
            blocks = blocks || !m_page.records[r].IsEmpty();
        // Markers are examined only when there is a block to search; otherwise a missing range
        // would be blamed on the start marker.
        if (blocks)
            m_reason = MarkerReason(site, rule);
        if (m_reason.IsEmpty())
            m_reason = blocks ? FieldExtractText(L"NOVALUE", L"提取规则在该页面的记录块中没有找到值")
                              : FieldExtractText(L"NORANGE", L"该页面没有符合抽取范围的内容");
    }
    for (INT_PTR i = 0; i < found.GetSize(); ++i)
        if (found[i])
            attachmentURLs.Add(found[i]->GetFileURL());
    attachments = static_cast<int>(found.GetSize());
    return values;
}

// Skips empty blocks, so the result can be shorter than m_page.records. site must not be null;
// TestExtractField has checked it before this is reached.
CStringArray CFieldTestModel::RecordTexts(IOXSpiderSite* site) const {
    CStringArray texts;
    for (INT_PTR r = 0; r < m_page.records.GetSize(); ++r) {
        if (m_page.records[r].IsEmpty())
            continue;
        // As a run does, the first record after the link's block when the site keeps it.
        if (texts.GetSize() == 0 && site->GetKeepHrefBlockToExtract() && !m_page.block.IsEmpty())
            texts.Add(m_page.block + L"\r\n" + m_page.records[r]);
        else
            texts.Add(m_page.records[r]);
    }
    return texts;
}

// Answers an empty text when it has nothing exact to say, including when both markers were found;
// the caller then falls back to its general reason.
CString CFieldTestModel::MarkerReason(IOXSpiderSite* site, ISpiderSiteField* rule) const {
    // Markers that name other fields ("@NAME@") or a second pair are not looked at here.
    if (rule->GetExtractFieldMethod() != 2 || !rule->GetBackupExtractParam1().IsEmpty() ||
        !rule->GetBackupExtractParam2().IsEmpty())
        return CString();
    const CString start = rule->GetExtractParam1();
    const CString end = rule->GetExtractParam2();
    if (start.Find(L'@') >= 0 || end.Find(L'@') >= 0)
        return CString();
    if (start.IsEmpty() || end.IsEmpty())
        return FieldExtractText(L"NOMARKER", L"前标识符和后标识符都要填写");
    // Found as the extraction finds them: ASCII letters in any case, the end after the start.
    const CString lowerStart = COXStringHelper::MakeLower(start);
    const CString lowerEnd = COXStringHelper::MakeLower(end);
    bool started = false;
    const CStringArray texts = RecordTexts(site);
    for (INT_PTR r = 0; r < texts.GetSize(); ++r) {
        const std::wstring_view block = texts[r].view();
        const size_t at = FindAsciiLower(block, lowerStart.view());
        if (at == std::wstring_view::npos)
            continue;
        started = true;
        // The search for the end begins behind the start marker: in "<B>Tom</B>" with "<b>" and
        // "</b>", the start is at 0, the search begins at 3 and finds the end at 6. Without the
        // offset, two equal markers would match the same spot.
        if (FindAsciiLower(block, lowerEnd.view(), at + start.GetLength()) != std::wstring_view::npos)
            return CString();
    }
    // started stays set once any block held the start marker, so the end marker is named as
    // missing even if other blocks lack both.
    return started ? FieldExtractText(L"NOENDMARKER", L"找到了前标识符,但其后没有找到后标识符")
                   : FieldExtractText(L"NOSTARTMARKER", L"该页面的记录块中没有前标识符");
}

// A single value is returned bare. Several are numbered from 0, one to a line: "a" and "b" give "0
// a\r\n1 b\r\n".
CString CFieldTestModel::FormatResults(const CStringArray& values) {
    if (values.GetSize() == 0)
        return CString();
    if (values.GetSize() == 1)
        return values[0];
    CString text;
    for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        CString line;
        line.Format(L"%d %s\r\n", static_cast<int>(i), values[i].GetString());
        text += line;
    }
    return text;
}

CString CFieldTestModel::ResultText(const CStringArray& values, const CString& reason) {
    if (values.GetSize() == 0)
        return reason;
    CString text = FormatResults(values);
    if (!reason.IsEmpty()) {
        // A numbered list already ends in a line break but a single value does not; the test puts
        // the reason on its own line without a blank line between.
        if (!text.IsEmpty() && text.Right(2) != L"\r\n")
            text += L"\r\n";
        text += reason;
    }
    return text;
}

// The counts are passed by position, so a translated text must keep the same placeholders:
// attachments then values in RESULT01, values alone in RESULT02.
CString CFieldTestModel::FormatCaption(BOOL extractAtt, int attachmentCount, int valueCount) {
    CString text;
    if (extractAtt)
        text.Format(FieldExtractText(L"RESULT01", L"测试结果=>附件:%d,字段值:%d个").GetString(),
                    attachmentCount, valueCount);
    else
        text.Format(FieldExtractText(L"RESULT02", L"测试结果=>字段值:%d个").GetString(), valueCount);
    return text;
}

}  // namespace SpiderRuleCfg
