// Records taken from list pages without fetching each record page: the items of a feed (RSS, RDF or Atom) and
// the links of a link-only site's list page; then the site's update check.
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXFeedReader.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoCmnDll/markup/OXURLParser.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"

using SpiderObjects::COXExtractContext;
using SpiderObjects::CSysAttachmentArray;

namespace {

// The recognised values of a list record; a feed item's body is its full content.
void FillRecognised(COXObject& values, const CString& title, const CString& author, const CString& source,
                    const CString& date, const CString& abstract, const CString& content = CString()) {
    values.SetAt(L"TEXTTITLE", title);
    values.SetAt(L"TEXTAUTHOR", author);
    values.SetAt(L"TEXTSOURCE", source);
    values.SetAt(L"TEXTPUBDATE", date);
    values.SetAt(L"TEXTCONTENT", content);
    // No caller passes keywords, yet the key is set, so the object holds the same seven keys for
    // every record.
    values.SetAt(L"TEXTKEYWORDS", L"");
    values.SetAt(L"TEXTABSTRACT", abstract);
}

// A feed item's enclosures as attachments of its record, those of the kinds the site gathers.
void AddEnclosures(IOXSpiderSite* site, const std::vector<CString>& enclosures,
                   CSysAttachmentArray& attachments) {
    for (const CString& address : enclosures) {
        // An address listed twice, or one the record already holds, is added once.
        if (attachments.HasAttachment(address) || !COvSpiderHelper::IsRecordAttNeedGather(site, address))
            continue;
        if (ISpiderAttachment* attachment = attachments.AddAttachment(address)) {
            attachment->SetSavePath(address);
            attachment->SetInnerField(0);
            // Type 1 marks a picture, judged by the extension in the address; anything else is 0.
            attachment->SetAttType(
                COvSpiderHelper::IsPictureFile(COvSpiderHelper::GetFileExtFromURL(address)) ? 1 : 0);
        }
    }
}

}  // namespace

// The fields of one list record extracted and the record saved; the key's flag written after it.
static void SaveListRecord(COvWebSiteSpider& spider, IOXSpiderSite* site, CURLItem& record,
                           const CString& key, CString headers, CString& source, COXObject& recognised,
                           const std::vector<CString>& enclosures = {}) {
    // Holds the counts from which this record's flag is made at the end, so it must outlive the
    // try block.
    COvWebSiteSpider::PageScope scope;
    try {
        COXObject values;
        CSysAttachmentArray attachments;
        CSysAttachmentArray regAttachments;
        COXURLArray nextPages;
        COXExtractContext context;
        // The context only points at locals and parameters of this call. Nothing may keep it, or a
        // pointer taken from it, after the return.
        context.m_pURLItem = &record;
        context.m_pResponseHeaders = &headers;
        context.m_pRecordValues = &values;
        context.m_pAttachments = &attachments;
        context.m_pRegAttachments = &regAttachments;
        context.m_pNextPages = &nextPages;
        context.m_pRegValues = &recognised;
        // For a feed this is the item's values as XML; for a link it is its own block or the cut
        // part of the list page.
        context.m_pHtml = &source;
        if (IComClientObject* client = GetClientObject())
            context.m_pResObject = client->GetResObject(site->GetSYSRESID(), site->GetResAtPos(), nullptr);
        bool found = false;
        CArray<ISpiderSiteField*>& fields = site->GetSiteFields();
        for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
            if (!fields[f])
                continue;
            // Fields are taken in the site's order, and each value goes into the object the
            // context points at, so the order of the fields can matter to the extraction.
            CString value = COvSpiderHelper::DoExtractRecordField(site, fields[f], &context);
            if (!value.IsEmpty()) {
                values.SetAt(fields[f]->GetFieldName(), value);
                // One field with a value is enough to save the record. If all stay empty it counts
                // as failed and nothing is stored.
                found = true;
            }
        }
        if (found) {
            // Added after the fields are extracted, so HasAttachment sees what they gathered and
            // an enclosure found there is not added again.
            AddEnclosures(site, enclosures, attachments);
            spider.DoAddNewSheetRecord(site, site->GetSYSRESID(), &context, 1);
        } else
            ++scope.Tally().failed;
    } catch (...) {
        // An exception counts as a failure here and goes no further, so the callers' loops go on
        // with the next record.
        ++scope.Tally().failed;
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoAddNewSheetRecord");
    }
    // Placed after the catch so that a failed record gets its flag too. A single one writes none.
    if (!scope.Tally().single)
        spider.GetSpiderURLLog().SetURLItemSpiderFlag(key, record.m_strURL, record.m_strTitle,
                                                      record.m_nLevel, scope.Tally().Flag());
}

// Stores the page's records first and then looks at what is left to fetch: pending pages start the
// crawl threads, otherwise the site's update text is shown. The result is 1 on every path and
// tells nothing of success.
int COvWebSiteSpider::DoParseListPageRecords(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                             CString responseHeaders) {
    if (!site)
        return 1;
    PostSheetChange(site);
    int given = 0;
    {
        PageScope scope;
        // Type 1 is read as a feed; any other type as a page of links.
        if (site->GetSiteType() == 1)
            DoParseRssXmlPage(site, item, pageText, responseHeaders);
        else
            DoParseRssHtmlPage(site, item, pageText, responseHeaders);
        // Copied out because the scope and its tally end with this block, while the text below
        // still needs the number.
        given = scope.Tally().stored;
        if (scope.Tally().single)
            return 1;
    }
    const int total = PendingPageCount();
    // With 12 pages pending the row tells 12 and the threads start. With none pending and 5
    // records stored, the text is made from 5 and no thread is started here.
    if (total > 0) {
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, 0, 2, SiteUpdateText(total));
        StartSpiderThreads();
    } else {
        // The number of records the page gave stands for the pages.
        const CString text = SiteUpdateText(given);
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, 0, 2, text);
        ShowSpiderStatusText(text);
    }
    return 1;
}

// Returns 1 once the feed's items were read, even if every one was skipped, and 0 for empty text,
// text that is no feed or an exception. DoParseListPageRecords ignores the result and reads the
// tally.
int COvWebSiteSpider::DoParseRssXmlPage(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                        CString responseHeaders) {
    if (!site || pageText.IsEmpty())
        return 0;
    try {
        COXHtmlParser parser;
        parser.Parse(pageText, item.m_strURL, responseHeaders);
        if (!parser.IsParseXml()) {
            // A feed sent as text/html is still a feed: read it by its first element.
            parser.Parse(pageText, item.m_strURL, CString());
        }
        std::vector<COXFeedItem> items;
        // The second parse may still yield no feed; then no record is made.
        if (!COXFeedReader::ReadItems(parser.Root(), item.m_strURL, items))
            return 0;
        HWND taskList = GetSpiderTaskList();
        const int count = static_cast<int>(items.size());
        // Tells the total before the first item. Without a task list window no progress is posted,
        // but the records are still saved.
        if (taskList)
            PostSpiderMessage(taskList, WM_SPIDER_PROGRESS, 0, static_cast<LPARAM>(count));
        for (int i = 0; i < count; ++i) {
            // Posted before the item is judged, so skipped items move the progress too. The last
            // position for 20 items is 19.
            if (taskList)
                PostSpiderMessage(taskList, WM_SPIDER_PROGRESS, static_cast<WPARAM>(i),
                                  static_cast<LPARAM>(count));
            const COXFeedItem& entry = items[static_cast<size_t>(i)];
            CString link = entry.strLink;
            const CString& title = entry.strTitle;
            // Only an item for which GetURLSpiderAction answers 2 becomes a record. The cheap
            // tests on link and title stand first and spare the site's rules a useless call.
            if (link.IsEmpty() || link == L"#" || title.IsEmpty() || !COXHtmlParser::IsValidURLTitle(title) ||
                COvSpiderHelper::GetURLSpiderAction(site, link, title, 1, CString()) != 2)
                continue;
            // The link is a copy of the entry's, and the record's address and key are taken from
            // it only after this check.
            if (!parser.GetValidURL(link))
                continue;
            // Converted once, so the XML for the site's fields and the recognised values carry the
            // same date.
            const CString date = COXFeedReader::LocalDate(entry.strDate);
            COXObject extra;
            extra.SetAt(L"author", entry.strAuthor);
            extra.SetAt(L"pubDate", date);
            extra.SetAt(L"source", entry.strSource);
            extra.SetAt(L"descript", entry.strDescription);
            extra.SetAt(L"content", entry.strContent);

            CURLItem record;
            record.m_strURL = link;
            record.m_strTitle = title;
            record.m_nLevel = item.m_nLevel + 1;
            record.m_nItemType = 0;
            record.m_nMode = 2;
            record.m_nFlag = 2;
            record.m_nTaskID = item.m_nTaskID;
            // The item's values as XML take the place of the record page: the site's fields are
            // extracted from this text.
            record.m_strSiteParam = extra.ToXML();
            const CString key = DataEncrypt::COXDataEncrypt::MakeStringHash(link);
            record.m_strURLHash = key;
            // Checked before extraction, so an item known from an earlier run costs no further
            // work.
            if (m_URLLog.HasSpiderURLItem(key))
                continue;
            COXObject recognised;
            FillRecognised(recognised, title, entry.strAuthor, entry.strSource, date, entry.strDescription,
                           entry.strContent);
            // A copy, because SaveListRecord takes its source by non-const reference and the
            // record's own parameter should stay as built.
            CString text = record.m_strSiteParam;
            SaveListRecord(*this, site, record, key, responseHeaders, text, recognised, entry.enclosures);
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoParseRssXmlPage");
        return 0;
    }
}

// Returns 0 on every path, so the result says nothing. What was stored is found in the caller's
// tally and in the URL log.
int COvWebSiteSpider::DoParseRssHtmlPage(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                         CString responseHeaders) {
    if (!site)
        return 0;
    try {
        CString listText;
        if (site->GetExtractURLByRange()) {
            listText = COXExtractValue::ExtractValueByPreSubFix(pageText, site->GetExtractURLRangePreFix(),
                                                                site->GetExtractURLRangeSubFix(), 1, 1);
            // If the range is not found, the whole page is searched for links and listText stays
            // empty.
            if (!listText.IsEmpty())
                pageText = listText;
        }
        COXURLArray links;
        // A site with its own address rules gets its links from them alone; the general parser is
        // then not run.
        if (site->GetExtractSpecialURL())
            COvSpiderHelper::ExtractSpecialUrlAddr(site, item.m_strURL, pageText, links);
        {
            COXURLParser parser;
            // The text is moved into the parser, so pageText must not be used afterwards; listText
            // is a string of its own and stays usable. The links are gathered before the parser
            // ends with this block.
            parser.ParseTaken(std::move(pageText), item.m_strURL, responseHeaders);  // the tree views it
            parser.GetHtmlUrlLink(links);
        }
        for (INT_PTR i = 0; i < links.GetSize(); ++i) {
            const COXURL* link = links.GetAt(i);
            // The same tests as for feed items, except that the link's own m_nExtra is passed to
            // the rules where a feed passes 1.
            if (!link || link->m_strURL.IsEmpty() || link->m_strURL == L"#" || link->m_strTitle.IsEmpty() ||
                !COXHtmlParser::IsValidURLTitle(link->m_strTitle) ||
                COvSpiderHelper::GetURLSpiderAction(site, link->m_strURL, link->m_strTitle, link->m_nExtra,
                                                    CString()) != 2)
                continue;
            CURLItem record;
            record.m_strURL = link->m_strURL;
            record.m_strTitle = link->m_strTitle;
            record.m_strPostData = link->m_strPostData;
            record.m_strReqHeaders = link->m_strExtra;
            record.m_strExtra = link->m_strRecordInfo;
            record.m_nLevel = item.m_nLevel + 1;
            record.m_nItemType = 0;
            record.m_nMode = 2;
            record.m_nFlag = 2;
            record.m_nTaskID = item.m_nTaskID;
            // The post data is part of the key: one address posted with "id=1" and with "id=2"
            // makes two records. A key from the address alone would drop the second.
            const CString key =
                DataEncrypt::COXDataEncrypt::MakeStringHash(link->m_strURL + link->m_strPostData);
            record.m_strURLHash = key;
            if (m_URLLog.HasSpiderURLItem(key))
                continue;
            COXObject recognised;
            // A link gives nothing but its title; the other recognised values stay empty.
            FillRecognised(recognised, link->m_strTitle, CString(), CString(), CString(), CString());
            // The link's own block is preferred when the site keeps such blocks and this link has
            // one. Otherwise all records share the cut range, which is empty if none was cut.
            CString source = site->GetKeepHrefBlockToExtract() && !link->m_strRecordInfo.IsEmpty()
                                 ? link->m_strRecordInfo
                                 : listText;
            SaveListRecord(*this, site, record, key, responseHeaders, source, recognised);
        }
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoParseRssHtmlPage");
    }
    return 0;
}
