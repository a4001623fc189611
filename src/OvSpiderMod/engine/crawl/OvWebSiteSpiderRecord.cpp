// Record pages: the dispatch of a page whose records are wanted, its extraction ranges and the
// records of each range (separable fields, the "ParseHtmlRecord" hook), the one road of every
// record into the sheet, and the page scope that decides a page's stored flag.
#include <algorithm>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/engine/recognise/OXPageFacts.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/rules/RecordPageRecognition.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "OvSpiderSvr/ISpiderServer.h"

using SpiderObjects::COXExtractContext;
using SpiderObjects::CSysAttachmentArray;

namespace {

// An article a page took for its store, given back unless the store kept it (added cleared).
struct ArticleTaken {
    // Lock, map and key are held by reference, so the object must be destroyed before any of them;
    // the caller declares it after the key for that reason.
    BasicLock<std::mutex>& lock;
    std::unordered_map<std::wstring, std::pair<std::wstring, CString>>& articles;
    const std::wstring& article;
    // True only while this page's own insertion waits for its store. A second record of the same
    // page finds the entry there, keeps this false and so cannot remove what the first one stored.
    bool added = false;
    // Works on each way out, early returns and exceptions included, so a failed store never blocks
    // another page that states the same article.
    ~ArticleTaken() {
        if (!added)
            return;
        ScopedLock hold(lock);
        articles.erase(article);
    }
};

// The hash of the address the page states as its own (its canonical link), else the page's own.
std::wstring ArticleHash(const CURLItem& item, const CString& ownHash, const CString& page) {
    // The page's address goes along with its text, and an empty answer means the page states no
    // address of its own.
    const CString canonical = COvSpiderHelper::PageCanonicalURL(page, item.m_strURL);
    if (canonical.IsEmpty())
        return ownHash.str();
    // Both items carry an address and nothing else, so the two hashes differ only if the addresses
    // do. Comparing with ownHash would not do, as that one can be made from more than the address.
    CURLItem stated;
    stated.m_strURL = canonical;
    CURLItem plain;
    plain.m_strURL = item.m_strURL;
    const CString hash = COvSpiderHelper::MakeURLHash(stated);
    // A page that names itself keeps ownHash, so it stays under the hash the run knows it by; only
    // a different stated address moves it to another article.
    return hash == COvSpiderHelper::MakeURLHash(plain) ? ownHash.str() : hash.str();
}

// Gives the downloader back the save paths named for a record's attachments when the record's
// road ends.
class NamedPathsRelease {
public:
    // The paths are copied here and not read again at the end, so the object has to be made after
    // the save paths are set. A null array gives an empty list.
    explicit NamedPathsRelease(SpiderObjects::CSysAttachmentArray* attachments) {
        for (INT_PTR i = 0; attachments && i < attachments->GetSize(); ++i)
            if (ISpiderAttachment* attachment = (*attachments)[i])
                m_paths.push_back(attachment->GetSavePath());
    }
    // The downloader is looked up only if some path was collected; a record without attachments
    // costs nothing here.
    ~NamedPathsRelease() {
        if (COvWebDownloader* downloader = m_paths.empty() ? nullptr : GetWebDownloader())
            downloader->ReleaseNamedPaths(m_paths);
    }
    // A copy would give the same paths back twice.
    NamedPathsRelease(const NamedPathsRelease&) = delete;
    NamedPathsRelease& operator=(const NamedPathsRelease&) = delete;

private:
    std::vector<CString> m_paths;
};

// The tally of the innermost page scope on this thread, null outside any scope. Each thread has
// its own, so the counts need no lock.
thread_local COvWebSiteSpider::PageTally* t_pageTally = nullptr;

// A progress text of the record route: "采集线程:%d ...:%s..." with the thread and the title.
CString ThreadText(const wchar_t* id, const wchar_t* defaultText, const CURLItem& item) {
    // The thread number comes before the title, so a translated text has to keep its %d and %s in
    // that order.
    return CString(FormatText(COvWebSiteSpider::SpiderLangText(id, defaultText).GetString(), item.m_nTaskID,
                              item.m_strTitle));
}

// Counts a page or record that is finished without a new record, such as one filtered out or
// already stored. Outside a page scope it does nothing.
void CountRefused() {
    if (COvWebSiteSpider::PageTally* tally = COvWebSiteSpider::CurrentPageTally())
        ++tally->refused;
}

// Counts an outcome that went wrong, as opposed to one turned down by a rule; the scope's Flag is
// made from the tally when the page ends.
void CountFailed() {
    if (COvWebSiteSpider::PageTally* tally = COvWebSiteSpider::CurrentPageTally())
        ++tally->failed;
}

// Without a page scope the answer is false, so such a page is treated as part of a normal run.
bool SinglePage() {
    COvWebSiteSpider::PageTally* tally = COvWebSiteSpider::CurrentPageTally();
    return tally && tally->single;
}

// Gives null when there is no client object, so the field extraction must cope with a missing
// sheet resource.
IResObject* SheetResource(IOXSpiderSite* site) {
    IComClientObject* client = GetClientObject();
    return client ? client->GetResObject(site->GetSYSRESID(), site->GetResAtPos(), nullptr) : nullptr;
}

}  // namespace

// ---- Page scopes.

COvWebSiteSpider::PageScope::PageScope() : m_pOuter(t_pageTally) {
    // An inner scope takes over how the page is run, single or not and with which parser memory,
    // but none of the outer counts, so its own Flag speaks for its page alone.
    if (m_pOuter) {
        m_tally.single = m_pOuter->single;
        m_tally.memory = m_pOuter->memory;
    }
    t_pageTally = &m_tally;
}

// Scopes must end in the reverse order of their making and on the same thread, as local objects
// do. The outer tally is current again first and then gets the inner counts: 2 records stored
// inside add 2 to the outer page.
COvWebSiteSpider::PageScope::~PageScope() {
    t_pageTally = m_pOuter;
    if (m_pOuter) {
        m_pOuter->stored += m_tally.stored;
        m_pOuter->refused += m_tally.refused;
        m_pOuter->failed += m_tally.failed;
    }
}

COvWebSiteSpider::PageTally* COvWebSiteSpider::CurrentPageTally() {
    return t_pageTally;
}

// Runs one page in a scope of its own and then writes the flag that tells the queue how it ended.
// The parsers' return values are not needed, because everything they decide is counted in the
// tally.
void COvWebSiteSpider::HandleRecordPage(IOXSpiderSite* site, CURLItem& item, const CString& html,
                                        const CString& headers, bool listPage) {
    // The hash the queue knows: a redirected page gets another one while it is parsed.
    const CString hash = item.m_strURLHash;
    PageScope scope;
    try {
        if (listPage)
            DoParseListPageRecords(site, item, html, headers);
        else
            DoParseWebPageHtml(site, item, html, headers);
    } catch (...) {
        // The parser catches its own errors; this takes what escapes it, so that the page is still
        // flagged below, as one with a failure.
        ++scope.Tally().failed;
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoParseWebPageHtml,url:%s", item.m_strURL);
    }
    // A page run singly leaves the queue's flags alone. A stopped one gets no flag either, so that
    // the next run fetches it again.
    if (!scope.Tally().single && !scope.Tally().stopped)
        m_URLLog.SetURLItemSpiderFlag(hash, item.m_strURL, item.m_strTitle, item.m_nLevel,
                                      scope.Tally().Flag());
}

// Copies the headers line by line without those that carry cookies or credentials. From
// "Set-Cookie: a=1", a folded line " b" and "Server: x" only the Server line remains, with its
// line end.
CString COvWebSiteSpider::StoredResponseHeaders(const CString& headers) {
    // Names here must be in lower case, since the header's name is lowered before it is compared.
    static const wchar_t* const kSecret[] = {L"set-cookie", L"set-cookie2", L"authorization",
                                             L"proxy-authorization"};
    CString out;
    int start = 0;
    const int length = headers.GetLength();
    bool dropping = false;
    while (start < length) {
        int end = headers.Find(L'\n', start);
        // The line break stays part of the line, so kept lines need no new one. A last line
        // without a break runs to the end of the text, and start moves on in each round.
        end = end < 0 ? length : end + 1;
        CString line = headers.Mid(start, end - start);
        start = end;
        // A folded line belongs to the header before it.
        if (!line.IsEmpty() && (line[0] == L' ' || line[0] == L'\t')) {
            if (!dropping)
                out += line;
            continue;
        }
        // Reset only at a line that begins a header, so that all folded lines after a dropped
        // header go with it.
        dropping = false;
        int colon = line.Find(L':');
        // A line without a colon, such as the status line, has no name to test and is kept.
        if (colon > 0) {
            CString name = line.Left(colon);
            name.Trim();
            name.MakeLower();
            for (const wchar_t* secret : kSecret)
                if (name == secret)
                    dropping = true;
        }
        if (!dropping)
            out += line;
    }
    return out;
}

// ---- The dispatch of a record page.

int COvWebSiteSpider::DoParseWebPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                         CString responseHeaders) {
    if (!site)
        return 0;
    try {
        if (item.m_bRedirected) {
            // A page that ends at its own address written another way (a trailing slash, the
            // letters' case, http or https) keeps the hash the run has just recorded as done for it:
            // only another page's hash makes it one already handled.
            const CString asked = item.m_strURLHash;
            // After a redirect the item holds the address it arrived at, so its hash is made again
            // and used for the record. HandleRecordPage has kept the first one for the queue.
            item.m_strURLHash = COvSpiderHelper::MakeURLHash(item);
            if (item.m_strURLHash != asked && m_URLLog.HasSpiderURLItem(item.m_strURLHash)) {
                AddSpiderURLLogRow(
                    item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                    SpiderLangText(L"ID_SPIDERCLIENT_SPIDEREDNEWURL", L"重定向后的页面已处理"));
                CountRefused();
                return 0;
            }
        }
        // A false answer ends the page before any parse, and its links are not queued either. It
        // returns 1 because the page was dealt with, not lost.
        if (PFNSPIDERPAGEPARSE hook = m_pfnPageParse.load()) {
            if (!hook(item.m_strURL, item.m_strTitle, pageText, responseHeaders, HookApp())) {
                AddSpiderURLLogRow(
                    item.m_strURL, item.m_strTitle, item.m_nLevel, 2,
                    SpiderLangText(L"ID_SPIDEHTTPCLIENT_NONEEDSPIDER", L"不符合信息内容抽取条件"));
                CountRefused();
                return 1;
            }
        }
        ShowSpiderStatusText(
            ThreadText(L"ID_SPIDEHTTPCLIENT_PARSEHTMLPAGE", L"采集线程:%d 正在解析页面:%s...", item));
        // With method 2 the script takes the page over, so neither the content rules nor the link
        // parse below run.
        if (site->GetSpiderMethod() == 2) {
            const int result = DoParseWebPageByScript(site, item, pageText);
            // Records the script stores are not counted in this tally, so a page it handled is
            // counted as refused: finished, with nothing stored by this route.
            if (result)
                CountRefused();
            else
                CountFailed();
            return result;
        }
        // On a site that gathers from its lists alone and goes one level deep, a page of mode 2 is
        // itself a list, so it goes to the list parser before the content rules are asked.
        if (site->GetGatherURLOnly() && site->GetMaxSpiderDepth() == 1 && item.m_nMode == 2)
            return DoParseListPageRecords(site, item, pageText, responseHeaders);

        // The mode decided when the link was queued stands unless one of the site's content checks
        // replaces it below.
        int action = item.m_nMode;
        if (site->GetSaveAsHtmlPage()) {
            // Address and title are passed empty, so the decision rests on the content: here the
            // page's full markup, in the next branch only the text the parser takes from its body.
            action = COvSpiderHelper::GetURLSpiderAction(site, CString(), CString(), 0, pageText);
        } else if (site->GetNeedCheckHtmlPage()) {
            COXHtmlParser parser;
            parser.Parse(pageText, item.m_strURL, responseHeaders);
            action =
                COvSpiderHelper::GetURLSpiderAction(site, CString(), CString(), 0, parser.TakeTextBody());
        }
        // Stays 1 when the page is not extracted, since a page that fails the conditions is not an
        // error.
        int result = 1;
        if (action == 2) {
            // Site type 2 has its own reader for forum pages; other types use the range extraction
            // below.
            result = site->GetSiteType() == 2 ? DoStructBBSPageHtml(site, item, pageText, responseHeaders)
                                              : DoStructWebPageHtml(site, item, pageText, responseHeaders);
        } else {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                               SpiderLangText(L"ID_SPIDEHTTPCLIENT_NOTEXTRACTPAGE", L"该网页不满足提取条件"));
            CountRefused();
        }
        // The links come after the records on purpose: QueuePageLinks looks at the tally's stored
        // count to tell an article from a list, and before the store an article's next page would
        // pass for a list's. A start page and a page run singly queue nothing here.
        if (item.m_nItemType != 1 && !SinglePage())
            DoParseHtmlURLLink(site, item, pageText, responseHeaders);
        return result;
    } catch (...) {
        // Counted here because the exception ends here; the catch in HandleRecordPage never sees
        // it.
        CountFailed();
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoParseWebPageHtml,url:%s", item.m_strURL);
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                           SpiderLangText(L"ID_SPIDEHTTPCLIENT_PARSEPAGEERROR", L"解析页面出错"));
        return 0;
    }
}

// ---- Ranges of a record page.

int COvWebSiteSpider::DoStructWebPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                          CString responseHeaders) {
    if (!site)
        return 0;
    try {
        CStringArray ranges;
        COXURLArray nextPages;
        // One call yields both the pieces to read records from and the page's following pages,
        // which the fields reach through the context.
        COvSpiderHelper::GetHtmlPageExtractRange(site, pageText, item, responseHeaders, ranges, &nextPages);
        if (ranges.GetSize() == 0) {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                               SpiderLangText(L"ID_SPIDEHTTPCLIENT_NOEXTRACRANGE", L"没符合抽取的范围内容"));
            CountFailed();
            return 0;
        }
        PageTally* tally = CurrentPageTally();
        // The context holds pointers to the locals of this call, so nothing may keep it after the
        // return. What is written to those locals for one range is still there for the next.
        COXExtractContext context;
        context.m_pURLItem = &item;
        context.m_strBaseURL = SpiderRecognition::PageBaseURL(pageText);
        context.m_pResponseHeaders = &responseHeaders;
        context.m_pNextPages = &nextPages;
        COXObject regValues;
        context.m_pRegValues = &regValues;
        CSysAttachmentArray regAttachments;
        context.m_pRegAttachments = &regAttachments;
        CStringArray foundDates;
        context.m_pFoundDates = &foundDates;
        CString plainText;
        int plainMode = 0;
        context.m_pPageText = &plainText;
        context.m_pPageTextMode = &plainMode;
        // Read from the whole page: a range or a record piece seldom holds its <html>.
        CString language = SpiderKParser::PageLanguage(pageText, responseHeaders);
        context.m_pPageLanguage = &language;
        // A page scope may bring its own parser memory; otherwise the spider's shared one is used.
        context.m_pParserMemory = tally && tally->memory ? tally->memory : &m_parserMemory;
        // The context points at this text for good, so assigning to it changes what the extraction
        // reads: the whole page for the recognition, then each range in turn.
        CString source;
        context.m_pHtml = &source;

        if (site->GetHasAutoRegField()) {
            g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_AUTOREGTEXT",
                                                  L"采集线程:%d 正在自动识别:%s...", item));
            item.m_strTitle = SpiderRecognition::RecognitionTitle(item.m_strTitle, pageText);
            source = pageText;
            // The page takes its place in the learning count before it is recognised, so that
            // exactly the first eleven pages of a site learn however many threads recognise.
            int place = 0;
            // A page run singly takes no place and leaves the count alone; its place stays 0, so
            // it counts as a learning one.
            if (!(tally && tally->single)) {
                ScopedLock<CCriticalSection> hold(m_csRecognition);
                // Reading and raising the count is one step under the lock, while the slow
                // recognition runs outside it. Places 0 to 10 learn, and the twelfth page gets 11
                // and does not.
                place = m_nLearnCount++;
            }
            const int learning = site->GetEngineFlag() == 0 && place <= 10 ? 1 : 0;
            const int recognised = COvSpiderHelper::DoAutoRegWebPageHtml(site, &context, learning);
            g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_AUTOREGDONE",
                                                  L"采集线程:%d 已完成自动识别:%s...", item));
            // A list, tag or error page: no article, and a record of it would hold only defaults.
            // The page's text stands in for the body when the user asked for it.
            const bool standIn = COvSpiderHelper::m_bRegFailUseHtml.load() != 0;
            // Both parts must hold. A site that also has fields with other rules goes on to the
            // extraction even without an article, because those fields may still find values.
            if ((!recognised || (!standIn && !SpiderRecognition::HoldsArticle(regValues))) &&
                SpiderRecognition::OnlyRecognisedFields(site)) {
                const CString text =
                    SpiderLangText(L"ID_SPIDEHTTPCLIENT_NOARTICLE", L"页面中没有识别到文章,不保存");
                g_AppLogger.LogInfo(L"采集线程:%d %s:%s", item.m_nTaskID, text, item.m_strURL);
                AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2, text);
                // Turned down, not failed: the page holds no article, so the call ends with 1.
                CountRefused();
                return 1;
            }
        }
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_EXTRACTRECORD",
                                              L"采集线程:%d 正在提取页面记录:%s...", item));
        // The pieces of a page split by the record marker: one without any field value (the page's
        // end after the last record, say) is no record; the page fails when none gives one.
        const bool split = !site->GetRecordSeprater().IsEmpty();
        // Set by a piece that failed as well as by one that was stored, so the message that no
        // field had a value appears only when each piece read came back without any.
        bool anyPiece = false;
        EmptyFields pageEmpty, firstEmpty;
        for (INT_PTR r = 0; r < ranges.GetSize(); ++r) {
            if (ranges[r].IsEmpty())
                continue;
            // Each range has its own attachments. The context's pointer is cleared after the call,
            // since the array ends with this round.
            CSysAttachmentArray attachments;
            context.m_pAttachments = &attachments;
            source = ranges[r];
            EmptyFields empty;
            // The overload answers 1 when the range was worked through, 0 when it failed and -1
            // for a piece without any value, which can only come when split is true.
            const int done = DoStructWebPageHtml(site, &context, pageText, split, empty);
            context.m_pAttachments = nullptr;
            if (done == 0)
                CountFailed();
            if (done < 0) {
                // The empty fields of a valueless piece are put aside and count only if no piece
                // gives a record; otherwise the page's tail would report each field as missing.
                if (firstEmpty.empty())
                    firstEmpty = empty;
                continue;
            }
            anyPiece = true;
            // A field is noted once for the page however many pieces lack it: an author missing in
            // 3 of 5 records adds one page to that field's count, not three.
            for (const auto& field : empty)
                if (std::none_of(pageEmpty.begin(), pageEmpty.end(),
                                 [&](const auto& other) { return other.first == field.first; }))
                    pageEmpty.push_back(field);
        }
        if (split && !anyPiece) {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                               SpiderLangText(L"ID_SPIDEHTTPCLIENT_NOFIELDVALUE", L"没有提取到任何字段值"));
            CountFailed();
            // No record was found, so the fields missing in the first such piece stand for the
            // whole page.
            pageEmpty = firstEmpty;
        }
        TallyEmptyFields(item.m_strURL, pageEmpty);
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_EXTRACTRECORDDONE",
                                              L"采集线程:%d 完成提取页面记录:%s...", item));
        return 1;
    } catch (...) {
        CountFailed();
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoStructWebPageHtml,url:%s", item.m_strURL);
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                           SpiderLangText(L"ID_SPIDEHTTPCLIENT_PARSEPAGEERROR", L"解析页面出错"));
        return 0;
    }
}

// ---- The records of one range.

CString COvWebSiteSpider::ReportFieldFaults(ISpiderSiteField* field, const CURLItem& item) {
    // A field script that failed and a pattern that does not compile show in the run's log.
    const CString scriptFault = COvSpiderHelper::TakeFieldScriptFault();
    if (!scriptFault.IsEmpty())
        PostURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2, scriptFault);
    const int method = field->GetExtractFieldMethod();
    CString patternFault;
    // Only method 3 uses its first parameter as a pattern, so no other method has one to check.
    if (method == 3)
        patternFault = COvSpiderHelper::PatternFaultText(field->GetExtractParam1());
    if (!patternFault.IsEmpty()) {
        CString text;
        text.Format(
            SpiderLangText(L"ID_SPIDEHTTPCLIENT_FIELDBADREGEX", L"字段[%s]的正则表达式有误,无法使用:%s")
                .GetString(),
            field->GetFieldName().GetString(), patternFault.GetString());
        PostURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2, text);
    }
    // The caller keeps the pattern's fault with an empty field, and it reappears in the report at
    // the end of the run. A script's fault is only logged.
    return patternFault;
}

void COvWebSiteSpider::TallyEmptyFields(const CString& page, const EmptyFields& empty) {
    if (empty.empty())
        return;
    // Pages of several threads add to the same list.
    ScopedLock hold(m_mtxEmptyFields);
    for (const auto& entry : empty) {
        const CString& name = entry.first;
        auto counted = std::find_if(m_emptyFields.begin(), m_emptyFields.end(),
                                    [&](const EmptyFieldCount& count) { return count.name == name; });
        if (counted == m_emptyFields.end()) {
            // The first page's address and fault are kept as the example and later pages only
            // raise the number: a field empty on pages A, B and C ends as 3 pages with A named.
            m_emptyFields.push_back(EmptyFieldCount{name, 1, page, entry.second});
            continue;
        }
        ++counted->pages;
    }
}

void COvWebSiteSpider::ReportEmptyFields(IOXSpiderSite* site) {
    // A field whose rule found nothing is said once for the site's run, a title as any other
    // field: optional fields are often empty, a line for each page drowned the log.
    std::vector<EmptyFieldCount> counts;
    {
        ScopedLock hold(m_mtxEmptyFields);
        // The swap takes the counts and leaves an empty list for the next site, so the lock isn't
        // held while the log is written. It comes before the site test, so the list is emptied
        // without a site too.
        counts.swap(m_emptyFields);
    }
    if (!site)
        return;
    for (const EmptyFieldCount& count : counts) {
        CString text(FormatText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_FIELDFOUNDNOTHING",
                                               L"站点[%s]的字段[%s]在%d个页面上没有提取到值,第一个页面:%s")
                                    .GetString(),
                                site->GetSiteName(), count.name, count.pages, count.firstPage));
        // A broken pattern explains why the field was empty, so it is put after the count.
        if (!count.fault.IsEmpty())
            text += L": " + count.fault;
        g_AppLogger.LogWarn(L"%s", text);
    }
}

// Reads the fields of one range, lets the site script change them, splits separable fields into
// several records and sends each to the store. It gives -1 for a piece without values, 0 for a
// failure and 1 otherwise, also when the store refused the record, as the store does its own
// counting.
int COvWebSiteSpider::DoStructWebPageHtml(IOXSpiderSite* site, COXExtractContext* context, CString pageText,
                                          bool piece, EmptyFields& empty) {
    if (!site || !context || !context->m_pURLItem)
        return 0;
    try {
        CURLItem& item = *context->m_pURLItem;
        COXObject values;
        // A copy, so that pointing it at this call's values and page text leaves the caller's
        // context as it was for the next range.
        COXExtractContext local(*context);
        local.m_pResObject = SheetResource(site);
        local.m_pRecordValues = &values;
        bool found = false;
        bool separable = false;
        CArray<ISpiderSiteField*>& fields = site->GetSiteFields();
        // The answer is thrown away: it clears names left from an earlier extraction, so that the
        // list taken after the loop belongs to this range.
        COvSpiderHelper::TakeLeftOutFields();
        // A field without a rule finds nothing by design; one whose value its column could not
        // hold was said as such.
        EmptyFields unfound;
        for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
            ISpiderSiteField* field = fields[f];
            if (!field)
                continue;
            CString value = COvSpiderHelper::DoExtractRecordField(site, field, &local);
            const CString fault = ReportFieldFaults(field, item);
            if (value.IsEmpty()) {
                const int method = field->GetExtractFieldMethod();
                // Only these methods with a rule set are expected to find something; an empty
                // value from another method is no sign of a bad rule and is not reported.
                if ((method == 1 || method == 2 || method == 3 || method == 5) &&
                    COvSpiderHelper::HasFieldRule(field))
                    unfound.emplace_back(field->GetFieldName(), fault);
                continue;
            }
            values.SetAt(field->GetFieldName(), value);
            found = true;
            // Noted only for a field that has a value, so a range whose separable fields are all
            // empty takes the short way with one record.
            if (field->GetExtractFieldMethod() == 3 && field->GetSeprateField())
                separable = true;
        }
        const std::vector<CString> leftOut = COvSpiderHelper::TakeLeftOutFields();
        // A field whose value was found but did not fit its column is not reported as having found
        // nothing.
        for (auto& entry : unfound)
            if (std::find(leftOut.begin(), leftOut.end(), entry.first) == leftOut.end())
                empty.push_back(std::move(entry));
        // Returned without a log row, because an empty piece is normal. The list of empty fields
        // is already filled, since the caller may need it if no piece gives a record.
        if (!found && piece)
            return -1;
        if (!found) {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                               SpiderLangText(L"ID_SPIDEHTTPCLIENT_NOFIELDVALUE", L"没有提取到任何字段值"));
            return 0;
        }
        // The fields were read from the range; from here on the context shows the whole page,
        // because the record check gets it and the canonical link is looked for in it, which a
        // range seldom holds.
        CString whole = pageText;
        local.m_pHtml = &whole;

        if (site->GetNeedScript() && !site->GetParseHtmlRecordScript().IsEmpty()) {
            COXObject params;
            // The script gets the values and the attachments as XML texts and may send either back
            // changed.
            params.SetAt(L"PAM_RECORDVAL", values.ToXML());
            params.SetAt(L"PAM_RECORDATT",
                         local.m_pAttachments ? local.m_pAttachments->AttachmentsToXML() : CString());
            CString answer = RunSiteScript(site->GetParseHtmlRecordScript(), L"ParseHtmlRecord",
                                           item.m_strURL, pageText, params.ToXML());
            COXXMLReturnError judged(answer);
            // An empty answer means the script had nothing to change. Only one that reports a
            // fault ends the range, and the 0 makes the caller count the failure.
            if (!answer.IsEmpty() && !judged.IsSuccessed()) {
                AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                                   COvSpiderHelper::SiteScriptFaultText(
                                       site->GetSiteName(), L"ParseHtmlRecord", judged.GetErrorString()));
                return 0;
            }
            COXObject reply;
            if (!answer.IsEmpty() && COXStringHelper::ParseProperty(answer, &reply, 1)) {
                CString text;
                // Returned values are read into the ones already extracted; an absent or empty
                // text leaves those alone.
                if (reply.Lookup(L"PAM_RECORDVAL", text) && !text.IsEmpty())
                    COXStringHelper::ParseProperty(text, &values, 1);
                if (reply.Lookup(L"PAM_RECORDATT", text) && local.m_pAttachments)
                    local.m_pAttachments->AttachmentsFromXML(text);
            }
        }

        if (!separable) {
            g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_ADDNEWRECORD",
                                                  L"采集线程:%d 正在添加页面记录:%s...", item));
            // The result is not used: the store writes its own row and count, and passing on a 0
            // would make the caller count the same failure again.
            DoAddNewSheetRecord(site, site->GetSYSRESID(), &local, 1);
            g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_ADDNEWRECORDDONE",
                                                  L"采集线程:%d 完成添加页面记录:%s...", item));
            return 1;
        }

        // Starts with the one record extracted and multiplies it by the parts of each separable
        // field. With "a,b" in one field and "x,y" in the next, the list grows from 1 to 2 and
        // then to 4: a/x, b/x, a/y, b/y.
        std::vector<COXObject> records{values};
        bool bounded = false;
        for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
            ISpiderSiteField* field = fields[f];
            if (!field || field->GetExtractFieldMethod() != 3 || !field->GetSeprateField())
                continue;
            const CString name = field->GetFieldName();
            const CString value = values.GetValue(name);
            // A single value is already in every record, so there is nothing to split.
            if (value.IsEmpty() || value.Find(L',') < 0)
                continue;
            std::vector<COXObject> next;
            int start = 0;
            while (start <= value.GetLength() && !bounded) {
                int comma = value.Find(L',', start);
                CString part = comma < 0 ? value.Mid(start) : value.Mid(start, comma - start);
                // Past the last comma start is set beyond the length, which ends the loop. For
                // "a,b" it goes 0, 2, 4 against a length of 3.
                start = comma < 0 ? value.GetLength() + 1 : comma + 1;
                // Empty parts give no record: "a,,b" makes two, not three.
                if (part.IsEmpty())
                    continue;
                COvSpiderHelper::DoTrimSpiderFieldValue(field, part);
                for (const COXObject& record : records) {
                    // Tested before each copy, because the counts of the fields multiply and a few
                    // long lists could otherwise fill the memory.
                    if (static_cast<int>(next.size()) >= kMaxRangeRecords) {
                        bounded = true;
                        break;
                    }
                    // The record is copied and the part put in the place of the comma list, so its
                    // other fields stay as they were.
                    next.push_back(record);
                    next.back().SetAt(name, part);
                }
            }
            records.swap(next);
            // Separable fields after this one are not split any more; the records keep those lists
            // whole.
            if (bounded)
                break;
        }
        if (bounded)
            g_AppLogger.LogWarn(
                L"Separable fields of page %s give more than %d records; the first %d are kept",
                item.m_strURL, kMaxRangeRecords, kMaxRangeRecords);
        // The records share one context, and so the same attachments and page text; only the
        // values change from round to round.
        for (COXObject& record : records) {
            local.m_pRecordValues = &record;
            DoAddNewSheetRecord(site, site->GetSYSRESID(), &local, 1);
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoStructWebPageHtml");
        if (context->m_pURLItem)
            AddSpiderURLLogRow(context->m_pURLItem->m_strURL, context->m_pURLItem->m_strTitle,
                               context->m_pURLItem->m_nLevel, 1,
                               SpiderLangText(L"ID_SPIDEHTTPCLIENT_PARSEPAGEERROR", L"解析页面出错"));
        return 0;
    }
}

// ---- The one road of a record into its sheet.

int COvWebSiteSpider::DoAddNewSheetRecord(IOXSpiderSite* site, int sheetId, COXExtractContext* context,
                                          int checkFlag) {
    if (!site || !context || !context->m_pURLItem)
        return 0;
    try {
        CURLItem& item = *context->m_pURLItem;
        if (m_nRunStatus.load() == kRunStopped) {
            // The stop ends the page's scripts, so its values may be cut short: nothing is
            // stored and the next run fetches the page again.
            if (PageTally* tally = CurrentPageTally())
                tally->stopped = true;
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, StatusMessageText(1324));
            return 0;
        }
        COXObject empty;
        COXObject* extracted = context->m_pRecordValues ? context->m_pRecordValues : &empty;
        CString reason;
        // The site's field filter sees the extracted values alone, before run values and presets
        // are added, and a filtered record is finished, not failed.
        if (COvSpiderHelper::IsRecordFilterByField(site, extracted, reason)) {
            g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_RECORDWASFILTER",
                                                  L"采集线程:%d 页面记录已过滤:%s...", item));
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2, reason);
            CountRefused();
            return 0;
        }

        // Built apart from the extracted values, so that what is added here and during the store
        // reaches the caller's object only after a success.
        COXObject record;
        if (context->m_pAttachments)
            record.SetParamValue(L"PAM_RECORD_ATTFILECOUNT",
                                 static_cast<int>(context->m_pAttachments->GetSize()));
        record.SetParamValue(L"PAM_RECORD_ITEMID", site->GetUSERITEMID());
        record.SetParamValue(L"PAM_RECORD_SITEID", site->GetSiteID());
        record.SetParamValue(L"PAM_RECORD_USERID", site->GetUserID());
        record.SetParamValue(L"PAM_RECORD_SHEETID", sheetId);
        record.SetAt(L"PAM_RECORD_URLADDR", item.m_strURL);
        record.SetAt(L"PAM_RECORD_URLHASH", item.m_strURLHash);
        if (context->m_pResponseHeaders)
            record.SetAt(L"PAM_RECORD_HTMLRESPONSE", StoredResponseHeaders(*context->m_pResponseHeaders));
        {
            // Held only for the copy, as other threads read and change the run's values.
            ScopedLock<CCriticalSection> hold(m_csRunValues);
            record.Append(m_runValues);
        }
        record.Append(site->GetPresetValues());
        record.Append(*extracted);
        // QueuePageLinks puts the record info of the link here, so values given with the link on a
        // list page or by the link hook enter the record with the page's own.
        if (!item.m_strSiteParam.IsEmpty())
            COXStringHelper::ParseProperty(item.m_strSiteParam, &record, 1);

        const int position = site->GetResAtPos();
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_SAVERECORDTODB",
                                              L"采集线程:%d 正在保存页面记录:%s...", item));
        DoSetAttachmentSavePath(site, context, &record);
        // The names given wait for the rows' downloads; whatever becomes of the record, they are
        // given back when its road ends (a queued download holds its own).
        NamedPathsRelease namedPaths(context->m_pAttachments);
        g_AppLogger.LogDebug(L"采集线程:%d 已完成页面附件链接替换", item.m_nTaskID);

        // Loaded once, so the pointer tested is the pointer called even if the hook is replaced
        // meanwhile.
        PFNSPIDERRECORDCHECK hook = m_pfnRecordCheck.load();
        if (checkFlag && hook) {
            g_AppLogger.LogDebug(L"采集线程:%d 正在判断该页面是否可以保存", item.m_nTaskID);
            record.SetParamValue(L"PAM_CLIENTID", item.m_nTaskID);
            CString text;
            // The hook gets the whole page, not the range, and may give its reason in text; a
            // default is logged when it leaves that empty.
            if (!hook(site, &record, context->m_pAttachments,
                      context->m_pHtml ? *context->m_pHtml : CString(), text, HookApp())) {
                g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_RECORDWASFILTER",
                                                      L"采集线程:%d 页面记录已过滤:%s...", item));
                AddSpiderURLLogRow(
                    item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                    text.IsEmpty() ? SpiderLangText(L"ID_SPIDEHTTPCLIENT_RECORDCHECKFAIL", L"记录检查未通过")
                                   : text);
                CountRefused();
                return 0;
            }
            g_AppLogger.LogDebug(L"采集线程:%d 已完成对页面判断是否可以保存", item.m_nTaskID);
        }

        // An article is stored once: a page that states as its own address (its canonical link) one
        // another page of the run was stored under or stated, an edited story reached under a
        // second address, is not stored again. Records of one page are that page's. The article is
        // taken before the store, so that pages stored at once are told apart, and given back when
        // the page's store fails.
        CString ownHash = item.m_strURLHash;
        // An item that carries no hash gets one here, so that two such pages are not taken for the
        // same one below.
        if (ownHash.IsEmpty())
            ownHash = COvSpiderHelper::MakeURLHash(item);
        const std::wstring article =
            ArticleHash(item, ownHash, context->m_pHtml ? *context->m_pHtml : CString());
        // Lives until the call returns, so each early return and exception below gives the article
        // back. It stands after the key it refers to and is therefore destroyed before it.
        ArticleTaken taken{m_mtxArticles, m_storedArticles, article};
        if (!article.empty()) {
            CString storedFrom;
            {
                ScopedLock hold(m_mtxArticles);
                // An existing entry is not overwritten, so the first page keeps the article. If A
                // states X, the map holds X with A's hash; B stating X finds a hash other than its
                // own and is refused, while a second record of A passes.
                const auto [found, added] =
                    m_storedArticles.emplace(article, std::make_pair(ownHash.str(), item.m_strURL));
                taken.added = added;
                if (!added && found->second.first != ownHash.str())
                    storedFrom = found->second.second;
            }
            // Logged after the lock is released; only the address was copied out under it.
            if (!storedFrom.IsEmpty()) {
                CString text;
                text.Format(SpiderLangText(L"ID_SPIDEHTTPCLIENT_SAMEARTICLE",
                                           L"页面声明的文章地址与已保存的页面%s相同,不再保存")
                                .GetString(),
                            storedFrom.GetString());
                g_AppLogger.LogInfo(L"采集线程:%d %s:%s", item.m_nTaskID, text, item.m_strURL);
                AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2, text);
                CountRefused();
                return 0;
            }
        }

        CString snapshotPath, snapshotHtml;
        bool withSnapshot = false;
        // Either the site or the record itself can ask for a snapshot, and a path in the record
        // goes before the site's folder.
        if (site->GetSaveSnashHtml() ||
            COXStringHelper::ParseBOOL(record.GetValue(L"PAM_RECORD_ENABLESNASH"))) {
            snapshotPath = record.GetValue(L"PAM_RECORD_SNASHSAVEPATH");
            if (snapshotPath.IsEmpty())
                snapshotPath = site->GetSaveSnashHtmlFolder();
            g_AppLogger.LogDebug(L"采集线程:%d 正在保存快照文件", item.m_nTaskID);
            // Made once and before the record unit begins, so the unit isn't kept open for it and
            // a second try can use it again.
            snapshotHtml = DoMakeSnapshotHtml(context);
            withSnapshot = true;
            g_AppLogger.LogDebug(L"采集线程:%d 已完成保存快照文件", item.m_nTaskID);
        }

        g_AppLogger.LogDebug(L"采集线程:%d 正在保存采集记录", item.m_nTaskID);
        ISpiderObject* store = GetWebSpiderObject();
        int recordId = 0;
        CString error;
        const bool withAttachments = context->m_pAttachments && context->m_pAttachments->GetSize() > 0 &&
                                     GetSpiderModFlag(L"PAM_SPIDER_HASSPIDERATT") != 0;
        std::vector<ISpiderAttachment*> storedAttachments;
        // The record and its attachment rows are committed together, or neither is: a kill or a
        // failed row leaves no record without its rows. Records of several page threads share a
        // commit (a grouped unit waits for its group's); the page's log row, the notice and the
        // downloads follow the commit, so a kill before it leaves the page to be fetched again.
        // When a group fails to commit as a whole, the record is stored again in a unit of its own.
        const COXObject prepared = record;
        bool stored = false;
        // Runs at most twice: first in a unit shared with other threads, and only if that one
        // fails to commit once more with grouped 0.
        for (int grouped = 1; grouped >= 0; --grouped) {
            // Rows of a unit that did not commit must not be downloaded, so each try starts with
            // an empty list and no id.
            storedAttachments.clear();
            recordId = 0;
            error.Empty();
            // The first try worked on record itself, a failure code included, so the second begins
            // again from the untouched copy.
            if (!grouped)
                record = prepared;
            // Below 0 the unit could not be opened, 0 means there is none and the record is stored
            // without it, and above 0 it must be closed with EndRecordUnit.
            const int unit = store ? store->BeginRecordUnit(grouped, &error) : 0;
            if (unit < 0) {
                AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, error);
                CountFailed();
                return 0;
            }
            SNASHHTMLITEM snapshot;
            if (withSnapshot) {
                snapshot.nSaveFlag = 1;
                snapshot.strSnashPath = snapshotPath;
                snapshot.strSnashHtml = snapshotHtml;
            }
            stored = store && store->AddNewSpiderRecord(sheetId, &recordId, &record, position,
                                                        withSnapshot ? &snapshot : nullptr, &error);
            if (stored && withAttachments) {
                g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_SAVERECORDATT",
                                                      L"采集线程:%d 正在保存页面附件记录:%s...", item));
                const int failedRows = DoStoreAttachmentRows(site, context, &record, storedAttachments);
                // Only inside a unit can the record be taken back with its rows. Without one it
                // stays stored even if some rows failed.
                if (failedRows > 0 && unit > 0) {
                    error = L"the attachment rows of the record could not be stored";
                    stored = false;
                }
            }
            if (unit <= 0)
                break;
            CString endError;
            // Called for a failed record too, with 0, since an open unit has to be closed either
            // way.
            const int ended = store->EndRecordUnit(stored ? 1 : 0, &endError);
            // A shared unit can fail through another thread's record, so a negative result on the
            // first try isn't held against this one.
            if (ended < 0 && grouped)
                continue;
            // Only 1 confirms the commit; with any other result a record the store had accepted
            // counts as not stored, and the unit's error is the one reported.
            if (ended != 1 && stored) {
                error = endError;
                stored = false;
            }
            if (!stored)
                recordId = 0;
            break;
        }
        if (!stored) {
            g_AppLogger.LogDebug(L"采集线程:%d 保存采集记录已失败:%s", item.m_nTaskID, error);
            if (error.IsEmpty())
                error = SpiderLangText(L"ID_SPIDEHTTPCLIENT_SAVERECORDFAIL", L"保存记录失败");
            // A record refused as already stored leaves its page done: fetching it again would
            // be refused again.
            if (record.GetValue(L"PAM_RECORD_FAILCODE") == L"1") {
                AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2, error);
                CountRefused();
                return 0;
            }
            // A sheet gone stops the site: its next records would be refused too.
            if (record.GetValue(L"PAM_RECORD_FAILCODE") == COXStringHelper::toString(kRecordSheetGone)) {
                AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, error);
                CountFailed();
                OnSiteSheetGone(site, error);
                return 0;
            }
            // A record the store refused is a page lost for this run: the log says why.
            g_AppLogger.LogWarn(
                L"%s: %s (%s)",
                SpiderLangText(L"ID_SPIDEHTTPCLIENT_SAVERECORDFAIL", L"保存记录失败").GetString(),
                error.GetString(), item.m_strURL.GetString());
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, error);
            CountFailed();
            return 0;
        }
        // The store kept the record, so the article stays taken for the rest of the run and later
        // pages stating it are refused, even if something below throws.
        taken.added = false;
        // The caller gets the final values back, with what was added on the way to the store.
        if (context->m_pRecordValues)
            context->m_pRecordValues->Append(record);
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_SAVERECORDTODBDONE",
                                              L"采集线程:%d 完成保存页面记录:%s...", item));
        PageTally* tally = CurrentPageTally();
        // The link parse that follows reads this count: above zero the page is an article, and its
        // next-page links are not counted as pages of a list.
        if (tally)
            ++tally->stored;
        // A page run singly is not part of the site's run and leaves its record count alone.
        if (!(tally && tally->single)) {
            ScopedLock<CCriticalSection> hold(m_csRun);
            ++m_nSiteRecordCount;
        }
        if (HWND taskList = GetSpiderTaskList()) {
            g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_NOTIFYRECROD",
                                                  L"采集线程:%d 处理保存后页面记录:%s...", item));
            // The posted text is allocated here and not freed, so the message owns it from now on.
            PostSpiderMessage(taskList, WM_SPIDER_NEWRECORD, static_cast<WPARAM>(recordId),
                              new CString(COXStringHelper::toString(&record)));
            g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_NOTIFYRECRODDONE",
                                                  L"采集线程:%d 完成处理保存后页面记录:%s...", item));
        }
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2,
                           SpiderLangText(L"ID_SPIDEHTTPCLIENT_SPIDERSUCCESS", L"采集并入库成功"));
        if (withAttachments) {
            // The list holds only rows of the try that was kept, as each try begins by clearing
            // it.
            DoQueueAttachmentDownloads(context->m_pURLItem, storedAttachments);
            g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_SAVERECORDATTDONE",
                                                  L"采集线程:%d 完成保存页面附件记录:%s...", item));
        }
        return 1;
    } catch (...) {
        // The locals of the try block are gone by now, so an article taken for a record that was
        // not stored has already been given back.
        CountFailed();
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoAddNewSheetRecord");
        AddSpiderURLLogRow(context->m_pURLItem->m_strURL, context->m_pURLItem->m_strTitle,
                           context->m_pURLItem->m_nLevel, 1,
                           SpiderLangText(L"ID_SPIDEHTTPCLIENT_SAVERECORDFAIL", L"保存记录失败"));
        return 0;
    }
}
