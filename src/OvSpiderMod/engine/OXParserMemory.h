// COXParserMemory: what automatic article recognition knows about one site. So far its field
// labels: the words that introduce an author (kind 2), a source (kind 4) or a publish date
// (kind 8), with the built-in defaults and the site rule's own labels.
//
// Thread safety: the crawl threads of one site share a memory; the label list and its map are
// guarded by the label lock.
#pragma once

#include <memory>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"

namespace SpiderKParser {

struct _tagFieldTagItem {
    CString strLabel;    // upper-cased
    CString strPattern;  // the label as a blank-tolerant search pattern
    int nHits = 1;
    int nWordsLength = 0;
    int nKinds = 0;  // the label's kind with bit 1 added
};

class COXParserMemory {
public:
    // The default labels of kinds 2, 4 and 8; the date label text.
    COXParserMemory();
    ~COXParserMemory();
    COXParserMemory(const COXParserMemory&) = delete;
    COXParserMemory& operator=(const COXParserMemory&) = delete;

    // Adds each non-empty label of the ";" list with the kind; a label already present (without
    // case) stays as it is. A kind-8 list also becomes the date label text.
    void AddFieldTags(int kind, CString labels);
    // Deletes every label.
    void ClearFieldTags();
    // The ";" list of date labels last given.
    CString GetDateTags();
    // A copy of the label list, taken under the lock.
    void GetFieldTagItems(CArray<_tagFieldTagItem>& out);

    // The total length of the text's words; 0 for empty text.
    static int GetWordsLength(CString text);

private:
    CCriticalSection m_csFieldTags;
    std::vector<std::unique_ptr<_tagFieldTagItem>> m_FieldTags GUARDED_BY(m_csFieldTags);
    CMap<CString, const CString&, _tagFieldTagItem*, _tagFieldTagItem*> m_FieldTagMap
        GUARDED_BY(m_csFieldTags);
    CString m_strDateTags GUARDED_BY(m_csFieldTags);
};

}  // namespace SpiderKParser
