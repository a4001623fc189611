// Attachments of a record: their file names (kept inside their folder), save folder and paths
// before the record is stored; their rows and downloads after it.
#include <algorithm>
#include <atomic>
#include <ctime>
#include <map>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/crawl/SiteAccess.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"

using SpiderObjects::COXExtractContext;

namespace {

// The address with its "%XY" escapes read as bytes, with the bytes of its other characters: as
// UTF-8 where they are UTF-8, else in the page's charset (empty: the ANSI code page). Read as
// UTF-8 always, a GBK, Big5 or Shift_JIS file name came out as U+FFFD marks.
CString DecodeNameEscapes(const CString& address, const CString& pageCharset) {
    const std::wstring_view text = address.view();
    std::string utf8, page;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            const char byte = static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            utf8 += byte;
            page += byte;
            i += 2;
            continue;
        }
        const CString one(std::wstring(1, text[i]));
        utf8 += one.ToUtf8().view();
        page += COXStringEncoder::CStringToMbcs(one, pageCharset).view();
    }
    if (IsValidInCharset(utf8, "UTF-8"))
        return CString(Utf8ToWide(utf8));
    // Escapes that are no UTF-8 on a UTF-8 page (a GBK name a server script wrote): the ANSI
    // code page's where they read in it without a fault.
    const CString page8 = COXStringEncoder::PageCharset(pageCharset);
    const bool utf8Page = !page8.IsEmpty() && COXStringEncoder::CharsetToCodePage(page8) == 65001;
    if (utf8Page || (!page8.IsEmpty() && !IsValidInCharset(page, page8.ToUtf8().GetString()))) {
        const std::string ansi = GetAnsiCodePage();
        if (IsValidInCharset(page, ansi.c_str()))
            return COXStringEncoder::mbcsToCString(CStringA(page), CString());
    }
    return COXStringEncoder::mbcsToCString(CStringA(page), pageCharset);
}

// The site's attachment folder as written in its rule, with "\" read as a separator: the news
// template's default "spider\" made a folder named "spider\" beside the program.
CString SiteFolderText(IOXSpiderSite* site) {
    CString folder = site->GetAttFileSaveFolder();
    folder.Trim();
    folder.Replace(L'\\', L'/');
    return folder;
}

// The folder the files of the site go to, by save method (0 or 1; 0 may become 1).
CString AttachmentFolder(IOXSpiderSite* site, int& method) {
    const CString temporary = COXAppUtility::GetAbsoluteFilePath(CString(L"apptmp"));
    if (method == 0) {
        CString folder = SiteFolderText(site);
        if (folder.IsEmpty())
            folder = L"spider";
        if (site->GetCreateSubFolder()) {
            std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            wchar_t day[16];
            std::wcsftime(day, 16, L"%Y%m%d", &local);
            folder += L"/";
            folder += day;
        }
        folder = COXAppUtility::GetAbsoluteFilePath(folder);
        if (COXAppUtility::CreateDerectory(folder))
            return folder;
        method = 1;
    }
    COXAppUtility::CreateDerectory(temporary);
    return temporary;
}

// The name from an address: its last part after any "/" or "\".
CString LastPart(const CString& address) {
    int cut = std::max(address.ReverseFind(L'/'), address.ReverseFind(L'\\'));
    return cut < 0 ? address : address.Mid(cut + 1);
}

// A name no file may have: empty, "." or "..", or with control characters.
bool IsRefusedName(const CString& name) {
    CString trimmed = name;
    trimmed.Trim();
    if (trimmed.IsEmpty() || trimmed == L"." || trimmed == L"..")
        return true;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] < 0x20 || name[i] == 0x7f)
            return true;
    return false;
}

CString DatePart(int value) {
    return COXStringHelper::toString(value, 2, CString());
}

}  // namespace

CString COvWebSiteSpider::ConfineFileName(const CString& name, const CString& ext) {
    CString valid = COXStringHelper::MakeValidFileName(LastPart(name));
    valid.Replace(L"\\", L"");
    if (IsRefusedName(valid))
        return ext.IsEmpty() ? CString(L"index") : CString(L"index.") + ext;
    return valid;
}

int COvWebSiteSpider::DoSetAttachmentSavePath(IOXSpiderSite* site, COXExtractContext* context,
                                              COXObject* values) {
    if (!site || !context || !context->m_pAttachments || context->m_pAttachments->GetSize() == 0)
        return 1;
    DoRenameSpiderAttachment(site, context, values);
    int method = site->GetAttFileSaveMode();
    const int compact = site->GetCompactAttFile();
    CString folder;
    if (method == 0 || method == 1)
        folder = AttachmentFolder(site, method);
    while (folder.GetLength() > 1 && (folder.Right(1) == L"/" || folder.Right(1) == L"\\"))
        folder.Truncate(folder.GetLength() - 1);
    SpiderObjects::CSysAttachmentArray& list = *context->m_pAttachments;
    COvWebDownloader* downloader = GetWebDownloader();
    std::vector<CString> given;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        ISpiderAttachment* attachment = list[i];
        if (!attachment)
            continue;
        attachment->SetSaveMethod(method);
        attachment->SetCompactFlag(compact);
        if (method == 2) {
            attachment->SetSavePath(attachment->GetFileURL());
            continue;
        }
        CString path = PathJoinInside(folder, ConfineFileName(attachment->GetFileName(), CString()));
        if (path.IsEmpty())
            path = PathJoinInside(folder, L"index");
        // A name a file already holds (another record's, or this record's of the same name) is
        // not this file's: its row would name the other file until the download moved it.
        const CString free = downloader ? downloader->FreeNamingPath(path, given) : path;
        if (!free.IsEmpty() && free != path) {
            path = free;
            attachment->SetFileName(PathFileName(path));
        }
        given.push_back(path);
        attachment->SetSavePath(path);
    }
    return 1;
}

int COvWebSiteSpider::DoRenameSpiderAttachment(IOXSpiderSite* site, COXExtractContext* context,
                                               COXObject* values) {
    if (!site || !context || !context->m_pAttachments)
        return 1;
    try {
        SpiderObjects::CSysAttachmentArray& list = *context->m_pAttachments;
        for (INT_PTR i = 0; i < list.GetSize(); ++i) {
            ISpiderAttachment* attachment = list[i];
            if (!attachment)
                continue;
            CString address = attachment->GetFileURL();
            if (address.Find(L'%', 1) > 0)
                address = DecodeNameEscapes(
                    address, context->m_pHtmlParser ? context->m_pHtmlParser->LinkQueryCharset() : CString());
            // The query is no part of a file name.
            int query = address.Find(L'?');
            CString name = LastPart(query < 0 ? address : address.Left(query));
            CString ext = COXAppUtility::GetFileExtFromFilePath(name);
            // A script's name ("image.php?id=3") is no file type, nor is a picture's extension
            // that names none ("pic.img?h=200"): the download's content type gives the extension.
            const bool script = COvSpiderHelper::IsScriptPageExt(ext) != 0;
            const bool untyped = !script && !ext.IsEmpty() && attachment->GetAttType() == 1 &&
                                 COvSpiderHelper::IsUntypedExt(ext);
            if (script || untyped)
                name.Truncate(name.GetLength() - ext.GetLength() - 1);
            if (script || untyped || !COvWebDownloader::IsUsableExtension(ext))
                ext.Empty();
            if (site->GetAttFileSaveMode() != 2 && site->GetRenameAttFile()) {
                const int sequence = COXStringHelper::MakeDateTimeSequenceID();
                CString rule = site->GetRenameAttFileRule();
                rule.Replace(L"%C", DatePart(sequence));
                COXStringHelper::ReplaceParam(rule, values, CString());
                std::time_t now = std::time(nullptr);
                std::tm local{};
                localtime_r(&now, &local);
                rule.Replace(L"%Y", DatePart(local.tm_year + 1900));
                rule.Replace(L"%m", DatePart(local.tm_mon + 1));
                rule.Replace(L"%d", DatePart(local.tm_mday));
                rule.Replace(L"%H", DatePart(local.tm_hour));
                rule.Replace(L"%M", DatePart(local.tm_min));
                rule.Replace(L"%S", DatePart(local.tm_sec));
                if (!ext.IsEmpty())
                    rule += L"." + ext;
                CString fileName = ConfineFileName(rule, ext);
                attachment->SetFileName(fileName);
                if (attachment->GetAttName().IsEmpty())
                    attachment->SetAttName(fileName);
            } else if (!ext.IsEmpty() || script || untyped || IsRefusedName(name)) {
                attachment->SetFileName(ConfineFileName(name, ext));
            } else if (!attachment->GetFileName().IsEmpty()) {
                attachment->SetFileName(ConfineFileName(attachment->GetFileName(), CString()));
            } else {
                // "77" of "/photo/77": the content type gives its extension.
                attachment->SetFileName(ConfineFileName(name, ext));
            }
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoRenameSpiderAttachment");
        return 0;
    }
}

void COvWebSiteSpider::DoSaveSpiderAttachment(IOXSpiderSite* site, COXExtractContext* context,
                                              COXObject* values) {
    if (!site || !context || !context->m_pAttachments || !values)
        return;
    if (GetSpiderModFlag(L"PAM_SPIDER_HASSPIDERATT") == 0)
        return;
    std::vector<ISpiderAttachment*> stored;
    DoStoreAttachmentRows(site, context, values, stored);
    DoQueueAttachmentDownloads(context->m_pURLItem, stored);
}

int COvWebSiteSpider::DoStoreAttachmentRows(IOXSpiderSite* site, COXExtractContext* context,
                                            COXObject* values, std::vector<ISpiderAttachment*>& stored) {
    if (!site || !context || !context->m_pAttachments || !values)
        return 0;
    int failed = 0;
    try {
        if (GetSpiderModFlag(L"PAM_SPIDER_HASSPIDERATT") == 0)
            return 0;
        const int sheetId = site->GetSYSRESID();
        const int position = site->GetResAtPos();
        IComClientObject* client = GetClientObject();
        IResObject* resource = client ? client->GetResObject(sheetId, position, nullptr) : nullptr;
        if (!resource) {
            g_AppLogger.LogError(L"When create spider attachment,no restempl id,RESID=%d RESPOS=%d", sheetId,
                                 position);
            return static_cast<int>(context->m_pAttachments->GetSize());
        }
        ISpiderObject* store = GetWebSpiderObject();
        const CURLItem* page = context->m_pURLItem;
        SpiderObjects::CSysAttachmentArray& list = *context->m_pAttachments;
        for (INT_PTR i = 0; i < list.GetSize(); ++i) {
            ISpiderAttachment* attachment = list[i];
            if (!attachment)
                continue;
            attachment->SetSheetID(sheetId);
            attachment->SetRecordID(COXStringHelper::ParseINT(values->GetValue(L"PAM_RESINSTID")));
            attachment->SetSheetTitle(resource->GetSysResName());
            attachment->SetRecordCode(values->GetValue(L"PAM_RECORD_RECORDCODE"));
            if (page) {
                attachment->SetRefererURL(page->m_strURL);
                attachment->SetProxyServer(page->m_strProxyHost);
                attachment->SetProxyPort(page->m_nProxyPort);
                attachment->SetProxyUserName(page->m_strProxyUser);
            }
            // The stored row keeps no proxy password; only the downloader's copy has it.
            attachment->SetProxyUserPswd(CString());
            // The row keeps a file of the application folder by its path inside it, as a stored or
            // renamed download has it, also when the download fails; the download takes it whole.
            const CString named = attachment->GetSavePath();
            if (attachment->GetSaveMethod() != 2)
                attachment->SetSavePath(COXAppUtility::GetRelativeFilePath(named));
            CString error;
            const bool added = store && store->AddSpiderAttachment(attachment, &error);
            attachment->SetSavePath(named);
            if (!added) {
                g_AppLogger.LogError(L"Add spider attachment error:%s", error);
                ++failed;
                continue;
            }
            stored.push_back(attachment);
        }
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoSaveSpiderAttachment");
        ++failed;
    }
    return failed;
}

void COvWebSiteSpider::DoQueueAttachmentDownloads(const CURLItem* page,
                                                  const std::vector<ISpiderAttachment*>& stored) {
    try {
        COvWebDownloader* downloader = GetWebDownloader();
        if (!downloader)
            return;
        const std::shared_ptr<IAttachmentSite> site = CurrentSiteAccess();
        for (ISpiderAttachment* attachment : stored) {
            if (attachment->GetSaveMethod() == 2)
                continue;
            if (page)
                attachment->SetProxyUserPswd(page->m_strProxyPassword);
            downloader->AddDownloadAttachment(attachment, site);
            attachment->SetProxyUserPswd(CString());
        }
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoQueueAttachmentDownloads");
    }
}

namespace {

// Each row's file goes as its site's: the current site's with the run's session, another's with
// a session of its own, and may lie in that site's own attachment folder. Rows of a site the
// crawler holds (its start takes them up with its session), of a disabled site and of a site that
// cannot be read (deleted) are left pending.
COvWebDownloader::SiteOfRow SiteOfRows(int currentSiteId, const std::shared_ptr<IAttachmentSite>& current,
                                       std::function<bool(int)> held) {
    struct Known {
        std::shared_ptr<IAttachmentSite> access;
        CString folder;
    };
    auto others = std::make_shared<std::map<int, Known>>();
    return [currentSiteId, current, others, held = std::move(held)](
               int siteId, std::shared_ptr<IAttachmentSite>& site, CString& folder) -> bool {
        if (currentSiteId > 0 && siteId == currentSiteId) {
            site = current;
            return true;
        }
        if (siteId <= 0)
            return true;
        auto found = others->find(siteId);
        if (found == others->end()) {
            Known known;
            if (!held(siteId)) {
                CString error;
                ISpiderObject* facade = GetWebSpiderObject();
                IOXSpiderSite* rule = facade ? facade->ReadSpiderSiteInfo(siteId, 1, &error) : nullptr;
                if (!rule) {
                    g_AppLogger.LogError(L"Pending attachments of site %d left, the site cannot be read:%s",
                                         siteId, error);
                } else if (rule->GetEnableFlag() == 0) {
                    rule->Release();
                } else {
                    known.folder = SiteFolderText(rule);
                    if (!known.folder.IsEmpty())
                        known.folder = COXAppUtility::GetAbsoluteFilePath(known.folder);
                    known.access = std::make_shared<SpiderObjects::CSiteAccess>(rule, nullptr);
                }
            }
            found = others->emplace(siteId, std::move(known)).first;
        }
        site = found->second.access;
        if (!found->second.folder.IsEmpty())
            folder = found->second.folder;
        return site != nullptr;
    };
}

// Whether the pass over every site's rows has been made (or is being made) in this process.
std::atomic<bool> everySiteTaken{false};

}  // namespace

bool COvWebSiteSpider::IsSiteHeld(int siteId) {
    ScopedLock<CCriticalSection> guard(m_csRun);
    int held = 0;
    return m_mapSites.Lookup(siteId, held) != 0;
}

int COvWebSiteSpider::DoQueueEverySitePending(int currentSiteId,
                                              const std::shared_ptr<IAttachmentSite>& current) {
    COvWebDownloader* downloader = GetWebDownloader();
    if (!downloader)
        return -1;
    if (everySiteTaken.exchange(true))
        return 0;
    const int taken = downloader->QueuePendingAttachments(
        0, 0, 0, CString(),
        SiteOfRows(currentSiteId, current, [this](int siteId) { return IsSiteHeld(siteId); }));
    if (taken < 0)
        everySiteTaken.store(false);
    return taken;
}

int COvWebSiteSpider::DoQueuePendingAttachments(IOXSpiderSite* site) {
    if (!site)
        return 0;
    try {
        if (GetSpiderModFlag(L"PAM_SPIDER_HASSPIDERATT") == 0)
            return 0;
        COvWebDownloader* downloader = GetWebDownloader();
        if (!downloader)
            return 0;
        const std::shared_ptr<IAttachmentSite> current = CurrentSiteAccess();
        // This site's rows first, so they are in hand with its session before the pass over
        // every site meets them.
        CString folder = SiteFolderText(site);
        if (!folder.IsEmpty())
            folder = COXAppUtility::GetAbsoluteFilePath(folder);
        int own = downloader->QueuePendingAttachments(
            site->GetSiteID(), site->GetSYSRESID(), site->GetResAtPos(), folder,
            SiteOfRows(site->GetSiteID(), current, [this](int siteId) { return IsSiteHeld(siteId); }));
        // The first start in the process also takes up the rows of the sites not in this run.
        const int taken = std::max(DoQueueEverySitePending(site->GetSiteID(), current), 0);
        return own < 0 ? -1 : taken + own;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoQueuePendingAttachments");
        return -1;
    }
}

int COvWebSiteSpider::TakeUpPendingAttachments() {
    try {
        if (GetSpiderModFlag(L"PAM_SPIDER_HASSPIDERATT") == 0)
            return 0;
        // Rows already in hand (a run's, or an earlier pass's) are passed over by the downloader.
        return DoQueueEverySitePending(0, nullptr);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in TakeUpPendingAttachments");
        return -1;
    }
}

std::shared_ptr<IAttachmentSite> COvWebSiteSpider::CurrentSiteAccess() {
    ScopedLock<CCriticalSection> guard(m_csAccess);
    return m_siteAccess;
}
