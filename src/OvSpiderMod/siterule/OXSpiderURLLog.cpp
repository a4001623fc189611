/*
 * Holds the crawl queue of a site and remembers which URLs are known from its log (kKnown) or were
 * met in this run (kRun). An added request is checked against these marks, packed into a small
 * QueuedItem and put into the link or the page queue; GetNextUnspiderURL takes it out and unpacks
 * it. Outcomes go on to the facade, which opens and closes the stored log. Load a site before
 * adding its requests, because loading replaces the marks. The queues, marks, counters and packing
 * caches are shared by the crawler threads under m_lock.
 */
#include "OvSpiderMod/siterule/OXSpiderURLLog.h"

#include <atomic>
#include <cstring>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace SpiderObjects {

// The fields of a request that the compact form does not hold itself: the request-header text
// (shared by the rests that carry the same one, as the links of one page do) and the other
// non-empty texts and non-zero numbers, each as a tag byte, a 4-byte length and its bytes (texts
// in UTF-8, the post bytes as they are, numbers as 4 bytes).
struct COXSpiderURLLog::ItemRest {
    // Starts at one for the RestRef that ShareRest puts around a new rest; later copies add to it.
    std::atomic<int> refs{1};
    std::shared_ptr<const std::string> headers;
    std::string fields;
};

COXSpiderURLLog::RestRef::RestRef(const RestRef& other) : m_rest(other.m_rest) {
    if (m_rest)
        m_rest->refs.fetch_add(1, std::memory_order_relaxed);
}

COXSpiderURLLog::RestRef::~RestRef() {
    // The last holder deletes the rest, and acquire-release order makes the other threads' use of
    // it finish first. The count must be atomic because GetNextUnspiderURL drops its reference
    // after m_lock is released.
    if (m_rest && m_rest->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_rest;
}

namespace {

// A new tag needs both a Put call in EncodeRest and a case in DecodeRest, otherwise its field is
// lost between queueing and taking.
enum RestTag : char {
    kSiteName = 1,
    kPostData,
    kPostBytes,
    kBoundary,
    kProxyHost,
    kProxyUser,
    kProxyPassword,
    kSiteParam,
    kExtra,
    kFilePath,
    kHashText,  // a hash that is not 40 upper-case hex digits
    kProxyPort,
    kTaskID,
    kRedirected,
    kFlag,
    kParam,
    kIgnoreCertErrors,
};

// The length is stored in the machine's own byte order, for reading back in the same process. Port
// 8080 under kProxyPort (12) takes nine bytes, on a little-endian machine 0C 04 00 00 00 90 1F 00
// 00.
void PutBytes(std::string& out, RestTag tag, const char* bytes, std::uint32_t length) {
    out += static_cast<char>(tag);
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out.append(bytes, length);
}

void PutText(std::string& out, RestTag tag, const CString& text) {
    // An empty text costs no bytes; Unpack starts from a new CURLItem, so the field then keeps
    // that item's initial value.
    if (text.IsEmpty())
        return;
    std::string bytes = WideToUtf8(text.str());
    PutBytes(out, tag, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void PutNumber(std::string& out, RestTag tag, int value) {
    if (value)
        PutBytes(out, tag, reinterpret_cast<const char*>(&value), sizeof value);
}

// The rest of a request, empty texts and zero numbers left out.
std::string EncodeRest(const CURLItem& item, const CString* hashText) {
    std::string out;
    // The order of the fields is fixed, because ShareRest compares encoded rests byte by byte:
    // equal requests must give equal bytes.
    PutText(out, kSiteName, item.m_strSiteName);
    PutText(out, kPostData, item.m_strPostData);
    if (!item.m_strPostBytes.IsEmpty())
        PutBytes(out, kPostBytes, item.m_strPostBytes.str().data(),
                 static_cast<std::uint32_t>(item.m_strPostBytes.str().size()));
    PutText(out, kBoundary, item.m_strBoundary);
    PutText(out, kProxyHost, item.m_strProxyHost);
    PutText(out, kProxyUser, item.m_strProxyUser);
    PutText(out, kProxyPassword, item.m_strProxyPassword);
    PutText(out, kSiteParam, item.m_strSiteParam);
    PutText(out, kExtra, item.m_strExtra);
    PutText(out, kFilePath, item.m_strFilePath);
    // An empty hash must be written too: without this entry Unpack would take the hash from the
    // binary bytes and return 40 digits instead of the empty text.
    if (hashText) {  // also an empty one
        std::string bytes = WideToUtf8(hashText->str());
        PutBytes(out, kHashText, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    PutNumber(out, kProxyPort, item.m_nProxyPort);
    PutNumber(out, kTaskID, item.m_nTaskID);
    PutNumber(out, kRedirected, item.m_bRedirected);
    PutNumber(out, kFlag, item.m_nFlag);
    PutNumber(out, kParam, item.m_nParam);
    PutNumber(out, kIgnoreCertErrors, item.m_bIgnoreCertErrors);
    return out;
}

// Fills the item's rest fields from an encoded rest; true with hashText when it holds a text hash.
bool DecodeRest(const std::string& rest, CURLItem& item, CString& hashText) {
    bool hasHashText = false;
    // Five bytes are the tag and the length, the least an entry can have; an empty rest ends the
    // loop at once.
    for (std::size_t at = 0; at + 5 <= rest.size();) {
        const RestTag tag = static_cast<RestTag>(rest[at]);
        std::uint32_t length;
        // Copied out because the length can stand at any offset, not just an aligned one.
        std::memcpy(&length, rest.data() + at + 1, sizeof length);
        std::string_view bytes(rest.data() + at + 5, length);
        // Moved on before the switch, so an entry with an unknown tag is passed over by its
        // length.
        at += 5 + length;
        int number = 0;
        // A text of four bytes is copied here as well, which does no harm: only the number cases
        // read it.
        if (length == sizeof number)
            std::memcpy(&number, bytes.data(), sizeof number);
        switch (tag) {
            case kSiteName:
                item.m_strSiteName = CString(Utf8ToWide(bytes));
                break;
            case kPostData:
                item.m_strPostData = CString(Utf8ToWide(bytes));
                break;
            case kPostBytes:
                item.m_strPostBytes = CStringA(std::string(bytes));
                break;
            case kBoundary:
                item.m_strBoundary = CString(Utf8ToWide(bytes));
                break;
            case kProxyHost:
                item.m_strProxyHost = CString(Utf8ToWide(bytes));
                break;
            case kProxyUser:
                item.m_strProxyUser = CString(Utf8ToWide(bytes));
                break;
            case kProxyPassword:
                item.m_strProxyPassword = CString(Utf8ToWide(bytes));
                break;
            case kSiteParam:
                item.m_strSiteParam = CString(Utf8ToWide(bytes));
                break;
            case kExtra:
                item.m_strExtra = CString(Utf8ToWide(bytes));
                break;
            case kFilePath:
                item.m_strFilePath = CString(Utf8ToWide(bytes));
                break;
            case kHashText:
                hashText = CString(Utf8ToWide(bytes));
                hasHashText = true;
                break;
            case kProxyPort:
                item.m_nProxyPort = number;
                break;
            case kTaskID:
                item.m_nTaskID = number;
                break;
            case kRedirected:
                item.m_bRedirected = number;
                break;
            case kFlag:
                item.m_nFlag = number;
                break;
            case kParam:
                item.m_nParam = number;
                break;
            case kIgnoreCertErrors:
                item.m_bIgnoreCertErrors = number;
                break;
        }
    }
    return hasHashText;
}

// Lower-case digits give -1 on purpose: Unpack writes upper-case ones, so a lower-case hash kept
// as bytes would come back as a different text.
int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

}  // namespace

// ---- Hash table. Linear probing over a table of any size (the key's first eight bytes scaled to
// it); it grows by half when three quarters are used, so that a large log keeps few empty slots.

namespace {

// Takes the high half of the 128-bit product, which is start / 2^64 of the table and so always
// below size. With 64 slots a start of 2^63 gives slot 32. This needs no division and no
// power-of-two size.
std::size_t SlotOf(const std::array<std::uint8_t, 20>& key, std::size_t size) {
    std::uint64_t start;
    std::memcpy(&start, key.data(), sizeof start);
    return static_cast<std::size_t>((static_cast<unsigned __int128>(start) * size) >> 64);
}

}  // namespace

// A slot with no marks is empty and ends the search, which works because single keys are never
// removed. The loop has no other end, so it relies on AddMarks keeping a quarter of the slots
// empty.
std::uint8_t COXSpiderURLLog::HashTable::Marks(const HashBytes& key) const {
    const std::size_t size = m_slots.size();
    if (!size)
        return 0;
    for (std::size_t i = SlotOf(key, size);; i = i + 1 == size ? 0 : i + 1) {
        const Slot& slot = m_slots[i];
        if (!slot.marks)
            return 0;
        if (slot.key == key)
            return slot.marks;
    }
}

// The marks must not be zero, or the slot would still count as empty after its key was written. An
// existing key keeps its old marks and gains the new ones.
void COXSpiderURLLog::HashTable::AddMarks(const HashBytes& key, std::uint8_t marks) {
    // Checked before the search, so a free slot is sure to exist. With 64 slots the 48th key still
    // fits (48 * 4 = 192 = 64 * 3) and a call after it grows the table; a table without slots
    // grows on the first call.
    if ((m_count + 1) * 4 > m_slots.size() * 3)
        Grow();
    const std::size_t size = m_slots.size();
    for (std::size_t i = SlotOf(key, size);; i = i + 1 == size ? 0 : i + 1) {
        Slot& slot = m_slots[i];
        if (!slot.marks) {
            slot.key = key;
            slot.marks = marks;
            ++m_count;
            return;
        }
        if (slot.key == key) {
            slot.marks |= marks;
            return;
        }
    }
}

void COXSpiderURLLog::HashTable::Grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    // The sizes run 64, 96, 144 and so on. As SlotOf depends on the size, the old slots cannot be
    // copied straight across but are placed anew; m_count stays the same.
    m_slots.assign(old.empty() ? 64 : old.size() + old.size() / 2, Slot{});
    // The keys are distinct: each goes to the first empty slot from its own.
    const std::size_t size = m_slots.size();
    for (const Slot& slot : old) {
        if (!slot.marks)
            continue;
        std::size_t i = SlotOf(slot.key, size);
        while (m_slots[i].marks)
            i = i + 1 == size ? 0 : i + 1;
        m_slots[i] = slot;
    }
}

void COXSpiderURLLog::HashTable::Clear() {
    // Swapping with an empty vector gives the memory back, which clear() would keep.
    std::vector<Slot>().swap(m_slots);
    m_count = 0;
}

// ---- The queue.

COXSpiderURLLog::COXSpiderURLLog(ISpiderObject* facade) : m_facade(facade) {}

COXSpiderURLLog::~COXSpiderURLLog() {
    // Only memory is emptied here. An open site log is closed by CloseSpiderURLLog or by the next
    // load.
    ClearSpiderURLBuffer();
}

// Call it with m_lock held, as it may write m_facade. Null is a normal answer that callers must
// check.
ISpiderObject* COXSpiderURLLog::Facade() {
    if (m_facade)
        return m_facade;
    IOXWinApp* app = GetAppInterface();
    // Kept once found; looked up again while there is none.
    m_facade = app ? dynamic_cast<ISpiderObject*>(app->QueryInterface(L"GUID_OVSPIDEROBJECT")) : nullptr;
    return m_facade;
}

// On false some of the bytes may already be written, so they mean nothing and the caller must use
// the text. "3F" becomes 3 * 16 + 15 = 63.
bool COXSpiderURLLog::ToBytes(const CString& hash, HashBytes& bytes) {
    if (hash.GetLength() != 40)
        return false;
    const wchar_t* text = hash.GetString();
    for (int i = 0; i < 20; ++i) {
        int high = HexValue(text[2 * i]);
        int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// A hash lives in one of two stores: 40 upper-case hex digits in the compact table, other texts,
// also the empty one, in the map. isBytes must be chosen as AddMarks got it, or the hash is not
// found. Both methods need m_lock held.
std::uint8_t COXSpiderURLLog::Marks(const CString& hash, const HashBytes& bytes, bool isBytes) const {
    if (isBytes)
        return m_hashes.Marks(bytes);
    auto found = m_otherHashes.find(hash.str());
    return found == m_otherHashes.end() ? 0 : found->second;
}

void COXSpiderURLLog::AddMarks(const CString& hash, const HashBytes& bytes, bool isBytes,
                               std::uint8_t marks) {
    if (isBytes)
        m_hashes.AddMarks(bytes, marks);
    else
        m_otherHashes[hash.str()] |= marks;
}

void COXSpiderURLLog::ClearSets() {
    m_hashes.Clear();
    m_otherHashes.clear();
}

// Closes the log of the previous site, forgets its marks and takes over the hashes of the new one.
// Requests already queued and the progress counters stay; ClearSpiderURLBuffer empties those.
int COXSpiderURLLog::LoadSiteSpiderURLLog(const wchar_t* siteCode, int revisitDepth) {
    try {
        ScopedLock<CCriticalSection> hold(m_lock);
        ISpiderObject* facade = Facade();
        if (!m_siteCode.IsEmpty()) {
            CString error;
            // A failed close is logged and does not stop the new site from loading.
            if (!facade || !facade->CloseSpiderSiteLog(m_siteCode, &error))
                g_AppLogger.LogError(L"Close Spider site %s url log faield:%s", m_siteCode, error);
        }
        ClearSets();
        // Set before the log is opened and kept when that fails, so a later close or load still
        // asks the facade to close this site.
        m_siteCode = siteCode ? siteCode : L"";
        m_revisitDepth = revisitDepth;
        CStringArray hashes;
        CString error;
        if (!facade || !facade->OpenSpiderSiteLog(m_siteCode, hashes, &error, 0, nullptr, nullptr)) {
            g_AppLogger.LogError(L"Open Spider site %s url log faield:%s", m_siteCode, error);
            return 0;
        }
        for (const CString& hash : hashes) {
            // An empty hash is the key of requests for which no hash could be made; marking it
            // known would make all of them look visited.
            if (hash.IsEmpty())
                continue;
            HashBytes bytes;
            bool isBytes = ToBytes(hash, bytes);
            // Marked without kRun, so that a logged page can still be visited again once in this
            // run.
            AddMarks(hash, bytes, isBytes, kKnown);
        }
        g_AppLogger.LogInfo(L"Successful Load amount %d spider URL log records of site:%s",
                            static_cast<int>(hashes.GetSize()), m_siteCode);
        return 1;
    } catch (...) {
        return 0;
    }
}

int COXSpiderURLLog::CloseSpiderURLLog() {
    try {
        // Read and emptied under the lock: crawler threads record pages meanwhile.
        CString siteCode;
        ISpiderObject* facade;
        {
            ScopedLock<CCriticalSection> hold(m_lock);
            if (m_siteCode.IsEmpty())
                return 0;
            siteCode = m_siteCode;
            // Emptied before the lock is released, so a second call finds no site and returns 0.
            // The facade then closes the log outside the lock, without holding up the crawler
            // threads.
            m_siteCode.Empty();
            facade = Facade();
        }
        if (facade)
            facade->CloseSpiderSiteLog(siteCode, nullptr);
        return 1;
    } catch (...) {
        return 0;
    }
}

// The site code, the revisit depth and m_nextOwner are kept; the owner numbers go on, so one given
// out before is not given again.
void COXSpiderURLLog::ClearSpiderURLBuffer() {
    try {
        ScopedLock<CCriticalSection> hold(m_lock);
        std::deque<QueuedItem>().swap(m_links);
        std::deque<QueuedItem>().swap(m_pages);
        // The caches hold references of their own, so without this the last rests would outlive
        // the queues.
        m_recentRests.fill(RestRef());
        m_lastHeaderRest = RestRef();
        m_lastHeaders.clear();
        ClearSets();
        m_taken = 0;
        m_queued = 0;
    } catch (...) {
        g_AppLogger.LogError(L"Clear spider URL take place unknown error.");
    }
}

int COXSpiderURLLog::HasSpiderURLItem(const wchar_t* hash) {
    CString text(hash ? hash : L"");
    HashBytes bytes;
    bool isBytes = ToBytes(text, bytes);
    ScopedLock<CCriticalSection> hold(m_lock);
    // Answers for the log and this run together, whereas IsSpiderURLInPass leaves out hashes that
    // were only loaded.
    return (Marks(text, bytes, isBytes) & kKnown) ? 1 : 0;
}

int COXSpiderURLLog::IsSpiderURLInPass(const wchar_t* hash) {
    CString text(hash ? hash : L"");
    HashBytes bytes;
    bool isBytes = ToBytes(text, bytes);
    ScopedLock<CCriticalSection> hold(m_lock);
    return (Marks(text, bytes, isBytes) & kRun) ? 1 : 0;
}

int COXSpiderURLLog::IsSpiderURLInPass(const HashBytes* hash) {
    const HashBytes none{};
    ScopedLock<CCriticalSection> hold(m_lock);
    // A null pointer asks for the empty text, the key under which AddSiteSpiderURLItem marks a
    // request without hash bytes.
    return (Marks(CString(), hash ? *hash : none, hash != nullptr) & kRun) ? 1 : 0;
}

// Call it with m_lock held: it uses the shared scratch buffer and the caches of recent rests. The
// mode is passed apart from the item because AddSiteSpiderURLItem may have changed it.
COXSpiderURLLog::QueuedItem COXSpiderURLLog::Pack(const CURLItem& item, const CString& hash,
                                                  const HashBytes& bytes, bool isBytes, int mode) {
    QueuedItem queued;
    // Written into the scratch buffer (four bytes a character at most), then copied at its size.
    const std::wstring_view url = item.m_strURL.view();
    const std::wstring_view title = item.m_strTitle.view();
    // The 2 is for the two end marks: a URL of 30 characters and a title of 10 need at most 40 * 4
    // + 2 = 162 bytes. The buffer grows and is reused, so most of the work needs no allocation of
    // this size.
    const std::size_t room = (url.size() + title.size()) * 4 + 2;
    if (m_scratchSize < room) {
        m_scratch = std::make_unique_for_overwrite<char[]>(room);
        m_scratchSize = room;
    }
    char* end = WriteWideAsUtf8(m_scratch.get(), url);
    *end++ = '\0';
    end = WriteWideAsUtf8(end, title);
    *end++ = '\0';
    const auto size = static_cast<std::size_t>(end - m_scratch.get());
    queued.text = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(queued.text.get(), m_scratch.get(), size);

    queued.hash = bytes;
    std::string fields = EncodeRest(item, isBytes ? nullptr : &hash);
    // Compares the wide text with the last one, which saves the conversion to UTF-8 and the search
    // in ShareRest. Without fields and headers the rest stays null.
    if (fields.empty() && m_lastHeaderRest && item.m_strReqHeaders.str() == m_lastHeaders) {
        // The next link of the same page: only its request headers, those of the last.
        queued.rest = m_lastHeaderRest;
    } else if (!fields.empty() || !item.m_strReqHeaders.IsEmpty()) {
        // Read before fields is moved away, after which it would tell nothing.
        const bool headersOnly = fields.empty();
        queued.rest = ShareRest(WideToUtf8(item.m_strReqHeaders.str()), std::move(fields));
        if (headersOnly) {
            m_lastHeaderRest = queued.rest;
            m_lastHeaders = item.m_strReqHeaders.str();
        }
    }
    queued.itemType = item.m_nItemType;
    queued.level = item.m_nLevel;
    queued.mode = mode;
    return queued;
}

// Looks first for a recent rest that is equal in full, then for one with the same headers, whose
// text a new rest can share. Links that differ in their fields thus still store one header text.
COXSpiderURLLog::RestRef COXSpiderURLLog::ShareRest(std::string headers, std::string fields) {
    for (const RestRef& recent : m_recentRests)
        if (recent && recent->fields == fields &&
            (recent->headers ? *recent->headers == headers : headers.empty()))
            return recent;
    auto* rest = new ItemRest;
    // Takes over the new rest at once, so it is freed if a later step throws.
    RestRef shared(rest);
    rest->fields = std::move(fields);
    if (!headers.empty()) {
        for (const RestRef& recent : m_recentRests)
            if (recent && recent->headers && *recent->headers == headers) {
                rest->headers = recent->headers;
                break;
            }
        if (!rest->headers)
            rest->headers = std::make_shared<const std::string>(std::move(headers));
    }
    // The recent rests form a ring in which the oldest gives way. Queued items that use it keep it
    // alive by their own references.
    m_recentRests[m_nextRecent] = shared;
    m_nextRecent = (m_nextRecent + 1) % m_recentRests.size();
    return shared;
}

// Uses only the queued item and no shared state, so it runs without the lock.
void COXSpiderURLLog::Unpack(const QueuedItem& queued, CURLItem& item) {
    item = CURLItem();
    // The text is the URL, a zero, the title, a zero. For "ab", zero, "Home", zero the length is 2
    // and the title starts at offset 3.
    std::size_t urlLength = std::strlen(queued.text.get());
    item.m_strURL = CString(Utf8ToWide(std::string_view(queued.text.get(), urlLength)));
    item.m_strTitle = CString(Utf8ToWide(std::string_view(queued.text.get() + urlLength + 1)));
    CString hashText;
    bool hasHashText = false;
    if (queued.rest) {
        if (queued.rest->headers)
            item.m_strReqHeaders = CString(Utf8ToWide(*queued.rest->headers));
        hasHashText = DecodeRest(queued.rest->fields, item, hashText);
    }
    if (!hasHashText) {
        static const wchar_t kDigits[] = L"0123456789ABCDEF";
        std::wstring hex(40, L'0');
        for (int i = 0; i < 20; ++i) {
            // The reverse of ToBytes: the byte 63 gives the digits 3 and F.
            hex[2 * i] = kDigits[queued.hash[i] >> 4];
            hex[2 * i + 1] = kDigits[queued.hash[i] & 15];
        }
        item.m_strURLHash = CString(std::move(hex));
    } else {
        item.m_strURLHash = hashText;
    }
    item.m_nItemType = queued.itemType;
    item.m_nLevel = queued.level;
    item.m_nMode = queued.mode;
}

int COXSpiderURLLog::AddSiteSpiderURLItem(CURLItem& item, int toPageQueue, int atHead) {
    try {
        // Tested here as well as in the other overload, to skip the hashing of a request that
        // would be refused.
        if (item.m_nMode == 0 || item.m_nFlag == 2)
            return 0;
        HashBytes bytes{};
        // Hashed before the lock is taken, so that other threads do not wait for it.
        const bool isBytes = COvSpiderHelper::MakeURLHashBytes(item.m_strURL, item.m_strPostData, bytes);
        return AddSiteSpiderURLItem(item, toPageQueue, atHead, isBytes ? &bytes : nullptr);
    } catch (...) {
        g_AppLogger.LogError(L"Add new spider URL take place unknown error.");
        return 0;
    }
}

int COXSpiderURLLog::AddSiteSpiderURLItem(CURLItem& item, int toPageQueue, int atHead,
                                          const HashBytes* made) {
    try {
        if (item.m_nMode == 0 || item.m_nFlag == 2)
            return 0;
        // The hash is 40 hex digits, or the empty text kept with the other hashes.
        const CString hash;
        const bool isBytes = made != nullptr;
        const HashBytes bytes = made ? *made : HashBytes{};

        ScopedLock<CCriticalSection> hold(m_lock);
        int mode = item.m_nMode;
        std::uint8_t marks = Marks(hash, bytes, isBytes);
        // A known URL of mode 2 is queued again only above the revisit depth and once per run,
        // then as mode 1. With a depth of 2, a logged URL of level 1 is queued and one of level 2
        // is refused. An unknown one keeps mode 2. Mode 1 ignores the log and is refused only
        // after being met in this run; other modes are not checked.
        if (mode == 2 && (marks & kKnown)) {
            if (item.m_nLevel >= m_revisitDepth || (marks & kRun))
                return 0;
            mode = 1;
        } else if (mode == 1 && (marks & kRun)) {
            return 0;
        }

        QueuedItem queued = Pack(item, hash, bytes, isBytes, mode);
        // Type 3 goes to the pages whatever the caller asks, the same choice as in RequeueURLItem.
        std::deque<QueuedItem>& queue = (toPageQueue || item.m_nItemType == 3) ? m_pages : m_links;
        if (atHead)
            queue.push_front(std::move(queued));
        else
            queue.push_back(std::move(queued));
        ++m_queued;
        // Marked last, so a request whose packing or queueing threw can be added again. Check and
        // mark share one lock, so two threads cannot both queue the same URL.
        AddMarks(hash, bytes, isBytes, kKnown | kRun);
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Add new spider URL take place unknown error.");
        return 0;
    }
}

// Puts a request back at the head without checking marks: a taken one already has kRun, so
// AddSiteSpiderURLItem could refuse it. The hash is read from the item's text, as Unpack left it,
// and not made anew.
int COXSpiderURLLog::RequeueURLItem(const CURLItem& item) {
    try {
        HashBytes bytes{};
        const bool isBytes = ToBytes(item.m_strURLHash, bytes);
        ScopedLock<CCriticalSection> hold(m_lock);
        QueuedItem queued = Pack(item, item.m_strURLHash, bytes, isBytes, item.m_nMode);
        (item.m_nItemType == 3 ? m_pages : m_links).push_front(std::move(queued));
        ++m_queued;
        AddMarks(item.m_strURLHash, bytes, isBytes, kKnown | kRun);
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Add new spider URL take place unknown error.");
        return 0;
    }
}

int COXSpiderURLLog::GetNextUnspiderURL(CURLItem& item) {
    try {
        QueuedItem queued;
        std::uintptr_t owner;
        {
            ScopedLock<CCriticalSection> hold(m_lock);
            // Pages are served only while no link waits, so a type 3 request put at the head still
            // comes after the links.
            std::deque<QueuedItem>& queue = m_links.empty() ? m_pages : m_links;
            if (queue.empty())
                return 0;
            queued = std::move(queue.front());
            queue.pop_front();
            ++m_taken;
            // A new number for each take, so the same URL taken twice has two different owners.
            owner = ++m_nextOwner;
        }
        // The item has left the queue and belongs to this thread, so the decoding is done outside
        // the lock.
        Unpack(queued, item);
        item.m_pUserData = owner;
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Get next unspider URL take place unknown error.");
        return 0;
    }
}

int COXSpiderURLLog::DropQueuedURLItems() {
    ScopedLock<CCriticalSection> hold(m_lock);
    const int dropped = static_cast<int>(m_links.size() + m_pages.size());
    std::deque<QueuedItem>().swap(m_links);
    std::deque<QueuedItem>().swap(m_pages);
    // Leaves the count of requests already taken: with 100 queued, 30 taken and 70 dropped it
    // becomes 30. The marks stay, so a dropped URL still counts as met in this run.
    m_queued -= dropped;
    return dropped;
}

int COXSpiderURLLog::SetURLItemSpiderFlag(const wchar_t* hash, const wchar_t* url, const wchar_t* title,
                                          int level, int flag) {
    try {
        CString text(hash ? hash : L"");
        HashBytes bytes{};
        bool isBytes = ToBytes(text, bytes);
        // The outcome goes to the facade as it is: the facade makes a row of it only for a remote
        // server.
        SPIDERURLOUTCOME outcome;
        // The outcome may only view these texts: text and the caller's strings must last until the
        // facade returns.
        outcome.hash = text.view();
        outcome.url = url ? url : L"";
        outcome.title = title ? title : L"";
        outcome.level = level;
        outcome.flag = flag;

        ScopedLock<CCriticalSection> hold(m_lock);
        // Marked before the facade is asked, so the URL counts as met even when there is no facade
        // or saving fails.
        AddMarks(text, bytes, isBytes, kKnown | kRun);
        ISpiderObject* facade = Facade();
        return facade ? facade->SaveSpiderSiteURLOutcome(m_siteCode, outcome, nullptr) : 0;
    } catch (...) {
        g_AppLogger.LogError(L"Set spider url spider flag take place unknown error.");
        return 0;
    }
}

int COXSpiderURLLog::GetURLItemSpiderProgress(int& taken, int& queued) {
    ScopedLock<CCriticalSection> hold(m_lock);
    taken = m_taken;
    // Counts requests put in, also those taken since, so the number still waiting is queued -
    // taken. One lock covers both reads, which keeps the pair consistent.
    queued = m_queued;
    return 1;
}

}  // namespace SpiderObjects
