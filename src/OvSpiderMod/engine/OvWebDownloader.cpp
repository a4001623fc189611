/*
 * Downloads listed attachments through the HTTP client base and hands the finished files to the
 * spider object for upload. Adding an attachment lists a private copy and may claim a worker slot;
 * the slot is kept across requests, because each completion or failure callback calls
 * ContinueDownloads, which starts the next waiting entry or gives the slot back. The request item
 * carries the download index, by which callbacks find their entry again under m_csList. Finished
 * files pass through a second queue served by one upload worker at a time. Progress goes to a log
 * window whose messages may own their payload.
 */
#include "OvSpiderMod/engine/OvWebDownloader.h"

#include <algorithm>
#include <utility>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/engine/OvSpiderHelper.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"

IMPLEMENT_DYNCREATE(COvWebDownloader, CObject)

namespace {

// Request item fields the downloader keeps with each attempt (the client never reads them).
// m_pUserData: the download index; m_nFlag: AttID; m_nParam: the expected size; m_nLevel: the
// last percentage posted + 1.

void LogUnknownError(const wchar_t* function) {
    g_AppLogger.LogError(L"Spider client unknown error in function %s", function);
}

// The file name an address gives: its last part (fragment dropped) as a valid file name; "index"
// for ".", ".." and names holding control characters; empty when the address ends in "/".
CString NameFromAddress(const CString& url) {
    CString address = url;
    int hash = address.Find(L'#');
    if (hash >= 0)
        address = address.Left(hash);
    CString name = COXStringHelper::MakeValidFileName(COXAppUtility::GetFileNameFromFileUrl(address));
    if (name.IsEmpty())
        return name;
    bool control = false;
    for (wchar_t c : name.view())
        if (c < 0x20 || c == 0x7F)
            control = true;
    if (control || name == L"." || name == L"..")
        return L"index";
    return name;
}

CString Extension(const CString& name) {
    return COXAppUtility::GetFileExtFromFilePath(name);
}

// name with its trailing dots replaced by "." + extension.
CString WithExtension(CString name, const CString& extension) {
    // Trimming first keeps "photo." from becoming "photo..jpg". An extension already there stays,
    // so "a.torrent" with "bin" gives "a.torrent.bin".
    name.TrimRight(L'.');
    return name + L"." + extension;
}

COvWebDownloader g_moduleDownloader;

}  // namespace

// Frees what a log message owns when no window took it. The code in the low 16 bits of wParam
// decides the type behind lParam, so a new code with a heap payload needs its own case here.
void ReleaseDownloadLogPayload(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_SPIDER_DOWNLOADLOG || !lParam)
        return;
    switch (static_cast<int>(wParam & 0xFFFF)) {
        // This payload is counted and must be released through the interface, while the texts
        // below are plain heap strings to delete.
        case COvWebDownloader::kLogListed:
            reinterpret_cast<ISpiderAttachment*>(lParam)->Release();
            break;
        case COvWebDownloader::kLogFailed:
        case COvWebDownloader::kLogSummary:
            delete reinterpret_cast<CString*>(lParam);
            break;
        // The remaining codes carry plain numbers such as a length or a percentage, which must not
        // be treated as pointers.
        default:
            break;
    }
}

COvWebDownloader* GetWebDownloader() {
    return &g_moduleDownloader;
}

// The downloader is a static object whose destructor runs only at static destruction; this ends
// its waits and its client earlier and leaves list and queue in place.
void StopWebDownloaderForExit() {
    g_moduleDownloader.StopDownloader();
}

// ---- The object.

int COvWebDownloader::ReadPauseParam(const wchar_t* name, int defaultValue) {
    return ReadSpiderPauseParam(GetAppInterface(), name, defaultValue);
}

COvWebDownloader::COvWebDownloader() {
    SetRetryTimes(3);
}

COvWebDownloader::~COvWebDownloader() {
    // The flag is set before the event, so a Pause woken by the event already reads it as
    // stopping. The client is shut down before the list and the upload queue are emptied, since
    // its callbacks use both.
    m_bStopping.store(true);
    m_stopped.Set();
    ShutdownHttpClient();
    RemoveAllDownloadAtt();
    ScopedLock<CCriticalSection> guard(m_csQueue);
    m_uploads.clear();
}

void COvWebDownloader::StopDownloader() {
    try {
        m_bStopping.store(true);
        m_stopped.Set();
        ShutdownHttpClient();
    } catch (...) {
        LogUnknownError(L"StopDownloader");
    }
}

int COvWebDownloader::GetListedCount() {
    ScopedLock<CCriticalSection> guard(m_csList);
    return static_cast<int>(m_list.size());
}

// A facade set in m_pFacade wins; otherwise the application is asked on each call and nothing is
// cached. The result is null without an application or a matching object, so callers test it.
ISpiderObject* COvWebDownloader::Facade() const {
    if (ISpiderObject* facade = m_pFacade.load())
        return facade;
    IOXWinApp* app = GetAppInterface();
    return app ? dynamic_cast<ISpiderObject*>(app->QueryInterface(L"GUID_OVSPIDEROBJECT")) : nullptr;
}

// Waits up to ms milliseconds and tells whether work may go on. Setting m_stopped ends the wait
// early with false; zero or a negative ms only checks the flag.
bool COvWebDownloader::Pause(int ms) {
    if (m_bStopping.load())
        return false;
    if (ms > 0)
        m_stopped.Wait(static_cast<DWORD>(ms));
    return !m_bStopping.load();
}

// Packs the id into the high 16 bits and the code into the low ones: id 5 gives 5 * 65536 + code.
// Larger ids are cut, so 65537 arrives as 1. Ownership of a payload passes to this call.
// SendMessage returns only after the window has handled the message, so callers must not hold
// m_csList here, or a handler needing that lock on another thread would deadlock.
void COvWebDownloader::PostLog(int id, int code, LPARAM lParam) {
    const WPARAM wParam =
        (static_cast<WPARAM>(static_cast<unsigned int>(id) & 0xFFFF) << 16) + static_cast<WPARAM>(code);
    HWND window = m_hLogWindow.load();
    // The list's handler answers non-zero when it took the message (and so its payload).
    if (window && SendMessage(window, WM_SPIDER_DOWNLOADLOG, wParam, lParam))
        return;
    ReleaseDownloadLogPayload(WM_SPIDER_DOWNLOADLOG, wParam, lParam);
}

void COvWebDownloader::PostSummary() {
    CString text(FormatText(L"下载成功:%d 下载失败:%d", m_nSuccesses.load(), m_nFailures.load()));
    PostLog(0, kLogSummary, reinterpret_cast<LPARAM>(new CString(text)));
}

// ---- The list.

ISpiderAttachment* COvWebDownloader::FindListed(int index) {
    for (const Listed& entry : m_list)
        if (entry.index == index)
            return entry.attachment;
    return nullptr;
}

// Ignores an attachment without address or save path. The list gets its own copy with status 0, so
// the caller's object may go away afterwards. Status values run 0 waiting, 1 taken by a worker, 2
// downloaded, 3 failed.
void COvWebDownloader::AddDownloadAttachment(ISpiderAttachment* attachment) {
    try {
        if (!attachment || attachment->GetFileURL().IsEmpty() || attachment->GetSavePath().IsEmpty())
            return;
        CString savePath = COXAppUtility::GetAbsoluteFilePath(attachment->GetSavePath());
        auto* copy = new SpiderObjects::CSpiderAttachment;
        copy->InitProps(attachment->GetProps());
        copy->SetSavePath(savePath);
        copy->SetDownloadStatus(0);
        int index;
        {
            // Numbering and listing share one lock, so concurrent calls get different indexes and
            // no worker sees an entry that lacks its index.
            ScopedLock<CCriticalSection> guard(m_csList);
            index = ++m_nDownloadCounter;
            copy->SetDownloadIndex(index);
            m_list.push_back({index, copy});
        }
        if (m_hLogWindow.load()) {
            // The list's own copy, without the proxy password.
            auto* shown = new SpiderObjects::CSpiderAttachment;
            shown->InitProps(copy->GetProps());
            shown->SetProxyUserPswd(L"");
            // The cast to the interface comes first because the receiver turns lParam back into an
            // ISpiderAttachment pointer; with inheritance that address can differ from the
            // object's own.
            PostLog(index, kLogListed, reinterpret_cast<LPARAM>(static_cast<ISpiderAttachment*>(shown)));
        }
        int worker = 0;
        {
            // The slot is claimed before the thread starts, so simultaneous calls cannot exceed
            // m_nMaxWorkers. With all slots taken worker stays 0 and the entry waits for a running
            // worker to reach it.
            ScopedLock<CCriticalSection> guard(m_csList);
            if (m_nActiveWorkers < m_nMaxWorkers && !m_bStopping.load())
                worker = ++m_nActiveWorkers;
        }
        // A failed start gives the slot back but leaves the entry listed as waiting, so a later
        // worker can still take it.
        if (worker && !StartClientThread([this, worker] { DoDownloadJob(worker, 0); })) {
            ScopedLock<CCriticalSection> guard(m_csList);
            --m_nActiveWorkers;
        }
    } catch (...) {
        LogUnknownError(L"AddDownloadAttachment");
    }
}

// Goes through AddDownloadAttachment with a temporary attachment, which is copied there. Answers 1
// even when nothing was listed.
int COvWebDownloader::DownloadFile(CString url, CString savePath) {
    try {
        SpiderObjects::CSpiderAttachment attachment;
        attachment.SetFileURL(url);
        attachment.SetSavePath(savePath);
        CString name = NameFromAddress(url);
        // Only a three-character extension makes the address's name the file name: "a.jpg" is
        // used, "a.jpeg" is not. In the other cases the name is left to SettleFileName.
        if (Extension(name).GetLength() == 3)
            attachment.SetFileName(name);
        AddDownloadAttachment(&attachment);
    } catch (...) {
        LogUnknownError(L"DownloadFile");
    }
    return 1;
}

// The caller must hold m_csList: finding status 0 and setting 1 have to be one step, or two
// workers could take the same entry. Entries are handed out in the order they were added.
ISpiderAttachment* COvWebDownloader::MarkNextWaiting() {
    for (const Listed& entry : m_list) {
        if (entry.attachment->GetDownloadStatus() == 0) {
            entry.attachment->SetDownloadStatus(1);
            return entry.attachment;
        }
    }
    return nullptr;
}

// Marks an entry as taken without touching the worker count, unlike TakeNextOrEndWorker.
ISpiderAttachment* COvWebDownloader::GetNextAttachmentItem() {
    try {
        ScopedLock<CCriticalSection> guard(m_csList);
        return MarkNextWaiting();
    } catch (...) {
        LogUnknownError(L"GetNextAttachmentItem");
    }
    return nullptr;
}

// Gives the next entry or ends the caller's slot, both under one lock. An attachment listed at the
// same moment is therefore either found here or finds the slot free and starts a worker. After
// null the caller no longer owns a slot and must stop.
ISpiderAttachment* COvWebDownloader::TakeNextOrEndWorker() {
    ScopedLock<CCriticalSection> guard(m_csList);
    if (!m_bStopping.load()) {
        if (ISpiderAttachment* next = MarkNextWaiting())
            return next;
    }
    if (m_nActiveWorkers > 0)
        --m_nActiveWorkers;
    return nullptr;
}

// Removes the first match only. The release happens after the lock is left, so whatever it sets
// off does not run while m_csList is held.
void COvWebDownloader::ReleaseListedWhere(const std::function<bool(const Listed&)>& match) {
    ISpiderAttachment* removed = nullptr;
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        auto it = std::find_if(m_list.begin(), m_list.end(), match);
        if (it != m_list.end()) {
            removed = it->attachment;
            m_list.erase(it);
        }
    }
    if (removed)
        removed->Release();
}

void COvWebDownloader::RemoveDownloadAttItem(ISpiderAttachment* attachment) {
    try {
        ReleaseListedWhere([attachment](const Listed& entry) { return entry.attachment == attachment; });
    } catch (...) {
        LogUnknownError(L"RemoveDownloadAttItem");
    }
}

void COvWebDownloader::ReleaseListed(int index) {
    ReleaseListedWhere([index](const Listed& entry) { return entry.index == index; });
}

// The list is swapped out under the lock and released outside it. Requests already running then
// find no entry for their index.
void COvWebDownloader::RemoveAllDownloadAtt() {
    try {
        std::vector<Listed> listed;
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            listed.swap(m_list);
        }
        for (const Listed& entry : listed)
            entry.attachment->Release();
    } catch (...) {
        LogUnknownError(L"RemoveAllDownloadAtt");
    }
}

// ---- Workers.

int COvWebDownloader::DoDownloadJob(int argument, int type) {
    (void)argument;
    // Type 0 continues downloads, any other type serves the upload queue.
    if (type == 0)
        ContinueDownloads();
    else
        RunUploadWorker();
    return 1;
}

// Returns as soon as one request is under way, still holding the slot; the request's completion or
// failure callback calls this again. A request that cannot start is finished as failed in
// StartDownload, and the loop tries the next entry.
void COvWebDownloader::ContinueDownloads() {
    try {
        while (ISpiderAttachment* attachment = TakeNextOrEndWorker()) {
            if (StartDownload(attachment))
                return;
        }
    } catch (...) {
        LogUnknownError(L"GetNextAttachmentItem");
    }
}

// Copies what the request needs while the entry is locked, then starts it unlocked. Answers 1 when
// the request was started and its callbacks will carry on, 0 when the entry has already been
// finished as failed.
int COvWebDownloader::StartDownload(ISpiderAttachment* attachment) {
    CURLItem item;
    CString path;
    int index, attId;
    {
        // The attachment stays listed while its status is 1; its bag has a lock of its own.
        ScopedLock<CCriticalSection> guard(m_csList);
        index = attachment->GetDownloadIndex();
        attId = attachment->GetAttID();
        item.m_strURL = attachment->GetFileURL();
        item.m_strTitle = attachment->GetAttName();
        item.m_strProxyHost = attachment->GetProxyServer();
        item.m_nProxyPort = attachment->GetProxyPort();
        item.m_strProxyUser = attachment->GetProxyUserName();
        item.m_strProxyPassword = attachment->GetProxyUserPswd();
        CString referer = attachment->GetRefererURL();
        if (!referer.IsEmpty())
            item.m_strReqHeaders = CString(FormatText(L"Referer:%s\r\n", referer));
        path = attachment->GetSavePath();
    }
    // The index and not the pointer travels with the request, because the entry may be removed and
    // released before a callback arrives.
    item.m_pUserData = static_cast<std::uintptr_t>(index);
    item.m_nFlag = attId;
    if (GetFileFromUrlEx(item, path))
        return 1;
    // This releases the list's reference, so attachment must not be used after it; index and attId
    // were copied for that reason.
    FinishFailed(index, attId, L"下载线程启动失败");
    return 0;
}

// ---- Notifications.

void COvWebDownloader::OnHttpClientIdle() {
    try {
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            for (const Listed& entry : m_list) {
                int status = entry.attachment->GetDownloadStatus();
                if (status == 0 || status == 1)
                    return;
            }
        }
        PostLog(0, kLogNothingLeft, 0);
    } catch (...) {
        LogUnknownError(L"OnHttpClientIdle");
    }
}

void COvWebDownloader::OnReceiveHttpResponse(CURLItem& item, CString headers) {
    try {
        COXHttpResponse response;
        response.Parse(headers);
        // A negative length becomes 0, which makes OnReceiveFileProgress report bytes instead of a
        // percentage.
        int length = std::max(0, response.GetContentLength());
        item.m_nParam = length;
        // Zero means no percentage posted yet, so the first report goes out even at 0 percent.
        item.m_nLevel = 0;
        PostLog(item.m_nFlag, kLogResponse, length);
    } catch (...) {
        LogUnknownError(L"OnReceiveHttpResponse");
    }
}

void COvWebDownloader::OnStartDownloadFile(CURLItem& item) {
    try {
        PostLog(item.m_nFlag, kLogStarting, 0);
    } catch (...) {
        LogUnknownError(L"GetNextAttachmentItem");
    }
}

void COvWebDownloader::OnReceiveFileProgress(CURLItem& item, int total) {
    try {
        if (item.m_nParam > 0) {
            // Widened before multiplying, since total * 100 overflows an int from about 21 MB on.
            // With 50 of 200 bytes this gives 25 and m_nLevel becomes 26; further calls at 25
            // percent post nothing. The cap covers more bytes than announced.
            long long percent = std::min(100LL, static_cast<long long>(total) * 100 / item.m_nParam);
            if (item.m_nLevel == percent + 1)
                return;  // the same percentage again
            item.m_nLevel = static_cast<int>(percent) + 1;
            PostLog(item.m_nFlag, kLogPercent, static_cast<LPARAM>(percent));
        } else {
            PostLog(item.m_nFlag, kLogBytes, total);
        }
    } catch (...) {
        LogUnknownError(L"OnReceiveFileProgress");
    }
}

// The first table part found anywhere in the type wins, so "image/jpeg; charset=x" gives jpg. The
// type is lower-cased first, so table parts must be lower case. An unknown or empty type gives
// bin.
CString COvWebDownloader::ExtensionOfContentType(const CString& contentType) {
    static const struct {
        const wchar_t* part;
        const wchar_t* extension;
    } kTypes[] = {{L"/jpeg", L"jpg"},
                  {L"/png", L"png"},
                  {L"/gif", L"gif"},
                  {L"/webp", L"webp"},
                  {L"/bmp", L"bmp"},
                  {L"application/pdf", L"pdf"},
                  {L"application/zip", L"zip"},
                  {L"x-rar", L"rar"},
                  {L"msword", L"doc"},
                  {L"wordprocessingml", L"docx"},
                  {L"ms-excel", L"xls"},
                  {L"spreadsheetml", L"xlsx"},
                  {L"text/plain", L"txt"},
                  {L"text/html", L"html"}};
    CString type = COXStringHelper::MakeLower(contentType);
    for (const auto& entry : kTypes)
        if (type.Find(entry.part) >= 0)
            return entry.extension;
    return L"bin";
}

// Accepts one to five ASCII letters or digits: "docx" passes, "torrent" is too long.
int COvWebDownloader::IsUsableExtension(const CString& extension) {
    if (extension.IsEmpty() || extension.GetLength() > 5)
        return 0;
    for (wchar_t c : extension.view())
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            return 0;
    return 1;
}

// Settles the final name and rewrites path when it differs. With path "d/photo" and an address
// ending in "x.png" the name becomes "photo.png"; with "d/" and an address ending in "get" of type
// image/png it becomes "get.png"; "d/a.pdf" stays as it is. Answers 0 when neither path nor
// address gives a name or the joined path comes out empty.
int COvWebDownloader::SettleFileName(CString& path, const CString& url, const CString& contentType,
                                     CString& name, bool& changed) {
    changed = false;
    const CString folder = PathFolder(path);
    name = PathFileName(path);
    CString extension;
    if (name.IsEmpty()) {
        // No name in the path: the address's, with the content type's extension when it has no
        // usable one.
        name = NameFromAddress(url);
        if (name.IsEmpty())
            return 0;
        changed = true;
        if (!IsUsableExtension(Extension(name)))
            name = WithExtension(name, ExtensionOfContentType(contentType));
    } else {
        extension = Extension(name);
        bool fromAddress = false;
        if (extension.IsEmpty()) {
            extension = Extension(NameFromAddress(url));
            fromAddress = true;
        }
        // Tests the path's own extension or, lacking one, the address's. Only when that one is
        // unusable does the content type decide.
        if (!IsUsableExtension(extension)) {
            name = WithExtension(name, ExtensionOfContentType(contentType));
            changed = true;
        } else if (fromAddress) {
            name = WithExtension(name, extension);
            changed = true;
        }
    }
    if (!changed)
        return 1;
    path = PathJoinInside(folder, name);
    return path.IsEmpty() ? 0 : 1;
}

// Prepares the target before the body is saved: folder, final name, then the list entry and the
// stored record. Answers 1 with path possibly changed, or 0 with error filled.
int COvWebDownloader::OnDownloadFileStart(CURLItem& item, CString& path, CString headers, CString& error) {
    try {
        // The closing slash leaves the name part empty, so SettleFileName takes the name from the
        // address.
        if (path.IsEmpty())
            path = PathCombine(GetAppFolder(), L"apptmp") + L"/";
        if (!COXAppUtility::CreateDerectory(PathFolder(path))) {
            error = L"创建文件保存目录失败";
            return 0;
        }
        COXHttpResponse response;
        response.Parse(headers);
        CString name;
        bool changed = false;
        if (!SettleFileName(path, item.m_strURL, response.GetContentType(), name, changed)) {
            error = L"无效的文件名";
            return 0;
        }
        CString extension = Extension(name);
        if (extension.IsEmpty()) {
            error = CString(FormatText(L"下载文件:%s,附件文件扩展名为空", item.m_strURL));
            g_AppLogger.LogError(L"%s", error);
            return 0;
        }
        const int isPicture = COvSpiderHelper::IsPictureFile(extension) ? 1 : 0;
        COXObject row;
        if (changed) {
            row.SetAt(L"ATTNAME", name);
            row.SetAt(L"FILENAME", name);
        }
        row.SetAt(L"ATTTYPE", COXStringHelper::toString(isPicture));
        // The record gets the path in relative form, while the list entry below keeps the path as
        // used for saving.
        row.SetAt(L"SAVEPATH", COXAppUtility::GetRelativeFilePath(path));
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            if (ISpiderAttachment* attachment = FindListed(static_cast<int>(item.m_pUserData))) {
                if (changed) {
                    attachment->SetAttName(name);
                    attachment->SetFileName(name);
                }
                attachment->SetAttType(isPicture);
                attachment->SetSavePath(path);
            }
        }
        // The stored record is updated only when the name was changed, and after the lock is left,
        // so the facade is not called with m_csList held.
        if (changed) {
            if (ISpiderObject* facade = Facade())
                facade->UpdateSpiderAttachment(item.m_nFlag, &row, nullptr);
        }
        return 1;
    } catch (...) {
        LogUnknownError(L"OnDownloadFileStart");
        error = L"无效的文件名";
    }
    return 0;
}

// Counts the file, queues its upload and releases the entry, then goes on with the next download
// on the same slot.
void COvWebDownloader::OnDownloadFileComplete(CURLItem& item, CString path, unsigned long bytes) {
    try {
        const int index = static_cast<int>(item.m_pUserData);
        PostLog(item.m_nFlag, kLogDone, static_cast<LPARAM>(bytes));
        std::unique_ptr<_tagAttToDBItem> entry;
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            if (ISpiderAttachment* attachment = FindListed(index)) {
                attachment->SetDownloadStatus(2);
                // The upload entry copies its values because the attachment is released below,
                // possibly before the upload worker gets to it. It stays null when the attachment
                // is no longer listed, and then nothing is queued.
                entry = std::make_unique<_tagAttToDBItem>();
                entry->nAttID = attachment->GetAttID();
                entry->strLocalPath = path;
                entry->bSaveToDB = attachment->GetSaveMethod() == 1 ? 1 : 0;
                entry->nCompactFlag = attachment->GetCompactFlag();
            }
        }
        m_nSuccesses.fetch_add(1);
        PostSummary();
        // The pause runs while the slot is still held, so it also delays this worker's next
        // download. A stop during the pause means the file is not queued.
        if (entry && Facade() && Pause(ReadPauseParam(kAttPauseParam, kDefaultAttPause)))
            QueueUpload(std::move(entry));
        ReleaseListed(index);
    } catch (...) {
        LogUnknownError(L"OnDownloadFileComplete");
    }
    // Stands outside the try so that an exception above cannot lose the worker slot;
    // OnDownloadFileFail does the same.
    ContinueDownloads();
}

void COvWebDownloader::OnDownloadFileFail(CURLItem& item, CString error) {
    try {
        FinishFailed(static_cast<int>(item.m_pUserData), item.m_nFlag, error);
    } catch (...) {
        LogUnknownError(L"OnDownloadFileFail");
    }
    ContinueDownloads();
}

// Common end of a failed download, for requests that never started and for those the client
// reports. The count is raised before the summary so that the summary includes this failure, and
// the entry is released last.
void COvWebDownloader::FinishFailed(int index, int attId, const CString& error) {
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        if (ISpiderAttachment* attachment = FindListed(index))
            attachment->SetDownloadStatus(3);
    }
    PostLog(attId, kLogFailed, reinterpret_cast<LPARAM>(new CString(error)));
    if (ISpiderObject* facade = Facade())
        facade->SetSpiderAttachmentFailed(attId, nullptr);
    m_nFailures.fetch_add(1);
    PostSummary();
    ReleaseListed(index);
}

// ---- Uploads.

void COvWebDownloader::QueueUpload(std::unique_ptr<_tagAttToDBItem> entry) {
    {
        ScopedLock<CCriticalSection> guard(m_csQueue);
        m_uploads.push_back(std::move(entry));
    }
    bool start = false;
    {
        ScopedLock<CCriticalSection> guard(m_csWorker);
        if (!m_bUploadWorker && !m_bStopping.load()) {
            m_bUploadWorker = 1;
            start = true;
        }
    }
    // Clearing the flag after a failed start lets the next queued entry try again; this one stays
    // in the queue until then.
    if (start && !StartClientThread([this] { DoDownloadJob(0, 1); })) {
        ScopedLock<CCriticalSection> guard(m_csWorker);
        m_bUploadWorker = 0;
    }
}

// Uploads entries in queue order, with a pause before each. The try sits inside the outer loop, so
// an exception costs the entry in hand and the worker goes on with the rest.
void COvWebDownloader::RunUploadWorker() {
    for (;;) {
        try {
            while (Pause(ReadPauseParam(kUploadPauseParam, kDefaultUploadPause))) {
                std::unique_ptr<_tagAttToDBItem> entry;
                {
                    // The lock covers only the removal, so downloads can queue more files during a
                    // slow upload. An entry whose attempts all fail is not put back.
                    ScopedLock<CCriticalSection> guard(m_csQueue);
                    if (m_uploads.empty())
                        break;
                    entry = std::move(m_uploads.front());
                    m_uploads.pop_front();
                }
                ISpiderObject* facade = Facade();
                for (int attempt = 0; facade && attempt < kUploadAttempts; ++attempt) {
                    CString error;
                    if (facade->PutSpiderAttachment(entry->nAttID, entry->strLocalPath, entry->bSaveToDB,
                                                    entry->nCompactFlag, &error))
                        break;
                    g_AppLogger.LogDebug(L"上传附件:%d:%s已失败:%s", entry->nAttID, entry->strLocalPath,
                                         error);
                    // No pause follows the last attempt, so n attempts have at most n - 1 pauses
                    // between them. A stop ends the retries at once.
                    if (attempt + 1 < kUploadAttempts &&
                        !Pause(ReadPauseParam(kUploadRetryPauseParam, kDefaultUploadRetryPause)))
                        break;
                }
            }
        } catch (...) {
            LogUnknownError(L"DoDownloadJob");
        }
        // The queue is looked at and the flag cleared under both locks, so an entry queued
        // meanwhile either is seen here or finds the flag clear and starts a worker.
        ScopedLock<CCriticalSection> worker(m_csWorker);
        ScopedLock<CCriticalSection> queue(m_csQueue);
        if (m_uploads.empty() || m_bStopping.load()) {
            m_bUploadWorker = 0;
            return;
        }
    }
}
