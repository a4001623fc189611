// The field page's test area: the test links, the fetched test page and its record blocks, and
// the test of one field rule through the engine's own extraction calls. The fetch runs on a page
// job (FetchTestPage is thread-free: COvSpiderHelper::FetchSitePage, no member touched); everything else on
// the GUI thread.
#pragma once

#include <memory>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;
class IOXSpiderSite;
class IResObject;
class ISpiderSiteField;
class ISysTableField;
namespace SpiderKParser {
class COXParserMemory;
}
namespace SpiderObjects {
class CSysAttachmentArray;
}

namespace SpiderRuleCfg {

// A fetched test page: address and title as fetched, the link's block text, page text, headers
// and the record blocks of the site's range marks.
struct FieldTestPage {
    int fetched = 0;  // a fetch was made (ok tells whether it gave a page)
    int ok = 0;
    CString url;
    CString title;
    CString block;
    CString carried;  // the feed item's own values its link carried (the crawler's site parameter)
    CString html;
    CString headers;
    CStringArray records;
    // The record's following pages with their texts, while the site follows an article's own pages.
    std::shared_ptr<COXURLArray> nextPages;
};

class CFieldTestModel {
public:
    CFieldTestModel();
    ~CFieldTestModel();

    // The sample links; the first becomes current and the page held is dropped. Without links
    // only the list is emptied.
    void SetTestURLs(const COXURLArray& links);
    // The link after the current one (the first after the last); FALSE without links.
    BOOL NextLink(CString& url, CString& title);
    int GetCurrentIndex() const { return m_current; }

    // Fetches url with a client of its own; the current link's post data goes only with the
    // link's own address (after the site's search parameters when "EngineFlag" is set). Any
    // thread: link is a copy.
    static FieldTestPage FetchTestPage(IOXSpiderSite* site, const COXURL& link, const CString& url,
                                       const CString& title);
    // The current link (empty when none), for FetchTestPage.
    COXURL CurrentLink() const;
    // Takes a fetched page and drops the last test's results (the page is recognised again on
    // the next smart test).
    void SetPage(const FieldTestPage& page);
    const FieldTestPage& GetPage() const { return m_page; }
    // Whether a test of the page at this address needs a fetch first: no page is held, or the
    // page held is of another address (the user typed a new one).
    bool NeedsFetch(const CString& address) const { return m_page.html.IsEmpty() || m_page.url != address; }
    // The link's block text before the page text when the site keeps it; the page text.
    CString SourceText(IOXSpiderSite* site) const;

    // The rule's values on the page: smart recognition gives at most one value (the page is
    // recognised once, as a gathering run recognises it: from the link's title, or the page's
    // when that is empty, a number or noise); other methods one per record block, a split rule's
    // pieces each. attachments receives the attachments found; without a value GetReason says why.
    CStringArray TestExtractField(IOXSpiderSite* site, ISpiderSiteField* rule, IResObject* sheet);
    int attachments = 0;
    CStringArray attachmentURLs;
    // Why the last test found no value; empty after a test that found one.
    const CString& GetReason() const { return m_reason; }
    // What the result area says after a fetch that gave no page ("测试页面获取失败", with the
    // response's status line when one came back); empty when no fetch failed.
    CString FetchFailure() const;

    // "%d %s\r\n" lines, or the value alone, or empty.
    static CString FormatResults(const CStringArray& values);
    // What the result area shows: the values, then the reason (a field script's fault beside the
    // value it left); the reason alone without a value.
    static CString ResultText(const CStringArray& values, const CString& reason);
    // "测试结果=>附件:%d,字段值:%d个" with attachments, else "测试结果=>字段值:%d个".
    static CString FormatCaption(BOOL extractAtt, int attachments, int values);

private:
    // The texts a rule is tested on, one per record block that is not empty: the first after the
    // link's block when the site keeps it.
    CStringArray RecordTexts(IOXSpiderSite* site) const;
    // Which marker of a start and end marker rule those texts lack (neither given, no start, no
    // end after the start); empty when that is not why it found nothing.
    CString MarkerReason(IOXSpiderSite* site, ISpiderSiteField* rule) const;

    COXURLArray m_links;
    int m_current = -1;
    FieldTestPage m_page;
    bool m_recognised = false;
    std::unique_ptr<SpiderKParser::COXParserMemory> m_memory;
    bool m_recognisedArticle = false;  // the recognition wrote the page's values
    // What the recognition of the page found, kept for the tests of the other fields.
    std::unique_ptr<COXObject> m_regValues;
    std::unique_ptr<SpiderObjects::CSysAttachmentArray> m_regAttachments;
    CString m_reason;
};

}  // namespace SpiderRuleCfg
