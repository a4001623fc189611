// Pages that hold several records that belong together: forum thread pages (an opening post and
// its replies) and micro-blog pages (entries without addresses of their own); and the forum
// templates matched against a forum's index page outside a run.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordKeyText.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/recognise/OXPageFacts.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"

using SpiderObjects::COXExtractContext;
using SpiderObjects::CSysAttachmentArray;

namespace {

// Each text passed here takes a %d and then a %s, filled with the task number and the page title
// in that order; a translated text must keep both, in the same order and types.
CString ThreadText(const wchar_t* id, const wchar_t* defaultText, const CURLItem& item) {
    return CString(FormatText(COvWebSiteSpider::SpiderLangText(id, defaultText).GetString(), item.m_nTaskID,
                              item.m_strTitle));
}

// The counter is given as a pointer to a member, so one helper serves each outcome of a page.
// Without a current tally nothing is counted.
void Count(int COvWebSiteSpider::PageTally::*counter) {
    if (COvWebSiteSpider::PageTally* tally = COvWebSiteSpider::CurrentPageTally())
        ++(tally->*counter);
}

// Gives null for an id of 0 or below, or without a metadata client. A site with no reply sheet
// thus gets a null sheet, which the forum code below takes as having no replies to store.
IResObject* Resource(int resId, int position) {
    IComClientObject* metadata = GetClientObject();
    return metadata && resId > 0 ? metadata->GetResObject(resId, position, nullptr) : nullptr;
}

// A client for one synchronous fetch whose notifications go nowhere.
class ForumPageClient : public CHttpClient {
public:
    // The shutdown runs here because a derived destructor finishes before its base class is torn
    // down, so the client is stopped while it is still whole.
    ~ForumPageClient() override { ShutdownHttpClient(); }
};

}  // namespace

// ---- Forum thread pages.

int COvWebSiteSpider::DoStructBBSPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                          CString responseHeaders) {
    if (!site)
        return 0;
    try {
        // With the flag at 0 the page is left before any work: no log row is written and no
        // counter moves.
        if (GetSpiderModFlag(L"PAM_SPIDER_ENABLESUBSHEET") == 0)
            return 0;
        CStringArray ranges;
        COXURLArray nextPages;
        COvSpiderHelper::GetHtmlPageExtractRange(site, pageText, item, responseHeaders, ranges, &nextPages);
        // A page without a range is a failure of its own kind: it gets a row and a count here,
        // before any sheet is looked up or record built.
        if (ranges.GetSize() == 0) {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                               SpiderLangText(L"ID_SPIDEHTTPCLIENT_NOEXTRACRANGE", L"没符合抽取的范围内容"));
            Count(&PageTally::failed);
            return 0;
        }
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_EXTRACTRECORD",
                                              L"采集线程:%d 正在提取页面记录:%s...", item));
        // Looked up once for the whole page. When it is null no unit is opened and the reply loop
        // is skipped, but the opening post is still stored.
        IResObject* subSheet = Resource(site->GetSubSheetID(), site->GetResAtPos());
        // The helper puts the link block before the page when the page is one range; with a
        // separator it goes before the first post here.
        const bool blockFirst = site->GetKeepHrefBlockToExtract() && !item.m_strExtra.IsEmpty() &&
                                !site->GetRecordSeprater().IsEmpty();
        COXRecordSet posts;
        // Filled while the posts are extracted. Its names are the reply fields that must hold the
        // opening post's id, which is not known until that post is stored, so they are set much
        // further down.
        COXObject parentLinks;
        // Turns true at the first range that yields values, not at the first range. If range 0 is
        // empty, range 1 yields nothing and range 2 does, range 2 is the opening post and range 3
        // is the first one read as a reply.
        bool openingFound = false;
        for (INT_PTR r = 0; r < ranges.GetSize(); ++r) {
            if (ranges[r].IsEmpty())
                continue;
            // Until an opening post is found, each range tried gets the link block in front, so
            // the block is not lost when an early range yields nothing.
            CString text = !openingFound && blockFirst ? item.m_strExtra + L"\r\n" + ranges[r] : ranges[r];
            // The choice of sheet follows openingFound as it was before this range, so posts[0]
            // belongs to the main sheet and later entries to the reply sheet. The storing code
            // below relies on that order.
            const int sheet = openingFound ? site->GetSubSheetID() : site->GetSYSRESID();
            COXObject values;
            if (!COvSpiderHelper::DoExtractBBSRecord(site, item, text, sheet, parentLinks, values))
                continue;
            openingFound = true;
            // All posts of the page carry the same hash and address, those of the page, since a
            // reply has no address of its own here.
            values.SetAt(L"PAM_RECORD_URLHASH", item.m_strURLHash);
            values.SetAt(L"PAM_RECORD_URLADDR", item.m_strURL);
            values.SetParamValue(L"PAM_RECORD_ITEMID", site->GetUSERITEMID());
            values.SetParamValue(L"PAM_RECORD_SITEID", site->GetSiteID());
            values.SetParamValue(L"PAM_RECORD_USERID", site->GetUserID());
            values.SetParamValue(L"PAM_RECORD_SHEETID", sheet);
            values.SetParamValue(L"PAM_CLIENTID", item.m_nTaskID);
            {
                // The run values are shared, so they are read under their lock, which is held for
                // the append alone and not during extraction or storing.
                ScopedLock<CCriticalSection> hold(m_csRunValues);
                values.Append(m_runValues);
            }
            values.Append(site->GetPresetValues());
            // A heap copy is needed because values ends with this turn of the loop, while the
            // posts are read again when they are stored.
            posts.Add(new COXObject(values));
        }
        if (posts.GetSize() == 0) {
            Count(&PageTally::failed);
            return 1;
        }
        // The pointer is loaded once, so the test and the call use the same hook even if another
        // thread replaces it in between. It runs before anything is stored, so a refusal leaves
        // nothing to undo.
        if (PFNSPIDERFORUMPAGE hook = m_pfnForumPage.load()) {
            CString reason;
            if (!hook(site, posts, pageText, reason, HookApp())) {
                AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 2, reason);
                Count(&PageTally::refused);
                return 0;
            }
        }
        COXObject* opening = posts.GetAt(0);
        COXExtractContext context;
        context.m_pURLItem = &item;
        context.m_pHtml = &pageText;
        context.m_pResponseHeaders = &responseHeaders;
        // Points at the entry in posts itself, not a copy, because the id of the stored row is
        // read back from this same object under PAM_RESINSTID.
        context.m_pRecordValues = opening;
        context.m_pResObject = Resource(site->GetSYSRESID(), site->GetResAtPos());
        // The opening post and its replies are committed together or not at all: the page is
        // fetched again after a kill or a reply that could not be stored, where its opening post
        // alone was kept and the page, refused as stored, never gave its replies again.
        ISpiderObject* store = GetWebSpiderObject();
        CString unitError;
        // Above 0 a unit is open, 0 means none is in use, below 0 it could not be opened. A thread
        // with an opening post and two replies asks for a unit; a page with one post gets 0 and is
        // stored directly.
        const int unit =
            subSheet && posts.GetCount() > 1 && store ? store->BeginRecordUnit(0, &unitError) : 0;
        if (unit < 0) {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, unitError);
            Count(&PageTally::failed);
            return 0;
        }
        // Ends the unit; on a failure the stored opening post is counted as lost.
        auto endUnit = [&](bool commit, const CString& why) {
            // Without a unit there is nothing to end, so the answer is simply what the caller
            // asked for.
            if (unit <= 0)
                return commit;
            CString error;
            // Success needs both a commit and a result of 1. A requested rollback falls through to
            // the counting below whatever the store answers.
            if (store->EndRecordUnit(commit ? 1 : 0, &error) == 1 && commit)
                return true;
            // Moves the opening post from stored to failed: a tally of 1 stored and 0 failed
            // becomes 0 and 1. The tests against 0 keep the counts from going negative.
            if (PageTally* tally = CurrentPageTally()) {
                if (tally->stored > 0)
                    --tally->stored;
                ++tally->failed;
                // The site's record count is lowered just for tallies not marked single, and under
                // m_csRun because it belongs to the run and not to this page.
                if (!tally->single) {
                    ScopedLock<CCriticalSection> hold(m_csRun);
                    if (m_nSiteRecordCount > 0)
                        --m_nSiteRecordCount;
                }
            }
            // The reason given by the caller, such as a reply's error, goes before the store's own
            // message. A failed commit comes with an empty reason, so the store's message is
            // logged.
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1, why.IsEmpty() ? error : why);
            return false;
        };
        // The unit is ended directly here, not through endUnit, which would take one off the
        // stored count for an opening post that was not stored.
        if (!DoAddNewSheetRecord(site, site->GetSYSRESID(), &context, 0)) {
            if (unit > 0)
                store->EndRecordUnit(0, nullptr);
            return 0;
        }
        const int openingId = COXStringHelper::ParseINT(opening->GetValue(L"PAM_RESINSTID"));
        // The replies are tied to the opening post by this id, so with 0 there is nothing to link
        // them to and the page ends here.
        if (openingId == 0) {
            if (unit > 0)
                store->EndRecordUnit(0, nullptr);
            Count(&PageTally::failed);
            return 0;
        }
        ISQLClient* sql = GetSQLClient();
        if (subSheet && sql) {
            const CString idText = COXStringHelper::toString(openingId);
            // Starts at 1 because posts[0] is the opening post, stored above.
            for (int p = 1; p < posts.GetCount(); ++p) {
                COXObject* reply = posts.GetAt(p);
                // The links are set just before the insert, as each reply must carry the opening
                // post's id when its row is written.
                for (POSITION pos = parentLinks.GetStartPosition(); pos;) {
                    CString name, mark;
                    parentLinks.GetNextAssoc(pos, name, mark);
                    reply->SetAt(name, idText);
                }
                int replyId = 0;
                CString error;
                // Without a unit a failed reply is logged and the loop goes on with the next one,
                // so the opening post and the other replies stay.
                if (!sql->AddNewResTableRecord(subSheet->GetSYSRESID(), &replyId, reply, 1,
                                               site->GetResAtPos(), &error, nullptr)) {
                    g_AppLogger.LogError(L"Spider Client: a reply of %s was not stored: %s", item.m_strURL,
                                         error);
                    // Within a unit nothing of the page is kept, so it is fetched again whole.
                    if (unit > 0) {
                        endUnit(false, error);
                        return 0;
                    }
                }
            }
        }
        // A failed commit has already been counted and logged inside endUnit, so nothing more is
        // recorded here.
        if (!endUnit(true, CString()))
            return 0;
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_EXTRACTRECORDDONE",
                                              L"采集线程:%d 完成提取页面记录:%s...", item));
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoStructBBSPageHtml,url:%s", item.m_strURL);
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                           SpiderLangText(L"ID_SPIDEHTTPCLIENT_UNKBBSNOWNERROR", L"抽取贴子发生未知异常"));
        Count(&PageTally::failed);
        return 0;
    }
}

// ---- Micro-blog pages.

int COvWebSiteSpider::DoStructMicroBlogPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                                CString responseHeaders) {
    if (!site)
        return 0;
    try {
        // The hook judges the whole page before it is split. A page it turns down counts as
        // refused, not failed, and the method returns 1.
        if (PFNSPIDERPAGEPARSE hook = m_pfnPageParse.load()) {
            if (!hook(item.m_strURL, item.m_strTitle, pageText, responseHeaders, HookApp())) {
                AddSpiderURLLogRow(
                    item.m_strURL, item.m_strTitle, item.m_nLevel, 2,
                    SpiderLangText(L"ID_SPIDEHTTPCLIENT_NONEEDSPIDER", L"不符合信息内容抽取条件"));
                Count(&PageTally::refused);
                return 1;
            }
        }
        ShowSpiderStatusText(
            ThreadText(L"ID_SPIDEHTTPCLIENT_PARSEHTMLPAGE", L"采集线程:%d 正在解析页面:%s...", item));
        CStringArray entries;
        COvSpiderHelper::SplitHtmlRecord(pageText, site->GetRecordSeprater(), entries);
        if (entries.GetSize() == 0) {
            AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                               SpiderLangText(L"ID_SPIDEHTTPCLIENT_NOEXTRACRANGE", L"没符合抽取的范围内容"));
            Count(&PageTally::failed);
            return 0;
        }
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_EXTRACTRECORD",
                                              L"采集线程:%d 正在提取页面记录:%s...", item));
        // One context serves the whole page. It holds addresses of locals and parameters of this
        // call, so it must not be kept after the method returns.
        COXExtractContext context;
        context.m_pURLItem = &item;
        // Needs href right after base and a quoted address; an unquoted address, or another
        // attribute between the two words, is not matched.
        context.m_strBaseURL =
            COXRegExpression::GetFirstMatchValue(pageText, L"base[\\s]*href=[\\\"\\']+(.*?)[\\\"\\']+");
        context.m_pResponseHeaders = &responseHeaders;
        // Declared outside the entry loop, so the entries share this text and its mode through the
        // context.
        CString plainText;
        int plainMode = 0;
        context.m_pPageText = &plainText;
        context.m_pPageTextMode = &plainMode;
        // Worked out once from the full page and its headers, because an entry is just a piece of
        // the page.
        CString language = SpiderKParser::PageLanguage(pageText, responseHeaders);
        context.m_pPageLanguage = &language;
        for (INT_PTR e = 0; e < entries.GetSize(); ++e) {
            if (entries[e].IsEmpty())
                continue;
            CSysAttachmentArray attachments;
            CString source = entries[e];
            context.m_pAttachments = &attachments;
            context.m_pHtml = &source;
            // The result is not looked at: an entry that fails or is known already does not stop
            // the next ones, and each counts itself in the tally.
            DoStructMicroBlogRecord(site, &context, pageText);
            // Both pointers refer to locals of this turn of the loop, so they are cleared before
            // those locals go out of scope.
            context.m_pAttachments = nullptr;
            context.m_pHtml = nullptr;
        }
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_EXTRACTRECORDDONE",
                                              L"采集线程:%d 完成提取页面记录:%s...", item));
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoStructMicroBlogPageHtml,url:%s",
                             item.m_strURL);
        AddSpiderURLLogRow(item.m_strURL, item.m_strTitle, item.m_nLevel, 1,
                           SpiderLangText(L"ID_SPIDEHTTPCLIENT_UNKNOWNWEIBOERROR", L"抽取微博发生未知异常"));
        Count(&PageTally::failed);
        return 0;
    }
}

// Reads the fields of one entry, builds a key from their text, looks the key up in the URL log and
// passes a new entry on to be stored. It returns 0 when the entry has no usable values or is
// known, and 1 once the record was handed on.
int COvWebSiteSpider::DoStructMicroBlogRecord(IOXSpiderSite* site, COXExtractContext* context,
                                              CString pageText) {
    if (!site || !context || !context->m_pURLItem)
        return 0;
    try {
        IResObject* sheet = Resource(site->GetSYSRESID(), site->GetResAtPos());
        ISysTableFields* sheetFields = sheet ? sheet->GetTableFields() : nullptr;
        if (!sheetFields)
            return 0;
        // Each entry works on its own copy of the page item: the address and key of one entry
        // never reach the next.
        CURLItem entryItem = *context->m_pURLItem;
        COXObject values;
        // The caller's context is copied and the copy redirected to this entry's item, values and
        // sheet, so the shared one is unchanged for the next entry.
        COXExtractContext local(*context);
        local.m_pURLItem = &entryItem;
        local.m_pRecordValues = &values;
        local.m_pResObject = sheet;
        CString hashText, fallbackText, entryAddress;
        bool hasHashFields = false;
        // The extraction notes each field it reads in the values, empty or not: only a non-empty
        // value makes a record.
        bool found = false;
        CArray<ISpiderSiteField*>& fields = site->GetSiteFields();
        for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
            ISpiderSiteField* field = fields[f];
            if (!field)
                continue;
            const CString name = field->GetFieldName();
            // A site field with no column of that name in the sheet is skipped, so it adds neither
            // a value nor text to the key.
            ISysTableField* column = sheetFields->GetFieldByName(name);
            if (!column)
                continue;
            const bool hashField = column->GetProp(L"HASHFLAG") == L"1";
            if (hashField)
                hasHashFields = true;
            // Each field gets a fresh copy, so a setting changed in the context while one field is
            // read does not carry over to the next.
            COXExtractContext copy(local);
            CString value = COvSpiderHelper::DoExtractRecordField(site, field, &copy);
            if (value.IsEmpty())
                continue;
            values.SetAt(name, value);
            found = true;
            // Values are joined in the order of the site's fields with no separator. Changing that
            // order changes the keys, and entries stored earlier would then look new.
            if (hashField)
                hashText += value;
            // Columns of type 1 and 2 stay out of the substitute text, so an entry that differs
            // from a stored one just in such a column gets the same key when no hash column
            // exists.
            const int type = column->GetFieldType();
            if (type != 1 && type != 2)
                fallbackText += value;
            if (name.CompareNoCase(L"URLADDR") == 0)
                entryAddress = value;
        }
        // An entry whose hash columns are all empty fails even if other fields were read. With a
        // sheet that has no hash columns, one non-empty field is enough.
        if (!found || (hashText.IsEmpty() && hasHashFields)) {
            Count(&PageTally::failed);
            return 0;
        }
        if (hashText.IsEmpty())
            hashText = fallbackText;
        if (!entryAddress.IsEmpty())
            entryItem.m_strURL = entryAddress;
        CString key;
        // The text is empty when the sheet has no hash columns and just type 1 or 2 fields held
        // values. Such an entry is stored without a duplicate check, keeps the page's hash and
        // gets no key in the log.
        if (!hashText.IsEmpty()) {
            // The key of the text as written before is known too: a value the writing did not
            // change (a blank before a comma inside one text) was keyed as it stands.
            const CString keyText = RecordKeyText(hashText);
            key = DataEncrypt::COXDataEncrypt::MakeStringHash(keyText);
            // The second lookup is made only when RecordKeyText changed the text; otherwise both
            // keys would be the same. New entries are logged under the first key.
            if (m_URLLog.HasSpiderURLItem(key) ||
                (keyText != hashText &&
                 m_URLLog.HasSpiderURLItem(DataEncrypt::COXDataEncrypt::MakeStringHash(hashText)))) {
                // Known already: nothing to store, nothing to report.
                Count(&PageTally::refused);
                return 0;
            }
            // Must come before the record is stored, because the context points at entryItem and
            // would otherwise carry the page's hash.
            entryItem.m_strURLHash = key;
        }
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_ADDNEWRECORD",
                                              L"采集线程:%d 正在添加页面记录:%s...", entryItem));
        // The fields were read from the entry's own piece; the storing step gets a copy of the
        // full page instead.
        CString whole = pageText;
        local.m_pHtml = &whole;
        DoAddNewSheetRecord(site, site->GetSYSRESID(), &local, 1);
        // The key is written once its record was handled: an entry a killed run did not store is
        // taken up again by the next run.
        if (!key.IsEmpty())
            m_URLLog.SetURLItemSpiderFlag(key, entryItem.m_strURL, L"", 1, 2);
        g_AppLogger.LogInfo(L"%s", ThreadText(L"ID_SPIDEHTTPCLIENT_ADDNEWRECORDDONE",
                                              L"采集线程:%d 完成添加页面记录:%s...", entryItem));
        return 1;
    } catch (...) {
        // Caught per entry, so the caller goes on with the next one. If the error came before the
        // key was logged, a later run can take the entry up again.
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoStructWebPageHtml");
        Count(&PageTally::failed);
        return 0;
    }
}

// ---- Forum templates against an index page.

int COvWebSiteSpider::RetrieveBBSForumItems(const wchar_t* url, int* siteId, COXRecordSet& forums,
                                            CString* extra) {
    if (!url || !*url)
        return 0;
    try {
        // A client of its own for this one fetch; it is shut down on each way out of the block,
        // also when something throws.
        ForumPageClient client;
        client.SetSettings(GetSettings());
        CString address = url;
        CString page, headers, raw;
        // An empty page is treated like a failed fetch, since there would be nothing to match the
        // templates against.
        if (!client.GetHtmlFromUrl(address, page, headers, raw, CString(), CString()) || page.IsEmpty())
            return 0;
        SpiderObjects::COXBBSTempl matched;
        if (!COvSpiderHelper::ReadBBSForumItems(address, page, matched, forums, extra))
            return 0;
        // Written only after a template matched, so the caller's number is untouched when the
        // method returns 0. The caller may pass null.
        if (siteId)
            *siteId = matched.GetSiteID();
        return 1;
    } catch (...) {
        // Just the application log is used: this call works outside a run, so there is no page
        // tally or run log row to fill.
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in RetrieveBBSForumItems,url:%s", url);
        return 0;
    }
}
