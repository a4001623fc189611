/*
 * Keeps a list of links without duplicates in little memory. The addresses and titles are packed
 * one after another into a single byte string, and each entry holds their offsets, the hash of its
 * key and, where needed, the number of a record with the rarer fields. Both Add forms lead to
 * Append, which looks the key up in a hash table of entry numbers before it stores anything.
 * Offsets and numbers tie the containers together, so they must change together.
 */
#include "OrvoCmnDll/markup/OXLinkList.h"

#include <functional>
#include <limits>
#include <utility>

#include "OrvoPlatform/core/Collections.h"

namespace {

// The byte count before a packed text: seven bits a byte, the high bit set on all but the last.
void AppendCount(std::string& bytes, std::size_t count) {
    // Low bits go first: 300 becomes the bytes 0xAC and 0x02, as 300 & 0x7F is 44 with the high
    // bit set, and 300 >> 7 is 2.
    while (count >= 0x80) {
        bytes += static_cast<char>(0x80 | (count & 0x7F));
        count >>= 7;
    }
    bytes += static_cast<char>(count);
}

// Leaves at on the first byte of the text. It trusts the high bits to end the count, so at must be
// an offset where AppendCount wrote.
std::size_t ReadCount(const std::string& bytes, std::size_t& at) {
    std::size_t count = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        count |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return count;
    }
}

// One value in the lead-and-continuation form of UTF-8, stretched to 32 bits: up to U+10FFFF it
// is UTF-8 (surrogates in their three-byte form), above it five, six or seven bytes.
int TailOf(std::uint32_t value) {
    // Gives the number of bytes after the lead byte; PackText and AppendValue both use it, so the
    // stored count always matches the bytes written.
    if (value < 0x80)
        return 0;
    if (value < 0x800)
        return 1;
    if (value < 0x10000)
        return 2;
    if (value < 0x200000)
        return 3;
    if (value < 0x4000000)
        return 4;
    return value < 0x80000000 ? 5 : 6;
}

void AppendValue(std::string& bytes, std::uint32_t value) {
    const int tail = TailOf(value);
    if (tail == 0) {
        bytes += static_cast<char>(value);
        return;
    }
    // The lead byte: tail + 1 high bits set, then the value's top bits (none for seven bytes).
    const unsigned lead = (0xFF00u >> (tail + 1)) & 0xFF;
    // U+20AC has a tail of 2: the lead is 0xE0 | 2, or 0xE2, followed by 0x82 and 0xAC. For a tail
    // of 6 the shift would be 36, which is undefined for a 32-bit value, hence the test.
    bytes += static_cast<char>(lead | (tail < 6 ? value >> (6 * tail) : 0));
    for (int shift = 6 * (tail - 1); shift >= 0; shift -= 6)
        bytes += static_cast<char>(0x80 | ((value >> shift) & 0x3F));
}

std::uint32_t ReadValue(const char* p, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(p[0]);
    int tail = 0;
    // Counts the high bits that are set, which is the length in bytes; none means a single byte
    // holding the value itself. For 0xE2 that is 3, the mask 0x0F leaves 2, and the bytes 0x82 and
    // 0xAC bring it back to 0x20AC.
    while (tail < 7 && (lead & (0x80u >> tail)))
        ++tail;
    if (tail == 0) {
        length = 1;
        return lead;
    }
    --tail;  // the count of continuation bytes
    std::uint32_t value = tail < 6 ? lead & (0x7Fu >> (tail + 1)) : 0;
    for (int i = 1; i <= tail; ++i)
        value = (value << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
    length = static_cast<std::size_t>(tail) + 1;
    return value;
}

}  // namespace

// Walks the text twice, because the count stands before the bytes and its own width depends on it.
// Each wchar_t is packed separately, so even an unpaired surrogate comes back unchanged.
void COXLinkList::PackText(std::string& bytes, std::wstring_view text) {
    std::size_t count = 0;
    for (wchar_t c : text)
        count += static_cast<std::size_t>(TailOf(static_cast<std::uint32_t>(c))) + 1;
    AppendCount(bytes, count);
    for (wchar_t c : text)
        AppendValue(bytes, static_cast<std::uint32_t>(c));
}

CString COXLinkList::UnpackText(const std::string& bytes, std::size_t& at) {
    const std::size_t count = ReadCount(bytes, at);
    std::wstring text;
    // The byte count is an upper bound for the characters, each taking at least one byte.
    text.reserve(count);
    const char* p = bytes.data() + at;
    const char* end = p + count;
    while (p < end) {
        std::size_t length = 1;
        text += static_cast<wchar_t>(ReadValue(p, length));
        p += length;
    }
    at += count;
    return CString(std::move(text));
}

COXLinkList::COXLinkList() = default;

COXLinkList::~COXLinkList() = default;

// Two links are the same when address and post data agree without regard to case. Append and Find
// must both build the key here, or stored hashes would not match.
CString COXLinkList::ListKey(const CString& url, const CString& postData) {
    CString key = url + postData;
    return key.MakeLower();
}

int COXLinkList::Add(const CString& url, const CString& title) {
    if (url.IsEmpty())
        return 0;
    CString address = url;
    COXURL::AddHttpScheme(address);
    return Append(std::move(address), title, nullptr);
}

int COXLinkList::Add(const COXURL& url) {
    if (url.m_strURL.IsEmpty())
        return 0;
    // Most of a Rest would be empty for a plain link, so one is passed on only when a field in it
    // is set.
    if (url.m_strPostData.IsEmpty() && url.m_strExtra.IsEmpty() && url.m_strRecordInfo.IsEmpty() &&
        url.m_nExtra == 0)
        return Append(url.m_strURL, url.m_strTitle, nullptr);
    const Rest rest{url.m_strPostData, url.m_strExtra, url.m_strRecordInfo, url.m_nExtra};
    return Append(url.m_strURL, url.m_strTitle, &rest);
}

int COXLinkList::AddAll(const COXURLArray& urls) {
    int added = 0;
    for (INT_PTR i = 0; i < urls.GetSize(); ++i)
        added += Add(*urls.GetAt(i));
    return added;
}

int COXLinkList::Append(CString url, const CString& title, const Rest* rest) {
    const CString key = ListKey(url, rest ? rest->postData : CString());
    const std::size_t hash = std::hash<std::wstring_view>()(key.view());
    if (const std::ptrdiff_t listed = Find(key, hash); listed >= 0) {
        Entry& entry = m_links[static_cast<std::size_t>(listed)];
        // A copy of the offset, since UnpackText advances what it is given and entry.title must
        // stay put.
        std::size_t at = entry.title;
        if (!title.IsEmpty() && UnpackText(m_text, at).IsEmpty()) {
            // A link first listed without a title takes the one that comes with the duplicate. The
            // new text goes to the end and the offset is turned to it; the old empty text stays in
            // the bytes unused.
            entry.title = m_text.size();
            PackText(m_text, title.view());
        }
        return 0;
    }
    // Slots hold an entry's index plus one in 32 bits, with 0 for an empty slot, so the index must
    // leave room for that one.
    if (m_links.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
        return 0;
    Entry entry{m_text.size(), 0, hash, 0};
    PackText(m_text, url.view());
    entry.title = m_text.size();
    PackText(m_text, title.view());
    if (rest) {
        m_rests.push_back(*rest);
        // Taken after the push, so it is the index plus one, and 0 can mean that the entry has no
        // such record.
        entry.rest = static_cast<std::uint32_t>(m_rests.size());
    }
    m_links.push_back(entry);
    // The entry must already be in m_links, because Index reads its hash from there.
    Index(static_cast<std::uint32_t>(m_links.size() - 1));
    return 1;
}

std::ptrdiff_t COXLinkList::Find(const CString& key, std::size_t hash) const {
    if (m_slots.empty())
        return -1;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = m_slots[slot];
        if (held == 0)
            return -1;
        const Entry& entry = m_links[held - 1];
        // The stored hash rules out nearly all other entries before a text has to be unpacked;
        // equal hashes still need the comparison of keys below.
        if (entry.hash != hash)
            continue;
        std::size_t at = entry.url;
        const CString url = UnpackText(m_text, at);
        if (ListKey(url, entry.rest ? m_rests[entry.rest - 1].postData : CString()) == key)
            return static_cast<std::ptrdiff_t>(held - 1);
    }
}

// The new link is already counted in m_links: with 64 slots the 32nd link makes 2 * 33 = 66, so
// the table grows to 128 before it is seated. The empty half is also what ends the probing in
// Find.
void COXLinkList::Index(std::uint32_t entry) {
    // At most half full: probes stay short.
    if (2 * (m_links.size() + 1) > m_slots.size())
        Grow();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = m_links[entry].hash & mask;
    while (m_slots[slot] != 0)
        slot = (slot + 1) & mask;
    m_slots[slot] = entry + 1;
}

void COXLinkList::Grow() {
    // Starting at 64 and doubling keeps the size a power of two, as the masks require. Entries are
    // seated again by their stored hashes, so no text is unpacked.
    std::vector<std::uint32_t> slots(m_slots.empty() ? 64 : 2 * m_slots.size(), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t held : m_slots) {
        if (held == 0)
            continue;
        std::size_t slot = m_links[held - 1].hash & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = held;
    }
    m_slots = std::move(slots);
}

void COXLinkList::GetAt(INT_PTR index, Link& link) const {
    if (index < 0 || index >= GetSize())
        ThrowBadIndex(index, GetSize());
    const Entry& entry = m_links[static_cast<std::size_t>(index)];
    std::size_t at = entry.url;
    link.url = UnpackText(m_text, at);
    at = entry.title;
    link.title = UnpackText(m_text, at);
    if (entry.rest) {
        const Rest& rest = m_rests[entry.rest - 1];
        link.postData = rest.postData;
        link.extra = rest.extra;
        link.recordInfo = rest.recordInfo;
        link.nExtra = rest.nExtra;
    } else {
        // The caller may reuse one Link for many calls, so fields this entry lacks are emptied to
        // keep the previous link's values out.
        link.postData.Empty();
        link.extra.Empty();
        link.recordInfo.Empty();
        link.nExtra = 0;
    }
}

// Swapping with empty temporaries gives the memory back, which clear() need not do. All four go
// together, since offsets and slot numbers mean nothing without the others.
void COXLinkList::RemoveAll() {
    std::string().swap(m_text);
    std::vector<Entry>().swap(m_links);
    std::vector<Rest>().swap(m_rests);
    std::vector<std::uint32_t>().swap(m_slots);
}
