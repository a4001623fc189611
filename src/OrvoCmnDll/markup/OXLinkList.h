// COXLinkList: the links of a page in a compact form, for the crawler's pages of many links. A
// link's address and title are packed into one byte buffer (PackText), the rarer texts (key text,
// further text, record information) and the further number kept apart for the links that carry
// them; an index of list keys finds a listed link. A link of 40 characters costs about 100 bytes
// where a COXURL costs 800.
//
// The list rule is COXURLArray's: the list key of a link is its address followed by its key
// text, compared without case; a link whose key is listed is not added, but gives its title to
// the listed one when that has none.
//
// A list is a plain value used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXLinkList {
public:
    // The texts and number of one link, as GetAt gives them.
    struct Link {
        CString url;
        CString title;
        CString postData;    // key text
        CString extra;       // further text
        CString recordInfo;  // a feed item's property-bag XML
        int nExtra = 0;      // further number
    };

    COXLinkList();
    COXLinkList(const COXLinkList&) = delete;
    COXLinkList& operator=(const COXLinkList&) = delete;
    ~COXLinkList();

    // A link with this address, made as COXURL(url, title) makes it ("http://" put before an
    // address without scheme), and this title. 0 for an empty address or a listed key (whose
    // empty title then takes this one); 1 when appended.
    int Add(const CString& url, const CString& title);
    // The same with every text and the further number of url, its address as it is.
    int Add(const COXURL& url);
    // Add for each URL of the array in its order; answers how many were appended.
    int AddAll(const COXURLArray& urls);

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_links.size()); }
    bool IsEmpty() const { return m_links.empty(); }
    // Fills link with the link at index (every field written); CInvalidArgException outside the
    // list.
    void GetAt(INT_PTR index, Link& link) const;
    // Empties the list and frees its memory.
    void RemoveAll();

    // Wide text appended to bytes without loss (any wchar_t value, each in one to seven bytes;
    // UTF-8 for Unicode scalars), after its byte count; UnpackText reads the text that starts at
    // at and moves at past it. The bytes must come from PackText.
    static void PackText(std::string& bytes, std::wstring_view text);
    static CString UnpackText(const std::string& bytes, std::size_t& at);

private:
    struct Rest {
        CString postData;
        CString extra;
        CString recordInfo;
        int nExtra = 0;
    };
    struct Entry {
        std::size_t url;     // where the address starts in m_text
        std::size_t title;   // where the title starts (a later title is appended)
        std::size_t hash;    // of the list key
        std::uint32_t rest;  // 1 + index in m_rests, 0 for none
    };

    int Append(CString url, const CString& title, const Rest* rest);
    static CString ListKey(const CString& url, const CString& postData);
    // The listed entry with this key (whose hash is hash); -1 when none.
    std::ptrdiff_t Find(const CString& key, std::size_t hash) const;
    void Index(std::uint32_t entry);
    void Grow();

    std::string m_text;
    std::vector<Entry> m_links;
    std::vector<Rest> m_rests;
    std::vector<std::uint32_t> m_slots;  // 1 + index in m_links, 0 for an empty slot
};
