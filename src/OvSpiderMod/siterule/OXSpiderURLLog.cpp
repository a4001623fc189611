#include "OvSpiderMod/siterule/OXSpiderURLLog.h"

#include <cstring>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/engine/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace SpiderObjects {

// The fields of a request that the compact form does not hold itself.
struct COXSpiderURLLog::ItemRest {
    CURLItem item;            // address, title, hash, type, level, mode and owner value left empty
    bool hashIsText = false;  // the hash is not 40 upper-case hex digits
    CString hashText;
};

namespace {

// Every field of the request but the ones the compact form holds.
bool SameRest(const CURLItem& a, const CURLItem& b) {
    return a.m_strSiteName == b.m_strSiteName && a.m_strPostData == b.m_strPostData &&
           a.m_strPostBytes == b.m_strPostBytes && a.m_strReqHeaders == b.m_strReqHeaders &&
           a.m_strBoundary == b.m_strBoundary && a.m_strProxyHost == b.m_strProxyHost &&
           a.m_nProxyPort == b.m_nProxyPort && a.m_strProxyUser == b.m_strProxyUser &&
           a.m_strProxyPassword == b.m_strProxyPassword && a.m_nTaskID == b.m_nTaskID &&
           a.m_bRedirected == b.m_bRedirected && a.m_nFlag == b.m_nFlag && a.m_nParam == b.m_nParam &&
           a.m_strSiteParam == b.m_strSiteParam && a.m_strExtra == b.m_strExtra &&
           a.m_strFilePath == b.m_strFilePath && a.m_bIgnoreCertErrors == b.m_bIgnoreCertErrors;
}

const CURLItem& DefaultItem() {
    static const CURLItem item;
    return item;
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

}  // namespace

// ---- Hash table.

std::uint8_t COXSpiderURLLog::HashTable::Marks(const HashBytes& key) const {
    if (m_slots.empty())
        return 0;
    std::uint64_t start;
    std::memcpy(&start, key.data(), sizeof start);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = start & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (!slot.marks)
            return 0;
        if (slot.key == key)
            return slot.marks;
    }
}

void COXSpiderURLLog::HashTable::AddMarks(const HashBytes& key, std::uint8_t marks) {
    if ((m_count + 1) * 4 > m_slots.size() * 3)
        Grow();
    std::uint64_t start;
    std::memcpy(&start, key.data(), sizeof start);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = start & mask;; i = (i + 1) & mask) {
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
    m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    m_count = 0;
    for (const Slot& slot : old)
        if (slot.marks)
            AddMarks(slot.key, slot.marks);
}

void COXSpiderURLLog::HashTable::Clear() {
    std::vector<Slot>().swap(m_slots);
    m_count = 0;
}

// ---- The queue.

COXSpiderURLLog::COXSpiderURLLog(ISpiderObject* facade) : m_facade(facade) {}

COXSpiderURLLog::~COXSpiderURLLog() {
    ClearSpiderURLBuffer();
}

ISpiderObject* COXSpiderURLLog::Facade() {
    if (m_facade)
        return m_facade;
    IOXWinApp* app = GetAppInterface();
    // Kept once found; looked up again while there is none.
    m_facade = app ? dynamic_cast<ISpiderObject*>(app->QueryInterface(L"GUID_OVSPIDEROBJECT")) : nullptr;
    return m_facade;
}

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

int COXSpiderURLLog::LoadSiteSpiderURLLog(const wchar_t* siteCode, int revisitDepth) {
    try {
        ScopedLock<CCriticalSection> hold(m_lock);
        ISpiderObject* facade = Facade();
        if (!m_siteCode.IsEmpty()) {
            CString error;
            if (!facade || !facade->CloseSpiderSiteLog(m_siteCode, &error))
                g_AppLogger.LogError(L"Close Spider site %s url log faield:%s", m_siteCode, error);
        }
        ClearSets();
        m_siteCode = siteCode ? siteCode : L"";
        m_revisitDepth = revisitDepth;
        CStringArray hashes;
        CString error;
        if (!facade || !facade->OpenSpiderSiteLog(m_siteCode, hashes, &error, 0, nullptr, nullptr)) {
            g_AppLogger.LogError(L"Open Spider site %s url log faield:%s", m_siteCode, error);
            return 0;
        }
        for (const CString& hash : hashes) {
            if (hash.IsEmpty())
                continue;
            HashBytes bytes;
            bool isBytes = ToBytes(hash, bytes);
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

void COXSpiderURLLog::ClearSpiderURLBuffer() {
    try {
        ScopedLock<CCriticalSection> hold(m_lock);
        std::deque<QueuedItem>().swap(m_links);
        std::deque<QueuedItem>().swap(m_pages);
        m_lastRest.reset();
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
    return (Marks(text, bytes, isBytes) & kKnown) ? 1 : 0;
}

COXSpiderURLLog::QueuedItem COXSpiderURLLog::Pack(const CURLItem& item, const CString& hash,
                                                  const HashBytes& bytes, bool isBytes, int mode) {
    QueuedItem queued;
    std::string text;
    text.reserve(static_cast<std::size_t>(item.m_strURL.GetLength() + item.m_strTitle.GetLength()) + 2);
    AppendWideAsUtf8(text, item.m_strURL.str());
    text += '\0';
    AppendWideAsUtf8(text, item.m_strTitle.str());
    queued.text = std::make_unique_for_overwrite<char[]>(text.size() + 1);
    std::memcpy(queued.text.get(), text.data(), text.size() + 1);

    queued.hash = bytes;
    if (!isBytes || !SameRest(item, DefaultItem())) {
        if (isBytes && m_lastRest && SameRest(item, m_lastRest->item)) {
            queued.rest = m_lastRest;
        } else {
            auto rest = std::make_shared<ItemRest>();
            rest->item = item;
            rest->item.m_strURL.Empty();
            rest->item.m_strTitle.Empty();
            rest->item.m_strURLHash.Empty();
            if (!isBytes) {
                rest->hashIsText = true;
                rest->hashText = hash;
            }
            queued.rest = rest;
            if (isBytes)
                m_lastRest = rest;
        }
    }
    queued.itemType = item.m_nItemType;
    queued.level = item.m_nLevel;
    queued.mode = mode;
    return queued;
}

void COXSpiderURLLog::Unpack(const QueuedItem& queued, CURLItem& item) {
    item = queued.rest ? queued.rest->item : DefaultItem();
    std::size_t urlLength = std::strlen(queued.text.get());
    item.m_strURL = CString(Utf8ToWide(std::string_view(queued.text.get(), urlLength)));
    item.m_strTitle = CString(Utf8ToWide(std::string_view(queued.text.get() + urlLength + 1)));
    if (!queued.rest || !queued.rest->hashIsText) {
        static const wchar_t kDigits[] = L"0123456789ABCDEF";
        std::wstring hex(40, L'0');
        for (int i = 0; i < 20; ++i) {
            hex[2 * i] = kDigits[queued.hash[i] >> 4];
            hex[2 * i + 1] = kDigits[queued.hash[i] & 15];
        }
        item.m_strURLHash = CString(std::move(hex));
    } else {
        item.m_strURLHash = queued.rest->hashText;
    }
    item.m_nItemType = queued.itemType;
    item.m_nLevel = queued.level;
    item.m_nMode = queued.mode;
}

int COXSpiderURLLog::AddSiteSpiderURLItem(CURLItem& item, int toPageQueue, int atHead) {
    try {
        if (item.m_nMode == 0 || item.m_nFlag == 2)
            return 0;
        CString hash = COvSpiderHelper::MakeURLHash(item);
        HashBytes bytes{};
        bool isBytes = ToBytes(hash, bytes);

        ScopedLock<CCriticalSection> hold(m_lock);
        int mode = item.m_nMode;
        std::uint8_t marks = Marks(hash, bytes, isBytes);
        if (mode == 2 && (marks & kKnown)) {
            if (item.m_nLevel >= m_revisitDepth || (marks & kRun))
                return 0;
            mode = 1;
        } else if (mode == 1 && (marks & kRun)) {
            return 0;
        }

        QueuedItem queued = Pack(item, hash, bytes, isBytes, mode);
        std::deque<QueuedItem>& queue = (toPageQueue || item.m_nItemType == 3) ? m_pages : m_links;
        if (atHead)
            queue.push_front(std::move(queued));
        else
            queue.push_back(std::move(queued));
        ++m_queued;
        AddMarks(hash, bytes, isBytes, kKnown | kRun);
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
            std::deque<QueuedItem>& queue = m_links.empty() ? m_pages : m_links;
            if (queue.empty())
                return 0;
            queued = std::move(queue.front());
            queue.pop_front();
            ++m_taken;
            owner = ++m_nextOwner;
        }
        Unpack(queued, item);
        item.m_pUserData = owner;
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Get next unspider URL take place unknown error.");
        return 0;
    }
}

int COXSpiderURLLog::SetURLItemSpiderFlag(const wchar_t* hash, const wchar_t* url, const wchar_t* title,
                                          int level, int flag) {
    try {
        CString text(hash ? hash : L"");
        HashBytes bytes{};
        bool isBytes = ToBytes(text, bytes);
        COXObject row;
        row.SetAt(L"URLHASH", text);
        row.SetAt(L"URLADDR", url ? url : L"");
        row.SetAt(L"URLTITLE", title ? title : L"");
        row.SetParamValue(L"URLLEVEL", level);
        row.SetParamValue(L"SPIDERFLAG", flag);

        ScopedLock<CCriticalSection> hold(m_lock);
        AddMarks(text, bytes, isBytes, kKnown | kRun);
        ISpiderObject* facade = Facade();
        return facade ? facade->SaveSpiderSiteURLLog(m_siteCode, &row, nullptr) : 0;
    } catch (...) {
        g_AppLogger.LogError(L"Set spider url spider flag take place unknown error.");
        return 0;
    }
}

int COXSpiderURLLog::GetURLItemSpiderProgress(int& taken, int& queued) {
    ScopedLock<CCriticalSection> hold(m_lock);
    taken = m_taken;
    queued = m_queued;
    return 1;
}

}  // namespace SpiderObjects
