// COXParserMemory: what automatic article recognition knows about one site: remembered texts
// (boilerplate met around article bodies: kind 1 before the body, 2 inside it, 3 a candidate last
// paragraph) kept in the site's memory file, and field labels: the words that introduce an author
// (kind 2), a source (kind 4) or a publish date (kind 8), with the built-in defaults and the site
// rule's own labels.
//
// Memory file: records back to back, each int32 hits, int32 text length in UTF-16 units, int32
// word length, int32 kind (little-endian), then the text as UTF-16LE.
//
// Thread safety: the crawl threads of one site share a memory; the text list and its map are
// guarded by the text lock, the label list and its map by the label lock (both re-entrant).
#pragma once

#include <memory>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"

namespace SpiderKParser {

struct _tagMemoryItem {
    CString strText;  // upper-cased when learned
    int nHits = 1;    // 1 learned, 2 loaded; plus one per matching lookup
    int nWordsLength = 0;
    int nKind = 0;
};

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

    // Learns the trimmed, upper-cased text with the kind; 1 for a non-empty text, 0 for empty.
    int AddMemoryText(const CString& text, int kind);
    // 1 when the text is remembered with the kind: equal without case or, with similar, at least
    // 90 similar; the matching item gains a hit and its text goes to matched when given.
    int IsMemoryText(const CString& text, int kind, int similar, CString* matched = nullptr);
    // 1 when a label holding every bit of kinds occurs in the text or is above 89 similar to it.
    int IsFieldTagText(const CString& text, int kinds);
    // The values behind the labels of kind 2 or 4 (kind 8: the labelled dates) that are neither
    // dates nor labels themselves; 1 when any was appended.
    int ExtractFieldValues(const CString& text, int kind, CStringArray& values);
    // 1 when the date reader finds a date in the text.
    static int IsDateTimeText(const CString& text);
    // Deletes every remembered text.
    void ClearMemoryTexts();
    // A copy of the remembered texts in list order, taken under the lock.
    void GetMemoryItems(CArray<_tagMemoryItem>& out);
    // Replaces the remembered texts by the file's records (hits 2): their number; 0 when the file
    // cannot be opened; -1 with the error text when reading fails or a record is damaged (the
    // records before it stay).
    int LoadMemoryFile(const wchar_t* path, CString& error);
    // Writes the texts matched at least once (or loaded) through a temporary file renamed over
    // path and empties the memory: the number written; 0 without texts (the file untouched);
    // -1 with the error text on a file error.
    int SaveMemoryFile(const wchar_t* path, CString& error);

    // The total length of the text's words; 0 for empty text.
    static int GetWordsLength(CString text);

private:
    // Item matches when ceil(C / Lq x C / Li x 100) reaches threshold; never for a zero length.
    static bool IsSimilarEnough(int common, int queryLength, int itemLength, int threshold);

    CCriticalSection m_csMemoryTexts;
    std::vector<std::unique_ptr<_tagMemoryItem>> m_MemoryTexts GUARDED_BY(m_csMemoryTexts);
    CMap<CString, const CString&, _tagMemoryItem*, _tagMemoryItem*> m_MemoryTextMap
        GUARDED_BY(m_csMemoryTexts);

    CCriticalSection m_csFieldTags;
    std::vector<std::unique_ptr<_tagFieldTagItem>> m_FieldTags GUARDED_BY(m_csFieldTags);
    CMap<CString, const CString&, _tagFieldTagItem*, _tagFieldTagItem*> m_FieldTagMap
        GUARDED_BY(m_csFieldTags);
    CString m_strDateTags GUARDED_BY(m_csFieldTags);
};

}  // namespace SpiderKParser
