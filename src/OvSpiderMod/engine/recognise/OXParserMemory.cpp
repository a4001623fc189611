/*
 * Keeps two lists for one site, learned texts and field labels, each with a map from the
 * upper-cased text to its item. The lists own the items and the maps hold bare pointers to them,
 * so a list and its map change together under one lock. A learned text starts with one hit, gains
 * more when IsMemoryText matches it, and reaches the file only above one hit; SaveMemoryFile then
 * empties the memory, and LoadMemoryFile brings the texts back. AddFieldTags turns labels into
 * search patterns, which ExtractFieldValues uses to cut out values and IsFieldTagText to recognise
 * labels. Both kinds of lookup share one similarity measure for texts that are not equal.
 */
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <optional>
#include <string>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/engine/recognise/OXStringCompare.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXStringSegment.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace SpiderKParser {

// Kinds are bits, so that one label's mask can be tested against several. A later kind-8 list adds
// its labels to these but replaces the date label text set here.
COXParserMemory::COXParserMemory() {
    AddFieldTags(2, L"作者;记者;编辑;录入;通讯员;");
    AddFieldTags(4, L"来源;摘自;源于;出处;稿源;");
    AddFieldTags(8, L"发布日期;发布时间;发表时间;发表日期;日期;");
}

COXParserMemory::~COXParserMemory() {
    ClearMemoryTexts();
    ClearFieldTags();
}

bool COXParserMemory::IsSimilarEnough(int common, int queryLength, int itemLength, int threshold) {
    if (queryLength <= 0 || itemLength <= 0)
        return false;
    // The first cast keeps the whole chain in floating point, and the rounding up favours a match:
    // 17 common with lengths 18 and 18 gives 89.2, which counts as 90 and passes a threshold of
    // 90, while 9 common with 10 and 10 gives 81 and fails.
    double value = static_cast<double>(common) / queryLength * common / itemLength * 100.0;
    return std::ceil(value) >= threshold;
}

int COXParserMemory::AddMemoryText(const CString& text, int kind) {
    CString key = text;
    key.Trim();
    if (key.IsEmpty())
        return 0;
    key.MakeUpper();
    try {
        ScopedLock<CCriticalSection> guard(m_csMemoryTexts);
        _tagMemoryItem* existing = nullptr;
        // The first kind wins: a text learned as kind 1 and added again as kind 3 stays kind 1,
        // and the call still returns 1.
        if (!m_MemoryTextMap.Lookup(key, existing)) {
            auto item = std::make_unique<_tagMemoryItem>();
            item->strText = key;
            item->nKind = kind;
            item->nWordsLength = GetWordsLength(key);
            m_MemoryTexts.push_back(std::move(item));
            // The pointer is taken from the list because item has been moved from. It stays valid
            // when the vector grows, since only the unique_ptr moves and not the item it owns.
            m_MemoryTextMap.SetAt(key, m_MemoryTexts.back().get());
        }
    } catch (...) {
    }
    return 1;
}

int COXParserMemory::IsMemoryText(const CString& text, int kind, int similar, CString* matched) {
    CString query = text;
    query.Trim();
    if (query.IsEmpty())
        return 0;
    query.MakeUpper();
    // The query's words are read only when a remembered text of the kind is to be compared by
    // them.
    std::optional<COXStringCompare> compare;
    int queryLength = 0;
    ScopedLock<CCriticalSection> guard(m_csMemoryTexts);
    // Walks the list instead of asking the map, because the kind must fit and a similar text has
    // another key. The first fitting item in list order wins, even if a later one is equal.
    for (const auto& item : m_MemoryTexts) {
        if (item->nKind != kind)
            continue;
        bool match = item->strText.CompareNoCase(query) == 0;
        if (!match && similar) {
            if (!compare) {
                compare.emplace();
                compare->SetBaseString(query);
                queryLength = compare->GetBaseStringLength();
            }
            int common = compare->GetSimulitudeStrLen(item->strText);
            match = IsSimilarEnough(common, queryLength, item->nWordsLength, 90);
        }
        if (match) {
            // This count decides what SaveMemoryFile keeps: a learned text goes from 1 to 2 here
            // and is then written.
            ++item->nHits;
            if (matched)
                *matched = item->strText;
            return 1;
        }
    }
    return 0;
}

int COXParserMemory::IsFieldTagText(const CString& text, int kinds) {
    if (text.IsEmpty())
        return 0;
    COXStringCompare compare;
    compare.SetBaseString(text);
    const int textLength = compare.GetBaseStringLength();
    ScopedLock<CCriticalSection> guard(m_csFieldTags);
    for (const auto& item : m_FieldTags) {
        // Every requested bit must be set. Since AddFieldTags adds bit 1 to each label, kinds 1
        // accepts them all, while kinds 2 accepts author labels only.
        if ((item->nKinds & kinds) != kinds || item->strLabel.IsEmpty())
            continue;
        CStringArray found;
        if (COXRegExpression::ExtractMatchExpress(text, item->strPattern, found))
            return 1;
        int common = compare.GetSimulitudeStrLen(item->strLabel);
        if (IsSimilarEnough(common, textLength, item->nWordsLength, 90))
            return 1;
    }
    return 0;
}

int COXParserMemory::ExtractFieldValues(const CString& text, int kind, CStringArray& values) {
    if (text.IsEmpty())
        return 0;
    // Dates can hold blanks, which the value pattern below would cut at, so the labelled dates go
    // through the date reader with the label text instead.
    if (kind == 8)
        return COvSpiderHelper::ExtractPubdateTimeByTag(text, values, GetDateTags(), 0);
    // The pattern demands a blank after the value; without this one a value at the very end of the
    // text would not be found.
    CString padded = text + L" ";
    CStringArray candidates;
    {
        ScopedLock<CCriticalSection> guard(m_csFieldTags);
        if (kind == 2 || kind == 4) {
            for (const auto& item : m_FieldTags) {
                if (!(item->nKinds & kind) || COvSpiderHelper::LacksLabelStart(padded, item->strPattern))
                    continue;
                // The value runs to the next blank, or on over one blank between Latin words
                // that start with a capital ("Agence France-Presse"); a word with a colon is a
                // label of its own.
                CString pattern = L"(?i)" + item->strPattern +
                                  L"[\\s\\:]*(\\S+?(?:(?<=[\\p{Latin}.]) \\p{Lu}[^\\s:]*(?=\\s))*)\\s";
                CStringArray found;
                COXRegExpression::ExtractMatchValue(padded, pattern, found);
                bool yielded = false;
                for (INT_PTR i = 0; i < found.GetSize(); ++i) {
                    if (found[i].IsEmpty())
                        continue;
                    candidates.Add(found[i]);
                    yielded = true;
                }
                // One hit per call for a label that gave a value, however many values it gave.
                if (yielded)
                    ++item->nHits;
            }
        }
    }
    int added = 0;
    for (INT_PTR i = 0; i < candidates.GetSize(); ++i) {
        // An empty field makes the pattern run on into the next label: in "作者: 来源: 新华社" the author
        // value comes out as "来源:". The test with kinds 1 drops it, whatever kind that label has.
        if (IsDateTimeText(candidates[i]) || IsFieldTagText(candidates[i], 1))
            continue;
        values.Add(candidates[i]);
        added = 1;
    }
    return added;
}

int COXParserMemory::IsDateTimeText(const CString& text) {
    if (text.IsEmpty())
        return 0;
    CString prepared = text;
    COvSpiderHelper::PrepareDateTimeParse(prepared);
    CStringArray dates;
    return COvSpiderHelper::ExtractDateTimeValues(prepared, dates, 0) ? 1 : 0;
}

void COXParserMemory::ClearMemoryTexts() {
    ScopedLock<CCriticalSection> guard(m_csMemoryTexts);
    // The map goes first, as its pointers would dangle once the list frees the items.
    m_MemoryTextMap.RemoveAll();
    m_MemoryTexts.clear();
}

void COXParserMemory::GetMemoryItems(CArray<_tagMemoryItem>& out) {
    out.RemoveAll();
    ScopedLock<CCriticalSection> guard(m_csMemoryTexts);
    for (const auto& item : m_MemoryTexts)
        out.Add(*item);
}

namespace {

// Counted in UTF-16 units, so a record's text takes at most 2097152 bytes. LoadMemoryFile checks
// it before allocating, so a damaged length cannot ask for a huge buffer.
constexpr int kMaxRecordUnits = 1048576;

void PutInt32(std::string& out, int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    // Shifting fixes the byte order whatever the host uses: 258 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

int32_t GetInt32(const unsigned char* bytes) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// The text as UTF-16 code units.
std::u16string ToUtf16(const CString& text) {
    std::u16string units;
    for (int i = 0; i < text.GetLength(); ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        // Values that are no valid code point, surrogates included, become U+FFFD, so the output
        // holds only well-formed pairs.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper bits 0x3D give 0xD83D and its low ten bits
            // 0x200 give 0xDE00.
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

// UTF-16 code units as text; a lone surrogate becomes U+FFFD.
CString FromUtf16(const std::u16string& units) {
    std::wstring text;
    text.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Reverses the split in ToUtf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the low half just used.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // Holds a code point above 0xFFFF only because wchar_t has 32 bits on Linux.
        text.push_back(static_cast<wchar_t>(c));
    }
    return CString(text.c_str(), static_cast<int>(text.size()));
}

CString FileError(int error) {
    return COXAppUtility::GetFileOptError(CFileException::CauseFromErrno(error));
}

}  // namespace

int COXParserMemory::LoadMemoryFile(const wchar_t* path, CString& error) {
    // Runs before the path is looked at, so an empty path or a file that cannot be opened also
    // leaves the memory empty.
    ClearMemoryTexts();
    if (!path || !*path)
        return 0;
    std::string fsPath = ToFsPath(CString(path)).string();
    FILE* file = fopen(fsPath.c_str(), "rb");
    if (!file)
        return 0;
    int count = 0;
    int result = 0;
    {
        ScopedLock<CCriticalSection> guard(m_csMemoryTexts);
        for (;;) {
            unsigned char header[16];
            size_t got = fread(header, 1, sizeof header, file);
            // The normal way out: at the end of the file the header comes up short without a read
            // error, and result stays 0.
            if (got < sizeof header) {
                if (ferror(file)) {
                    error = FileError(errno);
                    result = -1;
                }
                break;
            }
            // Bytes 0 to 3 hold the saved hits, which are not taken over; every loaded item starts
            // at 2.
            const int32_t length = GetInt32(header + 4);
            if (length < 0 || length > kMaxRecordUnits) {
                error = L"damaged memory file";
                result = -1;
                break;
            }
            std::string bytes(static_cast<size_t>(length) * 2, '\0');
            if (length > 0 && fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
                error = ferror(file) ? FileError(errno) : CString(L"damaged memory file");
                result = -1;
                break;
            }
            std::u16string units;
            units.reserve(static_cast<size_t>(length));
            // The casts to unsigned char matter: a plain char of 0x80 or more could be
            // sign-extended and spoil the high byte.
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
                units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      (static_cast<unsigned char>(bytes[i + 1]) << 8)));
            }
            auto item = std::make_unique<_tagMemoryItem>();
            item->strText = FromUtf16(units);
            // Two hits pass the test in SaveMemoryFile, so a loaded text is written again even if
            // nothing matched it in between.
            item->nHits = 2;
            item->nWordsLength = GetInt32(header + 8);
            item->nKind = GetInt32(header + 12);
            CString key = item->strText;
            key.MakeUpper();
            m_MemoryTexts.push_back(std::move(item));
            m_MemoryTextMap.SetAt(key, m_MemoryTexts.back().get());
            ++count;
        }
    }
    fclose(file);
    return result < 0 ? -1 : count;
}

int COXParserMemory::SaveMemoryFile(const wchar_t* path, CString& error) {
    if (!path || !*path)
        return 0;
    // Held until the memory is emptied, so no other thread can learn a text after the records are
    // built and lose it in the clearing.
    ScopedLock<CCriticalSection> guard(m_csMemoryTexts);
    if (m_MemoryTexts.empty())
        return 0;
    std::string bytes;
    int count = 0;
    for (const auto& item : m_MemoryTexts) {
        // When no text passes, the code below still runs: an empty file replaces the old one, the
        // memory is emptied and 0 is returned.
        if (item->nHits <= 1 || item->strText.IsEmpty())
            continue;
        std::u16string units = ToUtf16(item->strText);
        // The order of these four numbers must match the offsets LoadMemoryFile reads: hits at 0,
        // length at 4, word length at 8, kind at 12.
        PutInt32(bytes, item->nHits);
        PutInt32(bytes, static_cast<int32_t>(units.size()));
        PutInt32(bytes, item->nWordsLength);
        PutInt32(bytes, item->nKind);
        for (char16_t unit : units) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        ++count;
    }
    std::string target = ToFsPath(CString(path)).string();
    // The temporary file lies beside the target, so the rename stays within one file system and
    // readers see either the old file or the whole new one.
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = FileError(errno);
        return -1;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
        // from what was written.
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        written += static_cast<size_t>(n);
    }
    int failure = written < bytes.size() ? errno : 0;
    // The data must reach the disk before the rename, or a crash could leave the target name on
    // incomplete content.
    if (!failure && fsync(fd) != 0)
        failure = errno;
    // Closes the descriptor in either case, but an earlier error stays the one reported.
    if (close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && rename(temp.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure) {
        unlink(temp.c_str());
        error = FileError(failure ? failure : EIO);
        return -1;
    }
    // Reached only after the rename succeeded; on a failure the remembered texts stay and can be
    // saved again.
    m_MemoryTextMap.RemoveAll();
    m_MemoryTexts.clear();
    return count;
}

void COXParserMemory::AddFieldTags(int kind, CString labels) {
    if (labels.IsEmpty())
        return;
    CStringArray pieces;
    COXStringHelper::Split(labels, L";", pieces);
    ScopedLock<CCriticalSection> guard(m_csFieldTags);
    if (kind == 8)
        m_strDateTags = labels;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        CString label = pieces[i];
        label.MakeUpper();
        _tagFieldTagItem* existing = nullptr;
        // A known label keeps its first kind: one added as author (2) does not become a source
        // label when listed again with 4.
        if (m_FieldTagMap.Lookup(label, existing))
            continue;
        auto item = std::make_unique<_tagFieldTagItem>();
        item->strPattern = COvSpiderHelper::FormatFieldTag(pieces[i]);
        item->nWordsLength = GetWordsLength(label);
        // Kinds 2, 4 and 8 become 3, 5 and 9; the shared low bit lets IsFieldTagText ask for a
        // label of whatever kind.
        item->nKinds = kind | 1;
        item->strLabel = label;
        m_FieldTagMap.SetAt(label, item.get());
        m_FieldTags.push_back(std::move(item));
    }
}

void COXParserMemory::ClearFieldTags() {
    ScopedLock<CCriticalSection> guard(m_csFieldTags);
    // The date label text is left alone, so GetDateTags still returns the last list after this.
    m_FieldTagMap.RemoveAll();
    m_FieldTags.clear();
}

CString COXParserMemory::GetDateTags() {
    ScopedLock<CCriticalSection> guard(m_csFieldTags);
    return m_strDateTags;
}

void COXParserMemory::GetFieldTagItems(CArray<_tagFieldTagItem>& out) {
    out.RemoveAll();
    ScopedLock<CCriticalSection> guard(m_csFieldTags);
    for (const auto& item : m_FieldTags)
        out.Add(*item);
}

int COXParserMemory::GetWordsLength(CString text) {
    if (text.IsEmpty())
        return 0;
    COXStringSegment words;
    words.SegmentIntoWords(text);
    int length = 0;
    // This sum is the item side of the similarity ratio. It is stored when an item is added, so
    // lookups need not split the item's text again.
    for (INT_PTR i = 0; i < words.GetSize(); ++i)
        length += words[i].GetLength();
    return length;
}

}  // namespace SpiderKParser
