/*
 * Runs a list of attachment downloads on a bounded number of workers, names and stores the files,
 * and hands finished ones to an upload worker. An attachment is taken in hand by id, listed with
 * status 0 and marked 1 when a worker starts it. The client's notifications carry it on: the start
 * settles its path, the end renames the part file or fails the download, and the worker's place
 * passes to the next entry. m_csList guards the list, the worker count and the ids in hand; the
 * upload queue and its worker flag have their own locks.
 */
#include "OvSpiderMod/engine/download/OvWebDownloader.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"

IMPLEMENT_DYNCREATE(COvWebDownloader, CObject)

namespace {

// Request item fields the downloader keeps with each attempt (the client never reads them).
// m_pUserData: the download index; m_nFlag: AttID; m_nParam: the expected size; m_nLevel: the
// last percentage posted + 1.

// The download log's messages, in the language the program runs in.
CString DownloadText(const wchar_t* id, const wchar_t* defaultText) {
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_DOWNLOADLIST");
}

CString PageNotFileText() {
    return DownloadText(L"ID_DOWNLOADLIST_PAGENOTFILE", L"附件地址转到了网页:%s(可能需要重新登录),没有保存");
}

CString SiteDeletedText() {
    return DownloadText(L"ID_DOWNLOADLIST_SITEDELETED", L"站点已删除,附件没有下载");
}

// How much of a file's start is read to tell a web page.
constexpr std::size_t kPageHeadBytes = 64 * 1024;
// How much of a web page in a file's place is read to find a log-on form: styles and scripts
// may put the form far down the page.
constexpr std::size_t kFormPageBytes = 8 << 20;

// The first bytes of a written file, at most limit.
std::string FileHead(const CString& path, std::size_t limit) {
    // The buffer takes the smaller of the limit and the file's size, so a short file does not cost
    // the whole limit. When the size cannot be read the limit stands, and gcount cuts the result
    // to what was read, which is nothing for a file that does not open.
    std::error_code error;
    const auto size = std::filesystem::file_size(ToFsPath(path), error);
    if (!error)
        limit = std::min<std::size_t>(limit, size);
    std::ifstream in(ToFsPath(path), std::ios::binary);
    std::string head(limit, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return head;
}

// True when bytes open as markup: "<" after a UTF-8 byte-order mark and blanks.
bool OpensAsMarkup(std::string_view bytes) {
    // The mark is not among the blanks skipped below, so it has to go first. "\r\n <html>" opens
    // as markup, "%PDF-1.4" does not, and neither do empty or all-blank bytes.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n\f");
    return first != std::string_view::npos && bytes[first] == '<';
}

void LogUnknownError(const wchar_t* function) {
    g_AppLogger.LogError(L"Spider client unknown error in function %s", function);
}

// The file name an address gives: its last part (fragment dropped) as a valid file name; "index"
// for ".", ".." and names holding control characters; empty when the address ends in "/".
CString NameFromAddress(const CString& url) {
    CString address = url;
    // The fragment is cut before the helper sees the address: "/f/a.pdf#page=2" is passed on as
    // "/f/a.pdf".
    int hash = address.Find(L'#');
    if (hash >= 0)
        address = address.Left(hash);
    CString name = COXStringHelper::MakeValidFileName(COXAppUtility::GetFileNameFromFileUrl(address));
    if (name.IsEmpty())
        return name;
    // Checked on the name as the helper made it, because "." and ".." would name a folder once
    // joined to a path.
    bool control = false;
    for (wchar_t c : name.view())
        if (c < 0x20 || c == 0x7F)
            control = true;
    if (control || name == L"." || name == L"..")
        return L"index";
    return name;
}

// Callers count on the extension coming without its dot: they cut its length plus one from a name
// to get the stem.
CString Extension(const CString& name) {
    return COXAppUtility::GetFileExtFromFilePath(name);
}

// "%XY" escapes read as bytes in the charset (the ANSI code page when it names none known); empty
// when the bytes are not text of that charset.
CString DecodeEscapes(const CString& text, const CString& charset) {
    std::string bytes;
    const std::wstring_view in = text.view();
    for (size_t i = 0; i < in.size(); ++i) {
        // "%E5%B9%B4" gives the bytes E5 B9 B4, one character in UTF-8. A "%" without two hex
        // digits after it is kept as it stands.
        if (in[i] == L'%' && i + 2 < in.size() && HexDigitValue(in[i + 1]) >= 0 &&
            HexDigitValue(in[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigitValue(in[i + 1]) * 16 + HexDigitValue(in[i + 2]));
            i += 2;
        } else {
            bytes += CString(std::wstring(1, in[i])).ToUtf8().view();
        }
    }
    const CString read = COXStringEncoder::PageCharset(charset);
    const std::string converter = read.IsEmpty() ? GetAnsiCodePage() : std::string(read.ToUtf8().GetString());
    // The bytes are checked before they are converted, so a caller gets an empty text and can fall
    // back to another name instead of taking a garbled one.
    if (!IsValidInCharset(bytes, converter.c_str()))
        return CString();
    return COXStringEncoder::mbcsToCString(CStringA(bytes), read);
}

// The bytes of an encoded word's text ("B": Base64; "Q": "=XY" escapes and "_" for a space);
// false when the text is not of that form.
bool EncodedWordBytes(std::wstring_view text, wchar_t encoding, std::string& bytes) {
    if (encoding == L'B' || encoding == L'b') {
        unsigned int buffer = 0;
        int bits = 0;
        // The padding at the end carries no bits, so it is left out; a "=" anywhere else has no
        // value and makes the text invalid.
        size_t end = text.size();
        while (end > 0 && text[end - 1] == L'=')
            --end;
        for (size_t i = 0; i < end; ++i) {
            const wchar_t c = text[i];
            int value = -1;
            if (c >= L'A' && c <= L'Z')
                value = c - L'A';
            else if (c >= L'a' && c <= L'z')
                value = c - L'a' + 26;
            else if (c >= L'0' && c <= L'9')
                value = c - L'0' + 52;
            else if (c == L'+')
                value = 62;
            else if (c == L'/')
                value = 63;
            if (value < 0)
                return false;
            // Each character adds six bits, and a byte is taken out once eight are there. "YWI="
            // has the values 24, 22 and 8, which give the bytes 0x61 and 0x62; the two bits left
            // over are dropped. The mask keeps old bits from piling up in the buffer.
            buffer = ((buffer << 6) | static_cast<unsigned int>(value)) & 0xFFFFFF;
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes += static_cast<char>((buffer >> bits) & 0xFF);
            }
        }
        return true;
    }
    if (encoding != L'Q' && encoding != L'q')
        return false;
    // "a=20b_c" gives "a b c". A "=" needs two hex digits after it, and the rest must be printable
    // ASCII, so a raw space or a non-ASCII character makes the whole word invalid.
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'_') {
            bytes += ' ';
        } else if (c == L'=') {
            if (i + 2 >= text.size() || HexDigitValue(text[i + 1]) < 0 || HexDigitValue(text[i + 2]) < 0)
                return false;
            bytes += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else if (c > 0x20 && c < 0x7F) {
            bytes += static_cast<char>(c);
        } else {
            return false;
        }
    }
    return true;
}

// A name written as encoded words ("=?UTF-8?B?...?=", "=?GBK?Q?...?="), as mail programs and
// some servers send it: each word read in its charset ("charset*language" names the charset),
// the white space between two words dropped, other text kept. The name as it came when a word
// names a charset the table does not know or holds no text of it.
CString DecodeEncodedWords(const CString& name) {
    const std::wstring_view in = name.view();
    CString out;
    size_t at = 0;
    bool afterWord = false;
    for (;;) {
        const size_t start = in.find(L"=?", at);
        if (start == std::wstring_view::npos)
            break;
        const size_t question = in.find(L'?', start + 2);
        // The encoding is a single letter, so the next "?" must stand two places after the
        // charset's. In "=?UTF-8?B?5bm0?=.pdf" question is 7, the letter is at 8 and the text
        // starts at 10; its bytes are E5 B9 B4, and ".pdf" is kept behind them. A malformed word
        // ends the search, and the rest stays plain text.
        if (question == std::wstring_view::npos || question + 2 >= in.size() || in[question + 2] != L'?')
            break;
        // The end is looked for from the first character of the text, because the text of a "Q"
        // word may open with "=", and the "?" before it would otherwise be taken for the closing
        // "?=".
        const size_t end = in.find(L"?=", question + 3);
        if (end == std::wstring_view::npos)
            break;
        std::wstring_view charset = in.substr(start + 2, question - start - 2);
        charset = charset.substr(0, charset.find(L'*'));
        std::string bytes;
        if (!EncodedWordBytes(in.substr(question + 3, end - question - 3), in[question + 1], bytes))
            return name;
        const CString read = COXStringEncoder::PageCharset(CString(std::wstring(charset)));
        if (read.IsEmpty() || !IsValidInCharset(bytes, read.ToUtf8().GetString()))
            return name;
        // Before the first word afterWord is false, so text in front of it is kept even when it is
        // only blanks.
        const std::wstring_view between = in.substr(at, start - at);
        if (!afterWord || between.find_first_not_of(L" \t") != std::wstring_view::npos)
            out += CString(std::wstring(between));
        out += COXStringEncoder::mbcsToCString(CStringA(bytes), read);
        at = end + 2;
        afterWord = true;
    }
    return afterWord ? out + CString(std::wstring(in.substr(at))) : name;
}

// An address's extension that names no file type ("img" of "/pic.img?h=200") where the content
// type names one: the content type's is the file's.
bool TypedByContent(const CString& extension, const CString& contentType) {
    // ExtensionOfContentType answers "bin" for a type it does not know, so an unknown type leaves
    // the address's extension in force.
    return !extension.IsEmpty() && COvSpiderHelper::IsUntypedExt(extension) &&
           COvWebDownloader::ExtensionOfContentType(contentType) != L"bin";
}

// name with its trailing dots replaced by "." + extension.
CString WithExtension(CString name, const CString& extension) {
    // Without the trim, "report." and "pdf" would make "report..pdf".
    name.TrimRight(L'.');
    return name + L"." + extension;
}

// A regular file of at least one byte: a download renamed into place (an empty one is never
// renamed, the client fails a download without bytes).
bool IsCompleteFile(const CString& path) {
    std::error_code error;
    const std::filesystem::path file = ToFsPath(path);
    // symlink_status does not follow a link, so a link to a full file does not count as a finished
    // download.
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)) &&
           std::filesystem::file_size(file, error) > 0 && !error;
}

// Removes the file (not following a link); a missing one is no failure.
void RemoveFile(const CString& path) {
    std::error_code error;
    std::filesystem::remove(ToFsPath(path), error);
    if (error)
        g_AppLogger.LogError(L"Cannot remove the file %s: %s", path, CString::FromUtf8(error.message()));
}

// True when path lies below folder (both resolved as far as they exist).
bool IsBelow(const CString& path, const CString& folder) {
    // An empty, relative or root folder is taken to hold nothing. A site folder set to "/"
    // therefore does not admit the whole disk.
    if (folder.IsEmpty() || !PathIsAbsolute(folder))
        return false;
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(ToFsPath(folder), error);
    if (error || root == root.root_path())
        return false;
    const std::filesystem::path file = std::filesystem::weakly_canonical(ToFsPath(path), error);
    if (error)
        return false;
    // The paths are compared part by part, not as text: "/data/spider2/a" against "/data/spider"
    // gives "../spider2/a" and is refused. The folder itself gives "." and is refused too.
    auto rel = file.lexically_relative(root);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// A save path a pending row may name: below the application's attachment folders ("spider",
// "apptmp") or the site's own folder, so that a row never makes the downloader read, remove or
// hand over another file.
bool IsAttachmentPath(const CString& path, const CString& siteFolder) {
    const CString app = GetAppFolder();
    return IsBelow(path, PathCombine(app, L"spider")) || IsBelow(path, PathCombine(app, L"apptmp")) ||
           IsBelow(path, siteFolder);
}

// A static object, so its destructor runs among those of the program's other statics;
// StopWebDownloaderForExit lets its work be ended before that.
COvWebDownloader g_moduleDownloader;

}  // namespace

void ReleaseDownloadLogPayload(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_SPIDER_DOWNLOADLOG || !lParam)
        return;
    // The code sits in the low 16 bits of wParam. A listed attachment, a failure text and a
    // summary text are heap payloads; the other codes posted here carry a length, a percentage or
    // nothing in lParam, which must not be freed.
    switch (static_cast<int>(wParam & 0xFFFF)) {
        case COvWebDownloader::kLogListed:
            reinterpret_cast<ISpiderAttachment*>(lParam)->Release();
            break;
        case COvWebDownloader::kLogFailed:
        case COvWebDownloader::kLogSummary:
            delete reinterpret_cast<CString*>(lParam);
            break;
        default:
            break;
    }
}

COvWebDownloader* GetWebDownloader() {
    return &g_moduleDownloader;
}

void StopWebDownloaderForExit() {
    g_moduleDownloader.StopDownloader(COvWebDownloader::ReadPauseParam(COvWebDownloader::kExitWaitParam,
                                                                       COvWebDownloader::kDefaultExitWait));
}

// ---- The object.

int COvWebDownloader::ReadPauseParam(const wchar_t* name, int defaultValue) {
    return ReadSpiderPauseParam(GetAppInterface(), name, defaultValue);
}

COvWebDownloader::COvWebDownloader() {
    SetRetryTimes(3);
}

COvWebDownloader::~COvWebDownloader() {
    // The flags go up before the client is shut down, so a worker asking for its next download
    // ends instead of starting one. The list is released after the shutdown, because the client's
    // notifications look their entries up in it.
    m_bDraining.store(true);
    m_bStopping.store(true);
    m_stopped.Set();
    ShutdownHttpClient();
    RemoveAllDownloadAtt();
    ScopedLock<CCriticalSection> guard(m_csQueue);
    m_uploads.clear();
}

// Stops in two stages. Draining keeps workers from taking another attachment and gives those in
// flight waitMs to end; stopping, set after the wait, makes pauses and gate waits give up, and the
// client is shut down. Attachments still waiting stay in the list. A negative wait counts as 0.
void COvWebDownloader::StopDownloader(int waitMs) {
    try {
        m_bDraining.store(true);
        m_stopped.Set();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
        while (!IsIdle()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            // The event tells only that some worker ended, so IsIdle is asked again after each
            // wake, and each wait is cut to the time left until the deadline.
            m_workerEnded.Wait(static_cast<DWORD>(left.count()));
        }
        m_bStopping.store(true);
        ShutdownHttpClient();
    } catch (...) {
        LogUnknownError(L"StopDownloader");
    }
}

// The client is started before the flags are lowered, so no worker takes an attachment while there
// is no client to fetch it. No worker is started here: what was left waiting is taken up when the
// next listed download starts one.
void COvWebDownloader::ResumeDownloader() {
    m_stopped.Reset();
    StartHttpClient();
    m_bStopping.store(false);
    m_bDraining.store(false);
}

// The two locks are taken one after the other, not nested. The upload worker counts as work too,
// because a finished download may still have its file to hand over.
bool COvWebDownloader::IsIdle() {
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        if (m_nActiveWorkers > 0)
            return false;
    }
    ScopedLock<CCriticalSection> guard(m_csWorker);
    return !m_bUploadWorker;
}

// insert answers false for an id already in the set, which keeps one row from being fetched or
// uploaded twice at once. Ids of 0 or less stand for files without a row; they are not tracked and
// are accepted each time. A positive id taken here must be given back by ReleaseInHand, or its row
// is refused from then on.
bool COvWebDownloader::TakeInHand(int attId) {
    if (attId <= 0)
        return true;
    ScopedLock<CCriticalSection> guard(m_csList);
    return m_inHand.insert(attId).second;
}

void COvWebDownloader::ReleaseInHand(int attId) {
    if (attId <= 0)
        return;
    ScopedLock<CCriticalSection> guard(m_csList);
    m_inHand.erase(attId);
}

HWND COvWebDownloader::GetDownloadLogWindow() const {
    if (HWND window = m_hLogWindow.load())
        return window;
    return GetDownloaderList();
}

int COvWebDownloader::GetListedCount() {
    ScopedLock<CCriticalSection> guard(m_csList);
    return static_cast<int>(m_list.size());
}

int COvWebDownloader::GetInHandCount() {
    ScopedLock<CCriticalSection> guard(m_csList);
    return static_cast<int>(m_inHand.size());
}

// A facade set on this object goes first; otherwise the application is asked at each call. The
// answer is null without an application or when it offers no such object, so callers have to check
// it.
ISpiderObject* COvWebDownloader::Facade() const {
    if (ISpiderObject* facade = m_pFacade.load())
        return facade;
    IOXWinApp* app = GetAppInterface();
    return app ? dynamic_cast<ISpiderObject*>(app->QueryInterface(L"GUID_OVSPIDEROBJECT")) : nullptr;
}

// Answers whether work may go on, not whether the time has passed. While draining it does not wait
// but still answers true, so uploads already queued are worked off without delay; once stopping is
// set it answers false. With 0 ms it is a plain check of the flag.
bool COvWebDownloader::Pause(int ms) {
    if (m_bStopping.load())
        return false;
    if (ms > 0 && !m_bDraining.load())
        m_stopped.Wait(static_cast<DWORD>(ms));
    return !m_bStopping.load();
}

// The id goes above the 16-bit code: id 5 with code 3 makes (5 << 16) | 3 = 327683. The cast to
// unsigned keeps a negative id from filling the upper bits with ones. When there is no window or
// the post fails the payload is freed here, so the caller gives it up either way.
void COvWebDownloader::PostLog(int id, int code, LPARAM lParam) {
    // The id is not cut: WPARAM is 64 bits wide here.
    const WPARAM wParam =
        (static_cast<WPARAM>(static_cast<unsigned int>(id)) << 16) | static_cast<WPARAM>(code);
    HWND window = GetDownloadLogWindow();
    if (window && PostMessage(window, WM_SPIDER_DOWNLOADLOG, wParam, lParam, ReleaseDownloadLogPayload))
        return;
    ReleaseDownloadLogPayload(WM_SPIDER_DOWNLOADLOG, wParam, lParam);
}

CString COvWebDownloader::GetStatusMessage(unsigned int id) {
    return COvWebSiteSpider::StatusMessageText(id);
}

CString COvWebDownloader::SummaryText(int successes, int failures) {
    return CString(
        FormatText(DownloadText(L"ID_DOWNLOADLIST_SUMMARY", L"下载成功:%d 下载失败:%d").GetString(),
                   successes, failures));
}

// The two counts run on over stops and resumes, so the text sums up the object's whole life, not
// one site's run.
void COvWebDownloader::PostSummary() {
    PostLog(0, kLogSummary,
            reinterpret_cast<LPARAM>(new CString(SummaryText(m_nSuccesses.load(), m_nFailures.load()))));
}

// ---- The list.

ISpiderAttachment* COvWebDownloader::FindListed(int index) {
    Listed* entry = FindEntry(index);
    return entry ? entry->attachment : nullptr;
}

// The caller holds m_csList, and the pointer is good only as long as it does: adding or erasing an
// entry can move the others in the vector.
COvWebDownloader::Listed* COvWebDownloader::FindEntry(int index) {
    for (Listed& entry : m_list)
        if (entry.index == index)
            return &entry;
    return nullptr;
}

// An attachment without an address or a save path, or whose id is already in hand, is passed over
// without a message. The caller keeps its own object, because ListDownload works on a copy.
void COvWebDownloader::AddDownloadAttachment(ISpiderAttachment* attachment,
                                             std::shared_ptr<IAttachmentSite> site) {
    try {
        if (!attachment || attachment->GetFileURL().IsEmpty() || attachment->GetSavePath().IsEmpty())
            return;
        if (TakeInHand(attachment->GetAttID()))
            ListDownload(attachment, std::move(site),
                         COXStringHelper::ParseINT(attachment->GetProp(L"SiteID")));
    } catch (...) {
        LogUnknownError(L"AddDownloadAttachment");
    }
}

// The id must be in hand before this is called. The list owns the copy made here, and whoever
// takes the entry out of the list releases it.
void COvWebDownloader::ListDownload(ISpiderAttachment* attachment, std::shared_ptr<IAttachmentSite> site,
                                    int siteId) {
    try {
        CString savePath = COXAppUtility::GetAbsoluteFilePath(attachment->GetSavePath());
        auto* copy = new SpiderObjects::CSpiderAttachment;
        copy->InitProps(attachment->GetProps());
        copy->SetSavePath(savePath);
        copy->SetDownloadStatus(0);
        int index;
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            index = ++m_nDownloadCounter;
            copy->SetDownloadIndex(index);
            // A name reserved by FreeNamingPath needs its reservation no longer: from here on the
            // listed entry itself keeps the path from being given out again.
            m_named.erase(std::wstring(copy->GetSavePath().view()));
            // Read before the site is moved into the entry on the next statement; the site's own
            // id goes before the one passed in.
            const int ofSite = site ? site->SiteId() : siteId;
            m_list.push_back(
                {index, copy, std::move(site), ofSite, Gate::kNone, false, false, CString(), false, false});
        }
        if (GetDownloadLogWindow()) {
            // The list's own copy, without the proxy password.
            auto* shown = new SpiderObjects::CSpiderAttachment;
            shown->InitProps(copy->GetProps());
            shown->SetProxyUserPswd(L"");
            PostLog(index, kLogListed, reinterpret_cast<LPARAM>(static_cast<ISpiderAttachment*>(shown)));
        }
        int worker = 0;
        {
            // The worker's place is counted under the lock before its thread starts, so two calls
            // at once cannot pass the limit. If the thread does not start, the place is given back
            // below.
            ScopedLock<CCriticalSection> guard(m_csList);
            if (m_nActiveWorkers < m_nMaxWorkers && !m_bDraining.load())
                worker = ++m_nActiveWorkers;
        }
        if (worker && !StartClientThread([this, worker] { DoDownloadJob(worker, 0); })) {
            ScopedLock<CCriticalSection> guard(m_csList);
            --m_nActiveWorkers;
        }
    } catch (...) {
        ReleaseInHand(attachment->GetAttID());
        LogUnknownError(L"AddDownloadAttachment");
    }
}

int COvWebDownloader::DownloadFile(CString url, CString savePath) {
    try {
        SpiderObjects::CSpiderAttachment attachment;
        attachment.SetFileURL(url);
        attachment.SetSavePath(savePath);
        CString name = NameFromAddress(url);
        // The name is set beforehand only for an extension of exactly three characters: "a.pdf" is
        // set, "a.docx" is not, and the name is then settled when the answer arrives.
        if (Extension(name).GetLength() == 3)
            attachment.SetFileName(name);
        AddDownloadAttachment(&attachment);
    } catch (...) {
        LogUnknownError(L"DownloadFile");
    }
    return 1;
}

// The caller holds m_csList. Finding and marking under one hold keeps two workers from taking the
// same entry. The search starts at the front, so the entry listed first goes first, and one put
// back to waiting keeps its place.
ISpiderAttachment* COvWebDownloader::MarkNextWaiting() {
    for (const Listed& entry : m_list) {
        if (entry.attachment->GetDownloadStatus() == 0) {
            entry.attachment->SetDownloadStatus(1);
            return entry.attachment;
        }
    }
    return nullptr;
}

ISpiderAttachment* COvWebDownloader::GetNextAttachmentItem() {
    try {
        ScopedLock<CCriticalSection> guard(m_csList);
        return MarkNextWaiting();
    } catch (...) {
        LogUnknownError(L"GetNextAttachmentItem");
    }
    return nullptr;
}

// Looking for work and giving up the worker's place happen under one lock. ListDownload adds its
// entry under the same lock before it reads the worker count, so a new entry is either found here
// or finds the place free and starts a worker. While draining, nothing is taken and the worker
// ends.
ISpiderAttachment* COvWebDownloader::TakeNextOrEndWorker() {
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        if (!m_bDraining.load()) {
            if (ISpiderAttachment* next = MarkNextWaiting())
                return next;
        }
        if (m_nActiveWorkers > 0)
            --m_nActiveWorkers;
    }
    m_workerEnded.Set();
    return nullptr;
}

// Takes out the first match only. The entry is erased under the lock and its attachment released
// after it, so no release runs with the list locked.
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

void COvWebDownloader::RemoveAllDownloadAtt() {
    try {
        std::vector<Listed> listed;
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            // The entries are swapped out first because ReleaseInHand takes m_csList itself for
            // each id.
            listed.swap(m_list);
        }
        for (const Listed& entry : listed) {
            ReleaseInHand(entry.attachment->GetAttID());
            entry.attachment->Release();
        }
    } catch (...) {
        LogUnknownError(L"RemoveAllDownloadAtt");
    }
}

// Waiting downloads leave the list at once and are reported as failed, while those being fetched
// are only marked and end through their own notifications. Both are counted: two waiting and one
// in flight give 3.
int COvWebDownloader::DropSiteDownloads(const std::set<int>& siteIds) {
    try {
        std::vector<Listed> waiting;
        int inFlight = 0;
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            for (auto it = m_list.begin(); it != m_list.end();) {
                // An entry with a site id of 0 or less belongs to no site and stays, even if the
                // set should hold 0.
                if (it->siteId <= 0 || !siteIds.count(it->siteId)) {
                    ++it;
                } else if (it->attachment->GetDownloadStatus() == 0) {
                    waiting.push_back(std::move(*it));
                    it = m_list.erase(it);
                } else {
                    // Ended by its own notifications (OnDownloadFileStart refuses, the finish
                    // removes what was written).
                    it->dropped = true;
                    ++inFlight;
                    ++it;
                }
            }
        }
        for (const Listed& entry : waiting) {
            const int attId = entry.attachment->GetAttID();
            PostLog(attId, kLogFailed, reinterpret_cast<LPARAM>(new CString(SiteDeletedText())));
            ReleaseInHand(attId);
            entry.attachment->Release();
        }
        if (!waiting.empty() || inFlight)
            g_AppLogger.LogInfo(L"Downloads of deleted sites ended: %d waiting, %d in flight",
                                static_cast<int>(waiting.size()), inFlight);
        return static_cast<int>(waiting.size()) + inFlight;
    } catch (...) {
        LogUnknownError(L"DropSiteDownloads");
    }
    return 0;
}

bool COvWebDownloader::IsDropped(int index) {
    ScopedLock<CCriticalSection> guard(m_csList);
    const Listed* entry = FindEntry(index);
    return entry && entry->dropped;
}

// ---- Workers.

int COvWebDownloader::DoDownloadJob(int argument, int type) {
    (void)argument;
    if (type == 0)
        ContinueDownloads();
    else
        RunUploadWorker();
    return 1;
}

// A worker is a chain of calls, not a thread that stays. Once a download has started this returns,
// and the notification of its end calls it again for the next one. The loop goes round only for
// downloads that failed before their request went out.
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

// Answers 1 when the request is on its way, so its notifications carry the worker's place on. It
// answers 0 when the download has already been finished as failed; the attachment may then be
// gone, and the caller must not touch it.
int COvWebDownloader::StartDownload(ISpiderAttachment* attachment) {
    CURLItem item;
    CString path;
    int index, attId;
    std::shared_ptr<IAttachmentSite> site;
    bool alone = false, dropped = false;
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
        if (Listed* entry = FindEntry(index)) {
            site = entry->site;
            alone = entry->alone;
            dropped = entry->dropped;
        }
    }
    if (dropped) {
        FinishFailed(index, attId, SiteDeletedText());
        return 0;
    }
    item.m_pUserData = static_cast<std::uintptr_t>(index);
    item.m_nFlag = attId;
    Gate gate = Gate::kNone;
    if (site) {
        COvSpiderHelper::AddSiteHeaderLines(item.m_strReqHeaders, site->HeaderLines());
        auto stopped = [this] { return m_bStopping.load(); };
        if (alone) {
            // Long enough for every request out to end by its own time-out and retries.
            const auto bound = std::chrono::milliseconds(
                static_cast<long long>(GetSettings().reqHtmlTimeOut) * (RetryTimes() + 1));
            // A failed log-on leaves the gate open, so the entry's gate stays kNone and
            // FinishFailed gives nothing back.
            if (!site->CloseAndLogOn(stopped, bound)) {
                FinishFailed(
                    index, attId,
                    DownloadText(L"ID_DOWNLOADLIST_RELOGONFAIL", L"登录已失效,重新登录失败,附件没有下载"));
                return 0;
            }
            gate = Gate::kAlone;
        } else {
            if (!site->Enter(stopped)) {
                FinishFailed(index, attId, DownloadText(L"ID_DOWNLOADLIST_STOPPED", L"下载已停止"));
                return 0;
            }
            gate = Gate::kEntered;
        }
        // The hold is noted before the request goes out, because the answer may arrive on another
        // thread, and ReleaseGate there learns from the entry whether to leave or to open the
        // gate.
        ScopedLock<CCriticalSection> guard(m_csList);
        if (Listed* entry = FindEntry(index))
            entry->gate = gate;
    }
    if (GetFileFromUrlEx(item, path))
        return 1;
    // This also gives back the gate noted above; otherwise the site's other requests could wait on
    // a download that never went out.
    FinishFailed(index, attId, DownloadText(L"ID_DOWNLOADLIST_STARTFAIL", L"下载线程启动失败"));
    return 0;
}

// The hold is read and cleared in one step under the lock, so a second call for the same download
// does nothing. FinishFailed relies on this, since the notifications have often released the gate
// before it. The site is called after the list lock is let go.
void COvWebDownloader::ReleaseGate(int index) {
    std::shared_ptr<IAttachmentSite> site;
    Gate gate = Gate::kNone;
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        if (Listed* entry = FindEntry(index)) {
            site = entry->site;
            gate = entry->gate;
            entry->gate = Gate::kNone;
        }
    }
    if (!site)
        return;
    if (gate == Gate::kEntered)
        site->Leave();
    else if (gate == Gate::kAlone)
        site->Open();
}

// Grants one more try only. alone is set here and not cleared again, so a file that meets the
// log-on form even after a fresh log-on fails instead of going round without end. Status 0 puts
// the entry back among the waiting ones; its id stays in hand and no failure is counted.
bool COvWebDownloader::RequeueAfterLogon(int index) {
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        Listed* entry = FindEntry(index);
        if (!entry || !entry->sessionLost || entry->alone || entry->dropped || m_bDraining.load())
            return false;
        entry->sessionLost = false;
        entry->alone = true;
        entry->attachment->SetDownloadStatus(0);
    }
    CString savePath;
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        if (ISpiderAttachment* attachment = FindListed(index))
            savePath = attachment->GetSavePath();
    }
    const CString temporary = savePath.IsEmpty() ? CString() : TemporaryDownloadPath(savePath);
    if (!temporary.IsEmpty())
        RemoveFile(temporary);
    return true;
}

// The cheap look goes first: unless the answer was declared as HTML, the first 64 KB must open as
// markup before up to 8 MB are read and searched for the form. A download without a site is not
// tested. A hit only marks the entry; the failure path then decides whether it goes again.
bool COvWebDownloader::AnsweredWithLogonForm(const CURLItem& item, const CString& path) {
    const int index = static_cast<int>(item.m_pUserData);
    std::shared_ptr<IAttachmentSite> site;
    bool html = false;
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        if (Listed* entry = FindEntry(index)) {
            site = entry->site;
            html = entry->htmlAnswer;
        }
    }
    if (!site)
        return false;
    if (!html && !OpensAsMarkup(FileHead(path, kPageHeadBytes)))
        return false;
    if (!site->IsLogonForm(item, CString::FromUtf8(FileHead(path, kFormPageBytes))))
        return false;
    // The entry is looked up anew, since a pointer from the first hold is no longer good once the
    // lock has been let go.
    ScopedLock<CCriticalSection> guard(m_csList);
    if (Listed* entry = FindEntry(index))
        entry->sessionLost = true;
    return true;
}

void COvWebDownloader::AdjustRequestSettings(const CURLItem& item, HttpClientSettings& settings) {
    std::shared_ptr<IAttachmentSite> site;
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        if (Listed* entry = FindEntry(static_cast<int>(item.m_pUserData)))
            site = entry->site;
    }
    // One origin may be the server of several sites, each with a user of its own: a download
    // answers a 401 with its own site's log-on only.
    settings.serverLogons.clear();
    if (!site)
        return;
    CString siteURL, user, password;
    site->ServerLogon(siteURL, user, password);
    HttpClientSettings::ServerLogon logon;
    // Without a user, or when no log-on can be made from the address, the list stays empty and the
    // download carries no server log-on at all.
    if (!user.IsEmpty() && MakeServerLogon(siteURL, user, password, logon))
        settings.serverLogons.push_back(std::move(logon));
}

// ---- Notifications.

void COvWebDownloader::OnHttpClientIdle() {
    try {
        {
            // An idle client does not mean the list is done: an entry still waiting (0) or being
            // fetched (1) holds the message back.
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
        // A length below 0 becomes 0, which makes OnReceiveFileProgress report bytes instead of a
        // percentage.
        int length = std::max(0, response.GetContentLength());
        item.m_nParam = length;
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
            // Worked out in a wider type, because total * 100 overflows an int from about 21 MB
            // on. 50 of 200 bytes give 25 percent and a level of 26; the added 1 tells "0 percent
            // posted" from "nothing posted yet". A body longer than announced stays at 100.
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

CString COvWebDownloader::ExtensionOfContentType(const CString& contentType) {
    // The parts are looked for anywhere in the type, in table order, and the first hit wins:
    // "image/svg+xml; charset=utf-8" gives "svg". An empty or unlisted type gives "bin", which
    // TypedByContent reads as "not known".
    static const struct {
        const wchar_t* part;
        const wchar_t* extension;
    } kTypes[] = {{L"/jpeg", L"jpg"},
                  {L"/png", L"png"},
                  {L"/gif", L"gif"},
                  {L"/webp", L"webp"},
                  {L"/bmp", L"bmp"},
                  {L"/svg", L"svg"},
                  {L"/avif", L"avif"},
                  {L"/tiff", L"tif"},
                  {L"icon", L"ico"},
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

// One to five ASCII letters or digits: "7z" and "docx" pass, "torrent" is too long, and "2-final"
// holds a character that is not allowed.
int COvWebDownloader::IsUsableExtension(const CString& extension) {
    if (extension.IsEmpty() || extension.GetLength() > 5)
        return 0;
    for (wchar_t c : extension.view())
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            return 0;
    return 1;
}

// The download must have been redirected, the answer must be HTML, and the address asked for must
// not name a page itself. "/down?id=5" that ends at an HTML page is refused, while "/notes.html"
// is a file that may be HTML.
bool COvWebDownloader::IsRedirectedToPage(const CString& address, bool redirected,
                                          const CString& contentType) {
    if (!redirected || COXStringHelper::MakeLower(contentType).Find(L"text/html") < 0)
        return false;
    CString path = address;
    // The query is cut before the extension is read, so "/a.pdf?next=b.html" counts as a PDF
    // address and not as a page.
    const int query = path.FindOneOf(L"?#");
    if (query >= 0)
        path = path.Left(query);
    const CString extension = COXStringHelper::MakeLower(Extension(NameFromAddress(path)));
    for (const wchar_t* page : {L"htm", L"html", L"shtml", L"xhtml"})
        if (extension == page)
            return false;
    return true;
}

// The extended form ("filename*") goes before the plain one. What either gives is reduced to a
// bare file name, and the answer is empty when the headers offer none that can be used.
CString COvWebDownloader::ContentDispositionName(const CString& headers) {
    CString line = COXRegExpression::GetFirstMatchValue(headers, L"(?im)^content-disposition[ \\t]*:(.*)$");
    // The header's own line only: the pattern's dot also takes the lines after it.
    const int lineEnd = line.FindOneOf(L"\r\n");
    if (lineEnd >= 0)
        line.Truncate(lineEnd);
    if (line.IsEmpty())
        return CString();
    CString name;
    // charset'language'escaped bytes, quoted by some servers.
    CString extended = COXRegExpression::GetFirstMatchValue(line, L"(?i)\\bfilename\\*\\s*=\\s*([^;]+)");
    extended.Trim();
    extended.Trim(L'"');
    // In "UTF-8''a%20b.pdf" first is 5 and second is 6, so the charset is "UTF-8" and the name
    // starts at 7. Without a charset before the first quote, or without the second quote, the
    // plain form below is tried.
    const int first = extended.Find(L'\'');
    const int second = first < 0 ? -1 : extended.Find(L'\'', first + 1);
    if (first > 0 && second > first)
        name = DecodeEscapes(extended.Mid(second + 1), extended.Left(first));
    if (name.IsEmpty()) {
        // The pattern wants "=" right after the word and its blanks, so it does not match
        // "filename*=".
        name = COXRegExpression::GetFirstMatchValue(line,
                                                    L"(?i)\\bfilename\\s*=\\s*(?:\"([^\"]*)\"|([^;\\s]+))");
        // Encoded words ("=?UTF-8?B?...?="), as mail programs write a name.
        const CString words = name.Find(L"=?") >= 0 ? DecodeEncodedWords(name) : name;
        if (words != name) {
            name = words;
        } else if (name.Find(L'%') >= 0) {
            // A name sent as escaped UTF-8 bytes ("%E5%B9%B4.xlsx"), as browsers read it.
            const CString decoded = DecodeEscapes(name, L"UTF-8");
            if (!decoded.IsEmpty())
                name = decoded;
        }
    }
    name.Trim();
    // Folders in the offered name are cut off for both kinds of slash: "docs\x/a.pdf" leaves
    // "a.pdf", which then goes into the download's own folder.
    const int slash = std::max(name.ReverseFind(L'/'), name.ReverseFind(L'\\'));
    if (slash >= 0)
        name = name.Mid(slash + 1);
    name = COXStringHelper::MakeValidFileName(name);
    bool control = false;
    for (wchar_t c : name.view())
        control = control || c < 0x20 || c == 0x7F;
    // A name that cannot be used gives empty here, not "index" as in NameFromAddress, so that
    // SettleFileName falls back to the path's or the address's name.
    if (control || name == L"." || name == L"..")
        return CString();
    return name;
}

// A name in the path with a usable extension is kept. Otherwise the server's offered name is taken
// if its extension is usable, then the path's name with an extension from the address or the
// content type; a path without a name takes the address's. changed tells the caller that the row
// needs the new name. 0 means that no name, or no path inside the folder, came of it.
int COvWebDownloader::SettleFileName(CString& path, const CString& url, const CString& contentType,
                                     CString& name, bool& changed, const CString& offered) {
    changed = false;
    const CString folder = PathFolder(path);
    name = PathFileName(path);
    if (!offered.IsEmpty() && !IsUsableExtension(Extension(name)) && IsUsableExtension(Extension(offered))) {
        // The server's own name, where the path's would take one from the content type.
        name = offered;
        changed = true;
        path = PathJoinInside(folder, name);
        return path.IsEmpty() ? 0 : 1;
    }
    CString extension;
    if (name.IsEmpty()) {
        // No name in the path: the address's, with the content type's extension when it has no
        // usable one.
        name = NameFromAddress(url);
        if (name.IsEmpty())
            return 0;
        changed = true;
        if (TypedByContent(Extension(name), contentType)) {
            // For "pic.img" answered as image/png, 7 - 3 - 1 = 3 characters are kept, and "pic"
            // becomes "pic.png".
            name.Truncate(name.GetLength() - Extension(name).GetLength() - 1);
            name = WithExtension(name, ExtensionOfContentType(contentType));
        } else if (!IsUsableExtension(Extension(name))) {
            name = WithExtension(name, ExtensionOfContentType(contentType));
        }
    } else {
        extension = Extension(name);
        bool fromAddress = false;
        // A path "report" with an address ending in "f.docx" becomes "report.docx". When the
        // address's extension names no file type and the content type does, it is emptied, so that
        // the next test takes the content type's.
        if (extension.IsEmpty()) {
            extension = Extension(NameFromAddress(url));
            fromAddress = true;
            if (TypedByContent(extension, contentType))
                extension.Empty();
        }
        if (!IsUsableExtension(extension)) {
            // The odd extension is kept as part of the name and the new one goes behind it:
            // "v1.2-final" answered as application/pdf becomes "v1.2-final.pdf".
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

// Decides from the answer's headers whether the body is written and where. On 1 path has become
// the part file's; on 0 error holds the text for the log. The refusals for a deleted site, an
// ended session and a web page come first, so a refused answer changes neither the attachment's
// name nor its row.
int COvWebDownloader::OnDownloadFileStart(CURLItem& item, CString& path, CString headers, CString& error) {
    try {
        // The trailing slash makes a path without a file name, so SettleFileName takes the name
        // from the server or the address.
        if (path.IsEmpty())
            path = PathCombine(GetAppFolder(), L"apptmp") + L"/";
        if (!COXAppUtility::CreateDerectory(PathFolder(path))) {
            error = DownloadText(L"ID_DOWNLOADLIST_MAKEFOLDERFAIL", L"创建文件保存目录失败");
            return 0;
        }
        COXHttpResponse response;
        response.Parse(headers);
        CString address = item.m_strURL;
        std::shared_ptr<IAttachmentSite> site;
        bool dropped = false;
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            if (Listed* entry = FindEntry(static_cast<int>(item.m_pUserData))) {
                address = entry->attachment->GetFileURL();
                site = entry->site;
                dropped = entry->dropped;
            }
        }
        if (dropped) {
            error = SiteDeletedText();
            return 0;
        }
        // This has to come before the general page test, which would refuse the answer without
        // marking the session as lost, and the file would then not be fetched again after a
        // log-on.
        if (site && site->IsSessionLost(item)) {
            // The site's session ended: the file goes again alone after a log-on.
            ScopedLock<CCriticalSection> guard(m_csList);
            if (Listed* entry = FindEntry(static_cast<int>(item.m_pUserData)))
                entry->sessionLost = true;
            error = CString(FormatText(PageNotFileText().GetString(), item.m_strURL));
            return 0;
        }
        // The listed address is the one judged here, because the question is whether a page was
        // asked for, not where the redirect led.
        if (IsRedirectedToPage(address, item.m_bRedirected != 0, response.GetContentType())) {
            error = CString(FormatText(PageNotFileText().GetString(), item.m_strURL));
            return 0;
        }
        CString name;
        bool changed = false;
        if (!SettleFileName(path, item.m_strURL, response.GetContentType(), name, changed,
                            ContentDispositionName(headers))) {
            error = DownloadText(L"ID_DOWNLOADLIST_BADFILENAME", L"无效的文件名");
            return 0;
        }
        CString extension = Extension(name);
        if (extension.IsEmpty()) {
            error = CString(FormatText(
                DownloadText(L"ID_DOWNLOADLIST_NOEXTENSION", L"下载文件:%s,附件文件扩展名为空").GetString(),
                item.m_strURL));
            g_AppLogger.LogError(L"%s", error);
            return 0;
        }
        const int isPicture = COvSpiderHelper::IsPictureFile(extension) ? 1 : 0;
        COXObject row;
        if (changed)
            row.SetAt(L"ATTNAME", name);
        bool moved = false;
        {
            // The path is claimed under the list lock, so two downloads of one name part here.
            ScopedLock<CCriticalSection> guard(m_csList);
            // What an earlier attempt of this download wrote is no file of another: it goes, and
            // the attempt keeps the name (a cut-off attempt took "_2", "_3" ... and left its part).
            if (Listed* entry = FindEntry(static_cast<int>(item.m_pUserData));
                entry && !entry->partial.IsEmpty()) {
                RemoveFile(entry->partial);
                entry->partial.Empty();
            }
            // Other downloads see the claim through this entry's status 1 and its save path.
            // Choosing the path and SetSavePath below must therefore stay under the same hold of
            // the lock.
            const CString free = FreeSavePath(path, static_cast<int>(item.m_pUserData));
            if (free.IsEmpty()) {
                error = CString(FormatText(
                    DownloadText(L"ID_DOWNLOADLIST_FILEEXISTS", L"文件:%s 已存在").GetString(), path));
                return 0;
            }
            moved = free != path;
            path = free;
            if (ISpiderAttachment* attachment = FindListed(static_cast<int>(item.m_pUserData))) {
                if (changed)
                    attachment->SetAttName(name);
                if (changed || moved)
                    attachment->SetFileName(PathFileName(path));
                attachment->SetAttType(isPicture);
                attachment->SetSavePath(path);
            }
        }
        if (changed || moved)
            row.SetAt(L"FILENAME", PathFileName(path));
        row.SetAt(L"ATTTYPE", COXStringHelper::toString(isPicture));
        row.SetAt(L"SAVEPATH", COXAppUtility::GetRelativeFilePath(path));
        // A file that keeps its name and place leaves its database row as it is.
        if (changed || moved) {
            if (ISpiderObject* facade = Facade())
                facade->UpdateSpiderAttachment(item.m_nFlag, &row, nullptr);
        }
        // The file is written beside its place and renamed into it when complete.
        path = TemporaryDownloadPath(path);
        if (path.IsEmpty()) {
            error = DownloadText(L"ID_DOWNLOADLIST_BADFILENAME", L"无效的文件名");
            return 0;
        }
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            if (Listed* entry = FindEntry(static_cast<int>(item.m_pUserData))) {
                // partial lets a further attempt of the same download remove this file before it
                // chooses a path, and htmlAnswer spares AnsweredWithLogonForm the look at the
                // first bytes.
                entry->partial = path;
                entry->htmlAnswer = COXStringHelper::MakeLower(response.GetContentType()).Find(L"html") >= 0;
            }
        }
        return 1;
    } catch (...) {
        LogUnknownError(L"OnDownloadFileStart");
        error = DownloadText(L"ID_DOWNLOADLIST_BADFILENAME", L"无效的文件名");
    }
    return 0;
}

// The gate is given back first, whatever becomes of the file, so the site's other requests do not
// wait for the checks and the rename. Each way out leads to ContinueDownloads, here or through
// OnDownloadFileFail; without that call the worker's place would be neither used nor given back.
void COvWebDownloader::OnDownloadFileComplete(CURLItem& item, CString path, unsigned long bytes) {
    try {
        const int index = static_cast<int>(item.m_pUserData);
        ReleaseGate(index);
        if (IsDropped(index)) {
            // FinishFailed removes what was written.
            FinishFailed(index, item.m_nFlag, SiteDeletedText());
            ContinueDownloads();
            return;
        }
        if (AnsweredWithLogonForm(item, path)) {
            // The session ended: the form is no file; it goes again alone after a log-on.
            OnDownloadFileFail(item, CString(FormatText(PageNotFileText().GetString(), item.m_strURL)));
            return;
        }
        CString finalPath;
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            if (ISpiderAttachment* attachment = FindListed(index))
                finalPath = attachment->GetSavePath();
        }
        std::error_code error;
        // The path handed in must be the part file of the listed save path. If the entry is gone
        // or names another file, nothing is renamed and the download fails.
        if (finalPath.IsEmpty() || TemporaryDownloadPath(finalPath) != path)
            error = std::make_error_code(std::errc::invalid_argument);
        else
            std::filesystem::rename(ToFsPath(path), ToFsPath(finalPath), error);
        if (error) {
            FinishFailed(index, item.m_nFlag,
                         CString(FormatText(
                             DownloadText(L"ID_DOWNLOADLIST_CANNOTSAVE", L"文件:%s 无法保存:%s").GetString(),
                             path, CString::FromUtf8(error.message()))));
            ContinueDownloads();
            return;
        }
        PostLog(item.m_nFlag, kLogDone, static_cast<LPARAM>(bytes));
        std::unique_ptr<_tagAttToDBItem> entry;
        int attId = item.m_nFlag;
        {
            ScopedLock<CCriticalSection> guard(m_csList);
            if (ISpiderAttachment* attachment = FindListed(index)) {
                attachment->SetDownloadStatus(2);
                attId = attachment->GetAttID();
                // What the upload needs is copied while the entry is locked, since the entry is
                // released below, perhaps before the upload runs.
                entry = std::make_unique<_tagAttToDBItem>();
                entry->nAttID = attId;
                entry->strLocalPath = finalPath;
                entry->bSaveToDB = attachment->GetSaveMethod() == 1 ? 1 : 0;
                entry->nCompactFlag = attachment->GetCompactFlag();
            }
        }
        m_nSuccesses.fetch_add(1);
        PostSummary();
        // Without a facade there is nowhere to hand the file, and a stop during the pause skips
        // the upload as well. The id is then released at once; the finished file stays on disk, so
        // QueuePendingAttachments can queue just its upload when the row is read as pending again.
        if (entry && Facade() && Pause(ReadPauseParam(kAttPauseParam, kDefaultAttPause)))
            QueueUpload(std::move(entry));  // in hand until uploaded
        else
            ReleaseInHand(attId);
        ReleaseListed(index);
    } catch (...) {
        LogUnknownError(L"OnDownloadFileComplete");
    }
    ContinueDownloads();
}

// The gate has to be given back before the entry is put back to waiting: the new try closes the
// gate and waits for the requests still out, and this one would be among them.
void COvWebDownloader::OnDownloadFileFail(CURLItem& item, CString error) {
    try {
        const int index = static_cast<int>(item.m_pUserData);
        ReleaseGate(index);
        if (RequeueAfterLogon(index))
            g_AppLogger.LogInfo(L"Attachment %d met its site's log-on form, fetched again after a log-on",
                                item.m_nFlag);
        else
            FinishFailed(index, item.m_nFlag, error);
    } catch (...) {
        LogUnknownError(L"OnDownloadFileFail");
    }
    ContinueDownloads();
}

// Ends a download for good: status 3, part file removed, log informed, id and entry released. The
// save path is copied first because the file is removed outside the lock. Since the entry's
// attachment is released at the end, a caller must not use its pointer afterwards.
void COvWebDownloader::FinishFailed(int index, int attId, const CString& error) {
    ReleaseGate(index);
    CString savePath;
    bool dropped = false;
    {
        ScopedLock<CCriticalSection> guard(m_csList);
        if (Listed* entry = FindEntry(index)) {
            entry->attachment->SetDownloadStatus(3);
            savePath = entry->attachment->GetSavePath();
            dropped = entry->dropped;
        }
    }
    if (!savePath.IsEmpty()) {
        CString temporary = TemporaryDownloadPath(savePath);
        if (!temporary.IsEmpty())
            RemoveFile(temporary);
    }
    PostLog(attId, kLogFailed, reinterpret_cast<LPARAM>(new CString(error)));
    // A download ended by the stop, or of a deleted site, stays pending without counting against
    // its row.
    if (!m_bStopping.load() && !dropped) {
        if (ISpiderObject* facade = Facade())
            facade->SetSpiderAttachmentFailed(attId, nullptr);
    }
    if (!dropped) {
        m_nFailures.fetch_add(1);
        PostSummary();
    }
    ReleaseInHand(attId);
    ReleaseListed(index);
}

// ---- Uploads.

void COvWebDownloader::QueueUpload(std::unique_ptr<_tagAttToDBItem> entry) {
    {
        // The entry is queued before the worker flag is looked at; in the other order a worker
        // that is just ending could leave it behind.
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
    if (start && !StartClientThread([this] { DoDownloadJob(0, 1); })) {
        // With the flag lowered again, the next queued entry tries to start a worker, which then
        // finds this one in the queue as well.
        ScopedLock<CCriticalSection> guard(m_csWorker);
        m_bUploadWorker = 0;
    }
}

// Hands files over one at a time, with a pause before each. After the tries the id is released
// whether or not one succeeded, so the row of a failed upload can be taken up again. A stop ends
// the inner loop through Pause and leaves the rest in the queue.
void COvWebDownloader::RunUploadWorker() {
    for (;;) {
        try {
            while (Pause(ReadPauseParam(kUploadPauseParam, kDefaultUploadPause))) {
                std::unique_ptr<_tagAttToDBItem> entry;
                {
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
                    // The pause comes only between two tries; after the last one the entry is
                    // given up without waiting.
                    if (attempt + 1 < kUploadAttempts &&
                        !Pause(ReadPauseParam(kUploadRetryPauseParam, kDefaultUploadRetryPause)))
                        break;
                }
                ReleaseInHand(entry->nAttID);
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
            m_workerEnded.Set();
            return;
        }
    }
}

// ---- Rows left pending.

bool COvWebDownloader::IsSavePathTaken(const CString& candidate, int index) {
    // The caller holds m_csList. Both the file and its part file must be absent, because a
    // download under way has only the part file on disk. A name that gives no part file counts as
    // taken, and so does a link whose target is missing. The list is asked as well, for paths
    // claimed but not written yet.
    std::error_code error;
    for (const CString& file : {candidate, TemporaryDownloadPath(candidate)})
        if (file.IsEmpty() || std::filesystem::exists(std::filesystem::symlink_status(ToFsPath(file), error)))
            return true;
    for (const Listed& entry : m_list)
        if (entry.index != index && entry.attachment->GetDownloadStatus() == 1 &&
            entry.attachment->GetSavePath() == candidate)
            return true;
    return false;
}

CString COvWebDownloader::FreeSavePath(const CString& path, int index) {
    // The predicate runs here, under the list lock the caller holds.
    return FirstFreePath(path, [&](const CString& candidate)
                                   NO_THREAD_SAFETY_ANALYSIS { return IsSavePathTaken(candidate, index); });
}

CString COvWebDownloader::FirstFreePath(const CString& path,
                                        const std::function<bool(const CString&)>& taken) {
    if (!taken(path))
        return path;
    const CString name = PathFileName(path);
    const CString extension = Extension(name);
    const CString stem = extension.IsEmpty() ? name : name.Left(name.GetLength() - extension.GetLength() - 1);
    // With "a.pdf" taken, "a_2.pdf" is tried, then "a_3.pdf" and so on up to "a_999.pdf"; after
    // that the answer is empty and the caller has to refuse the file.
    for (int n = 2; n < 1000; ++n) {
        CString candidate =
            PathJoinInside(PathFolder(path), CString(FormatText(L"%s_%d", stem, n)) +
                                                 (extension.IsEmpty() ? L"" : L"." + extension));
        if (!candidate.IsEmpty() && !taken(candidate))
            return candidate;
    }
    return CString();
}

// Names a file before its download is listed, so it is stricter than FreeSavePath: the caller's
// own names in given, names reserved earlier and the path of a listed entry of whatever status are
// taken too. The name found stays reserved in m_named until ListDownload or ReleaseNamedPaths
// takes it out.
CString COvWebDownloader::FreeNamingPath(const CString& path, const std::vector<CString>& given) {
    ScopedLock<CCriticalSection> guard(m_csList);
    const CString free = FirstFreePath(path, [&](const CString& candidate) NO_THREAD_SAFETY_ANALYSIS {
        if (IsSavePathTaken(candidate, 0) ||
            std::find(given.begin(), given.end(), candidate) != given.end() ||
            m_named.count(std::wstring(candidate.view())))
            return true;
        for (const Listed& entry : m_list)
            if (entry.attachment->GetSavePath() == candidate)
                return true;
        return false;
    });
    if (!free.IsEmpty())
        m_named.insert(std::wstring(free.view()));
    return free;
}

// For names whose downloads were not listed in the end; without this they would stay reserved.
void COvWebDownloader::ReleaseNamedPaths(const std::vector<CString>& paths) {
    ScopedLock<CCriticalSection> guard(m_csList);
    for (const CString& path : paths)
        m_named.erase(std::wstring(path.view()));
}

// "/d/a.pdf" gives "/d/.a.pdf.part". The part file lies in the same folder, so the final rename
// stays on one file system. The path is worked out anew wherever it is needed and not stored as
// the rule, so a change here also decides which leftovers are found and removed.
CString COvWebDownloader::TemporaryDownloadPath(const CString& path) {
    const CString name = PathFileName(path);
    if (name.IsEmpty())
        return CString();
    return PathJoinInside(PathFolder(path), L"." + name + L".part");
}

// The ids are added to attIds without clearing it. False means that the rows could not be read,
// which the caller can tell from a site without pending rows.
bool COvWebDownloader::ReadSitePendingRows(int siteId, int sheetId, int sheetPos, std::vector<int>& attIds) {
    try {
        ISpiderObject* facade = Facade();
        if (!facade || siteId <= 0)
            return false;
        COXRecordSet rows;
        CString error;
        if (!facade->ReadSpiderPendingAttachments(siteId, sheetId, sheetPos,
                                                  ReadPauseParam(kMaxFailedParam, kDefaultMaxFailed), &rows,
                                                  &error)) {
            g_AppLogger.LogError(L"Read pending attachments of site %d error:%s", siteId, error);
            return false;
        }
        for (int i = 0; i < rows.GetCount(); ++i) {
            COXObject* row = rows.GetAt(i);
            // A sheet without a site column lists the rows of every site's records.
            if (COXStringHelper::ParseINT(row->GetValue(L"SiteID")) != siteId)
                continue;
            const int attId = COXStringHelper::ParseINT(row->GetValue(L"AttID"));
            if (attId > 0)
                attIds.push_back(attId);
        }
        return true;
    } catch (...) {
        LogUnknownError(L"ReadSitePendingRows");
        return false;
    }
}

// A row is marked as failed as often as the bound handed to the pending read: with a bound of 3,
// three times. The first call that fails ends that row, which is then logged and not counted. A
// bound of 0 or less gives up nothing.
int COvWebDownloader::GiveUpPendingRows(const std::vector<int>& attIds) {
    try {
        ISpiderObject* facade = Facade();
        const int bound = ReadPauseParam(kMaxFailedParam, kDefaultMaxFailed);
        if (!facade || bound <= 0 || attIds.empty())
            return 0;
        int given = 0;
        for (const int attId : attIds) {
            bool marked = true;
            for (int i = 0; i < bound && marked; ++i) {
                CString error;
                marked = facade->SetSpiderAttachmentFailed(attId, &error) != 0;
                if (!marked)
                    g_AppLogger.LogError(L"Pending attachment %d of a deleted site not given up:%s", attId,
                                         error);
            }
            given += marked ? 1 : 0;
        }
        g_AppLogger.LogInfo(L"Pending attachments of deleted sites given up: %d", given);
        return given;
    } catch (...) {
        LogUnknownError(L"GiveUpPendingRows");
        return 0;
    }
}

// Answers how many rows were taken up, or -1 when the downloader is draining, has no facade or
// cannot read the rows. With siteId 0 it goes over every site, and siteOf then supplies each row's
// site and folder; a row it refuses is passed over.
int COvWebDownloader::QueuePendingAttachments(int siteId, int sheetId, int sheetPos,
                                              const CString& saveFolder, const SiteOfRow& siteOf) {
    try {
        ISpiderObject* facade = Facade();
        if (!facade || m_bDraining.load())
            return -1;
        COXRecordSet rows;
        CString error;
        if (!facade->ReadSpiderPendingAttachments(siteId, sheetId, sheetPos,
                                                  ReadPauseParam(kMaxFailedParam, kDefaultMaxFailed), &rows,
                                                  &error)) {
            g_AppLogger.LogError(L"Read pending attachments of site %d error:%s", siteId, error);
            return -1;
        }
        int taken = 0;
        for (int i = 0; i < rows.GetCount(); ++i) {
            SpiderObjects::CSpiderAttachment attachment;
            attachment.InitProps(rows.GetAt(i));
            const int attId = attachment.GetAttID();
            if (attId <= 0 || attachment.GetSaveMethod() == 2 || attachment.GetFileURL().IsEmpty() ||
                attachment.GetSavePath().IsEmpty())
                continue;
            const CString path = COXAppUtility::GetAbsoluteFilePath(attachment.GetSavePath());
            const bool inside = IsAttachmentPath(path, saveFolder);
            // For a single site a path outside the folders is refused here and logged. In the pass
            // over every site the decision waits until siteOf has named the row's own folder.
            if (!inside && siteId != 0) {
                g_AppLogger.LogError(
                    L"Pending attachment %d refused, its path is outside the attachment folders: %s", attId,
                    path);
                continue;
            }
            std::shared_ptr<IAttachmentSite> site;
            CString rowFolder;
            const int rowSite = COXStringHelper::ParseINT(attachment.GetProp(L"SiteID"));
            if (siteOf && !siteOf(rowSite > 0 ? rowSite : siteId, site, rowFolder))
                continue;
            // The pass over every site takes a file in its site's own folder too; one outside it
            // (the folder changed since) waits for its site's start, which says so.
            if (!inside && !IsAttachmentPath(path, rowFolder))
                continue;
            if (IsCompleteFile(path)) {
                // Fetched before: only its row is left to mark.
                if (!TakeInHand(attId))
                    continue;
                auto entry = std::make_unique<_tagAttToDBItem>();
                entry->nAttID = attId;
                entry->strLocalPath = path;
                entry->bSaveToDB = attachment.GetSaveMethod() == 1 ? 1 : 0;
                entry->nCompactFlag = attachment.GetCompactFlag();
                QueueUpload(std::move(entry));
                ++taken;
                continue;
            }
            // The id is taken before anything is removed: a download under way for this row has
            // its id in hand, and its part file must not be deleted beneath it.
            if (!TakeInHand(attId))
                continue;
            // What a stopped download left behind goes before the file is fetched again.
            CString temporary = TemporaryDownloadPath(path);
            if (!temporary.IsEmpty())
                RemoveFile(temporary);
            std::error_code ignored;
            // A complete file was dealt with above, so a regular file found here is typically an
            // empty one. Left in place it would count as taken, and the download would be saved as
            // "_2".
            if (std::filesystem::is_regular_file(std::filesystem::symlink_status(ToFsPath(path), ignored)))
                RemoveFile(path);
            attachment.SetSavePath(path);
            ListDownload(&attachment, std::move(site), rowSite > 0 ? rowSite : siteId);
            ++taken;
        }
        if (taken)
            g_AppLogger.LogInfo(L"Attachments of site %d taken up again: %d", siteId, taken);
        return taken;
    } catch (...) {
        LogUnknownError(L"QueuePendingAttachments");
    }
    return -1;
}
