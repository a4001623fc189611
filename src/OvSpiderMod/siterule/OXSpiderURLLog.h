// COXSpiderURLLog: a site's queue of requests still to fetch and the de-duplication of their
// addresses by URL hash, within the running pass and against the site's stored URL log, which
// it reads and writes through the persistence facade (ISpiderObject).
//
// The queues hold a compact form of each request (the address and title as UTF-8 bytes, the hash
// as 20 bytes, a few numbers; the rarer texts shared between consecutive items when equal);
// GetNextUnspiderURL rebuilds the request. The hash sets keep a 40-digit upper-case hash as its
// 20 bytes and any other text as it is.
//
// Thread safety: every operation may be called from any thread; one re-entrant lock guards the
// queues, the sets, the counters and the site code, and is held across the facade's calls.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"

class CURLItem;
class ISpiderObject;

namespace SpiderObjects {

class COXSpiderURLLog {
public:
    // A URL hash of 40 hex digits as its bytes (COvSpiderHelper::MakeURLHashBytes).
    using HashBytes = std::array<std::uint8_t, 20>;

    // Without a facade the object registered as "GUID_OVSPIDEROBJECT" is used, looked up at each
    // use until found; with neither, the log operations fail as with a failing facade.
    explicit COXSpiderURLLog(ISpiderObject* facade = nullptr);
    COXSpiderURLLog(const COXSpiderURLLog&) = delete;
    COXSpiderURLLog& operator=(const COXSpiderURLLog&) = delete;
    // Empties queues and sets; the stored log is not closed.
    ~COXSpiderURLLog();

    // Closes the site open before (an error is logged), forgets both hash sets, keeps the site
    // code and revisit depth, and reads the site's known hashes. 1 when the stored log opened;
    // else 0 with the sets empty (the pass then checks within itself only). Queues stay.
    int LoadSiteSpiderURLLog(const wchar_t* siteCode, int revisitDepth);
    // Closes the stored log of the open site and forgets its code; 1, or 0 when none was open.
    int CloseSpiderURLLog();
    // Empties queues, sets and counters; the site code and revisit depth stay.
    void ClearSpiderURLBuffer();
    // 1 when the hash is known (stored, queued or recorded since the load).
    int HasSpiderURLItem(const wchar_t* hash);
    // 1 when the hash was queued or recorded in this pass (since the load or the last clear).
    int IsSpiderURLInPass(const wchar_t* hash);
    // The same for a hash made as bytes; null stands for the empty hash.
    int IsSpiderURLInPass(const HashBytes* hash);
    // Queues a copy of the item after the check of its mode (m_nMode): 0 refused, 1 within the
    // pass, 2 also against the stored log (a known address below the revisit depth once more per
    // pass, with mode 1), other modes unchecked; m_nFlag 2 is never queued. Item type 3 or
    // toPageQueue go to the page queue, else the link queue; atHead puts it first. The copy gets
    // the hash, the decided mode and, as owner value, a number unique in this queue. 1 when queued.
    int AddSiteSpiderURLItem(CURLItem& item, int toPageQueue, int atHead);
    // The same with the URL hash of the item's address and post data already made as bytes
    // (null for the empty hash), for a caller that has looked it up before.
    int AddSiteSpiderURLItem(CURLItem& item, int toPageQueue, int atHead, const HashBytes* hash);
    // Queues the item once more at the head of its queue under its hash (m_strURLHash), though
    // its address was taken in this pass: for a page that has to be fetched again. 1 when queued.
    int RequeueURLItem(const CURLItem& item);
    // The next request, links before pages; 1, or 0 with both queues empty (item unchanged).
    int GetNextUnspiderURL(CURLItem& item);
    // Drops every address still waiting in the queues (the pass's hashes stay); how many.
    int DropQueuedURLItems();
    // Marks the hash known and stores the row (flag 2 done, 1 failed) through the facade;
    // answers its result (0 without a facade).
    int SetURLItemSpiderFlag(const wchar_t* hash, const wchar_t* url, const wchar_t* title, int level,
                             int flag);
    // The number of requests handed out and queued; 1.
    int GetURLItemSpiderProgress(int& taken, int& queued);

private:
    // An open-addressing set of 20-byte hashes with two marks each (known, run). No removal.
    class HashTable {
    public:
        // The marks of the key, 0 when absent.
        std::uint8_t Marks(const HashBytes& key) const;
        void AddMarks(const HashBytes& key, std::uint8_t marks);
        void Clear();

    private:
        struct Slot {
            HashBytes key;
            std::uint8_t marks;  // 0: empty slot
        };
        void Grow();
        std::vector<Slot> m_slots;
        std::size_t m_count = 0;
    };

    // The texts and numbers of a request beyond address, title, hash, type, level and mode; shared
    // by the items that carry the same (the links of one page), its request headers also by rests
    // that differ only elsewhere.
    struct ItemRest;
    // A counted reference to a shared rest, one pointer wide (atomic count: items are unpacked
    // and dropped outside the lock).
    class RestRef {
    public:
        RestRef() = default;
        explicit RestRef(ItemRest* rest) : m_rest(rest) {}  // takes the first reference
        RestRef(const RestRef& other);
        RestRef(RestRef&& other) noexcept : m_rest(other.m_rest) { other.m_rest = nullptr; }
        RestRef& operator=(RestRef other) noexcept {
            std::swap(m_rest, other.m_rest);
            return *this;
        }
        ~RestRef();
        const ItemRest* operator->() const { return m_rest; }
        explicit operator bool() const { return m_rest != nullptr; }

    private:
        ItemRest* m_rest = nullptr;
    };
    struct QueuedItem {
        std::unique_ptr<char[]> text;  // address, '\0', title, '\0' in UTF-8
        RestRef rest;
        HashBytes hash;  // unless rest holds the hash as text
        std::int32_t itemType;
        std::int32_t level;
        std::int32_t mode;
    };

    static constexpr std::uint8_t kKnown = 1;
    static constexpr std::uint8_t kRun = 2;

    ISpiderObject* Facade() REQUIRES(m_lock);
    static bool ToBytes(const CString& hash, HashBytes& bytes);
    std::uint8_t Marks(const CString& hash, const HashBytes& bytes, bool isBytes) const REQUIRES(m_lock);
    void AddMarks(const CString& hash, const HashBytes& bytes, bool isBytes, std::uint8_t marks)
        REQUIRES(m_lock);
    void ClearSets() REQUIRES(m_lock);
    QueuedItem Pack(const CURLItem& item, const CString& hash, const HashBytes& bytes, bool isBytes, int mode)
        REQUIRES(m_lock);
    // A rest equal to one of the recent ones is shared; else a new one, its headers shared when a
    // recent rest holds the same.
    RestRef ShareRest(std::string headers, std::string fields) REQUIRES(m_lock);
    void Unpack(const QueuedItem& queued, CURLItem& item);

    CCriticalSection m_lock;
    ISpiderObject* m_facade GUARDED_BY(m_lock);
    HashTable m_hashes GUARDED_BY(m_lock);
    std::unordered_map<std::wstring, std::uint8_t> m_otherHashes GUARDED_BY(m_lock);
    std::deque<QueuedItem> m_links GUARDED_BY(m_lock);
    std::deque<QueuedItem> m_pages GUARDED_BY(m_lock);
    // The last rests made or shared; pages parsed on several crawl threads at once interleave.
    std::array<RestRef, 8> m_recentRests GUARDED_BY(m_lock);
    std::size_t m_nextRecent GUARDED_BY(m_lock) = 0;
    // The last rest of request headers alone, and those headers.
    RestRef m_lastHeaderRest GUARDED_BY(m_lock);
    std::wstring m_lastHeaders GUARDED_BY(m_lock);
    // Where Pack writes an item's texts before they get their own block.
    std::unique_ptr<char[]> m_scratch GUARDED_BY(m_lock);
    std::size_t m_scratchSize GUARDED_BY(m_lock) = 0;
    int m_revisitDepth GUARDED_BY(m_lock) = 1;
    int m_taken GUARDED_BY(m_lock) = 0;
    int m_queued GUARDED_BY(m_lock) = 0;
    std::uintptr_t m_nextOwner GUARDED_BY(m_lock) = 0;
    CString m_siteCode GUARDED_BY(m_lock);
};

}  // namespace SpiderObjects
