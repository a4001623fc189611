// COXMarkup: the text as pieces. An edit splits at most two pieces, appends what it writes to
// the added text and links one piece for it; the records of elements elsewhere name where
// their "<" is stored, so none of them changes. Reads ask for the stretch they need.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXMarkupChars.h"

namespace {

// Reads across pieces copy the stretch; past this many characters since the last edit the
// pieces are joined instead.
constexpr long long kCopyBudgetMin = 1 << 16;

// The piece list is joined once it holds more than this many pieces for a text of length
// characters: each edit walks the list, each join copies the text.
int PieceLimit(int length) {
    return std::max(64, static_cast<int>(std::sqrt(static_cast<double>(length))));
}

// The room a long flat text is given, so that changes near its end do not move it at once.
size_t TailRoom(size_t length) {
    return std::max<size_t>(length / 64, 4096);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Setting and dropping the pieces.

void COXMarkup::x_SetText(const wchar_t* text, size_t length) {
    std::wstring copy;
    if (length > static_cast<size_t>(kShortTail))
        copy.reserve(length + TailRoom(length));
    copy.assign(text, length);
    m_strDoc = CString(std::move(copy));
    x_ResetText();
}

void COXMarkup::x_ResetText() {
    m_iPosAdded = 0;
    m_aAddedBlocks.clear();
    x_DropPieces(false);
    m_aOldTexts.clear();
    m_aOldBlocks.clear();
    m_nDocLength = m_strDoc.GetLength();
}

void COXMarkup::x_DropPieces(bool keepOld) const {
    m_bFlat = true;
    m_aPieces.clear();
    m_aPieceOrder.clear();
    m_aPieceByKey.clear();
    m_aFreePieces.clear();
    m_iPieceHint = 0;
    m_nCopied = 0;
    // Nothing refers to the added text any more: its first block is used again.
    if (!keepOld)
        m_aCopies.clear();
    if (keepOld) {
        for (AddedBlock& block : m_aAddedBlocks)
            m_aOldBlocks.push_back(std::move(block));
        m_aAddedBlocks.clear();
    } else if (m_aAddedBlocks.size() > 1) {
        m_aAddedBlocks.resize(1);
    }
    // The slots of the first block stay as they are when it is the only one.
    const size_t slots =
        m_aAddedBlocks.empty() ? 0 : (m_aAddedBlocks[0].nSize + kAddSlotSize - 1) / kAddSlotSize;
    if (m_aAddedSlots.size() != slots || (slots && m_aAddedSlots[0] != m_aAddedBlocks[0].data.get())) {
        m_aAddedSlots.clear();
        if (!m_aAddedBlocks.empty()) {
            for (int i = 0; i < m_aAddedBlocks[0].nSize; i += kAddSlotSize)
                m_aAddedSlots.push_back(m_aAddedBlocks[0].data.get() + i);
        }
    }
    m_nAddedUsed = 0;
    m_nAddedEnd = m_aAddedBlocks.empty() ? 0 : m_aAddedBlocks[0].nSize;
}

void COXMarkup::x_Flatten(bool keepOld) const {
    if (m_bFlat)
        return;
    std::wstring text;
    text.reserve(static_cast<size_t>(m_nDocLength) + TailRoom(static_cast<size_t>(m_nDocLength)));
    for (int h : m_aPieceOrder)
        text.append(x_KeyText(m_aPieces[h].nKey), static_cast<size_t>(m_aPieces[h].nLength));
    // Every record in the tree, keyed by its offset again. Records outside the tree (a piece
    // being indexed, a record not linked yet) are keyed by their owner afterwards.
    for (int i = m_aPos[0].iElemChild; i; i = x_NextInOrder(i))
        m_aPos[i].nStartKey = x_KeyToOffset(m_aPos[i].nStartKey);
    if (keepOld)
        m_aOldTexts.push_back(std::move(m_strDoc));
    m_strDoc = CString(std::move(text));
    x_DropPieces(keepOld);
}

// ---------------------------------------------------------------------------------------------
// Keys and offsets.

int COXMarkup::x_PieceIndexAt(int offset) const {
    const int count = static_cast<int>(m_aPieceOrder.size());
    // The piece read last, or one of its neighbours.
    if (m_iPieceHint < count) {
        const TextPiece& hint = m_aPieces[m_aPieceOrder[m_iPieceHint]];
        if (offset >= hint.nStart) {
            if (offset < hint.nStart + hint.nLength)
                return m_iPieceHint;
            if (m_iPieceHint + 1 < count) {
                const TextPiece& next = m_aPieces[m_aPieceOrder[m_iPieceHint + 1]];
                if (offset >= next.nStart && offset < next.nStart + next.nLength)
                    return ++m_iPieceHint;
            }
        } else if (m_iPieceHint > 0 && offset >= m_aPieces[m_aPieceOrder[m_iPieceHint - 1]].nStart) {
            return --m_iPieceHint;
        }
    }
    auto it = std::upper_bound(m_aPieceOrder.begin(), m_aPieceOrder.end(), offset,
                               [this](int value, int h) { return value < m_aPieces[h].nStart; });
    const int index = std::max(0, static_cast<int>(it - m_aPieceOrder.begin()) - 1);
    m_iPieceHint = index;
    return index;
}

int COXMarkup::x_PieceByKeyIndex(int key) const {
    auto it = std::upper_bound(m_aPieceByKey.begin(), m_aPieceByKey.end(), key,
                               [this](int value, int h) { return value < m_aPieces[h].nKey; });
    return std::max(0, static_cast<int>(it - m_aPieceByKey.begin()) - 1);
}

int COXMarkup::x_KeyToOffset(int key) const {
    if (m_aPieceByKey.empty())
        return key;
    // The piece read last holds the element edited last.
    if (m_iPieceHint < static_cast<int>(m_aPieceOrder.size())) {
        const TextPiece& hint = m_aPieces[m_aPieceOrder[m_iPieceHint]];
        const unsigned from = static_cast<unsigned>(key) - static_cast<unsigned>(hint.nKey);
        if (from < static_cast<unsigned>(hint.nLength))
            return hint.nStart + static_cast<int>(from);
    }
    const TextPiece& piece = m_aPieces[m_aPieceByKey[x_PieceByKeyIndex(key)]];
    return piece.nStart + (key - piece.nKey);
}

int COXMarkup::x_OffsetToKey(int offset) const {
    if (m_aPieceOrder.empty())
        return offset;
    const TextPiece& piece = m_aPieces[m_aPieceOrder[x_PieceIndexAt(offset)]];
    return piece.nKey + (offset - piece.nStart);
}

// ---------------------------------------------------------------------------------------------
// Reading.

const wchar_t* COXMarkup::x_Text(int from, int to) const {
    if (m_bFlat || to <= from)
        return m_strDoc.GetString();
    const TextPiece& piece = m_aPieces[m_aPieceOrder[x_PieceIndexAt(from)]];
    if (to <= piece.nStart + piece.nLength)
        return x_KeyText(piece.nKey) - piece.nStart;
    const int length = to - from;
    if (m_nCopied + length > std::max<long long>(m_nDocLength, kCopyBudgetMin)) {
        x_Flatten(true);
        return m_strDoc.GetString();
    }
    auto copy = std::make_unique_for_overwrite<wchar_t[]>(static_cast<size_t>(length));
    const int count = static_cast<int>(m_aPieceOrder.size());
    for (int i = x_PieceIndexAt(from), at = from; at < to && i < count; ++i) {
        const TextPiece& p = m_aPieces[m_aPieceOrder[i]];
        const int n = std::min(to, p.nStart + p.nLength) - at;
        std::wmemcpy(copy.get() + (at - from), x_KeyText(p.nKey) + (at - p.nStart), static_cast<size_t>(n));
        at += n;
    }
    m_nCopied += length;
    m_aCopies.push_back(std::move(copy));
    return m_aCopies.back().get() - from;
}

wchar_t COXMarkup::x_PieceCharAt(int offset) const {
    const TextPiece& piece = m_aPieces[m_aPieceOrder[x_PieceIndexAt(offset)]];
    return x_KeyText(piece.nKey)[offset - piece.nStart];
}

int COXMarkup::x_SkipSpace(int offset, wchar_t& next) const {
    next = 0;
    if (m_bFlat) {
        const wchar_t* text = m_strDoc.GetString();
        while (offset < m_nDocLength && oxmarkup::IsSpace(text[offset]))
            ++offset;
        if (offset < m_nDocLength)
            next = text[offset];
        return offset;
    }
    if (offset >= m_nDocLength)
        return offset;
    return x_SkipSpaceFrom(x_PieceIndexAt(offset), offset, next);
}

int COXMarkup::x_SkipSpaceFrom(int index, int offset, wchar_t& next) const {
    const int count = static_cast<int>(m_aPieceOrder.size());
    for (int i = index; i < count; ++i) {
        const TextPiece& piece = m_aPieces[m_aPieceOrder[i]];
        const wchar_t* text = x_KeyText(piece.nKey) - piece.nStart;
        const int pieceEnd = piece.nStart + piece.nLength;
        while (offset < pieceEnd && oxmarkup::IsSpace(text[offset]))
            ++offset;
        if (offset < pieceEnd) {
            next = text[offset];
            return offset;
        }
    }
    return offset;
}

int COXMarkup::x_SkipSpaceAfter(int start, int end, wchar_t& before, wchar_t& next) const {
    before = 0;
    next = 0;
    if (m_bFlat) {
        const wchar_t* text = m_strDoc.GetString();
        if (start > 0)
            before = text[start - 1];
        while (end < m_nDocLength && oxmarkup::IsSpace(text[end]))
            ++end;
        if (end < m_nDocLength)
            next = text[end];
        return end;
    }
    if (start <= 0)
        return x_SkipSpace(end, next);
    // From the piece that holds start (usually the one read last) on to the one that holds
    // end, a few steps at most.
    const int count = static_cast<int>(m_aPieceOrder.size());
    int i = m_iPieceHint < count ? m_iPieceHint : 0;
    if (start - m_aPieces[m_aPieceOrder[i]].nStart >= m_aPieces[m_aPieceOrder[i]].nLength ||
        start < m_aPieces[m_aPieceOrder[i]].nStart)
        i = x_PieceIndexAt(start);
    const TextPiece& piece = m_aPieces[m_aPieceOrder[i]];
    if (start > piece.nStart) {
        before = x_KeyText(piece.nKey)[start - 1 - piece.nStart];
    } else if (i > 0) {
        const TextPiece& previous = m_aPieces[m_aPieceOrder[i - 1]];
        before = x_KeyText(previous.nKey)[previous.nLength - 1];
    }
    if (end >= m_nDocLength)
        return end;
    for (int steps = 0; i < count; ++i, ++steps) {
        const TextPiece& p = m_aPieces[m_aPieceOrder[i]];
        if (end < p.nStart + p.nLength)
            break;
        if (steps == 4) {
            i = x_PieceIndexAt(end);
            break;
        }
    }
    return x_SkipSpaceFrom(i, end, next);
}

CString COXMarkup::x_TextMid(int offset, int length) const {
    if (length <= 0)
        return CString();
    if (m_bFlat)
        return CString(m_strDoc.GetString() + offset, length);
    std::wstring text;
    text.reserve(static_cast<size_t>(length));
    const int to = offset + length;
    const int count = static_cast<int>(m_aPieceOrder.size());
    for (int i = x_PieceIndexAt(offset), at = offset; at < to && i < count; ++i) {
        const TextPiece& p = m_aPieces[m_aPieceOrder[i]];
        const int n = std::min(to, p.nStart + p.nLength) - at;
        text.append(x_KeyText(p.nKey) + (at - p.nStart), static_cast<size_t>(n));
        at += n;
    }
    return CString(std::move(text));
}

// The node is scanned over the piece that holds its start; when it runs to the end of that
// stretch (where the whole text might read otherwise), over a stretch twice as long.
int COXMarkup::x_ScanNode(TokenPos& token, NodePos& node, int limit) const {
    const int start = token.nNext;
    int to = limit;
    if (!m_bFlat && start < limit) {
        const TextPiece& piece = m_aPieces[m_aPieceOrder[x_PieceIndexAt(start)]];
        to = std::min(limit, std::max(piece.nStart + piece.nLength, start + 64));
    }
    for (;;) {
        token.pText = x_Text(start, to);
        token.nTextLength = to;
        token.nNext = start;
        const int type = x_ParseNode(token, node);
        if (to >= limit || token.nNext < to)
            return type;
        to = static_cast<int>(std::min<long long>(limit, start + 2LL * (to - start) + 256));
    }
}

// ---------------------------------------------------------------------------------------------
// Records in document order.

int COXMarkup::x_NextInOrder(int iPos) const {
    if (int child = m_aPos[iPos].iElemChild)
        return child;
    return x_NextAfterSubtree(iPos);
}

int COXMarkup::x_NextAfterSubtree(int iPos) const {
    while (iPos && !m_aPos[iPos].iElemNext)
        iPos = m_aPos[iPos].iElemParent;
    return iPos ? m_aPos[iPos].iElemNext : 0;
}

int COXMarkup::x_FirstRecordFrom(int offset) const {
    int container = 0;
    for (;;) {
        const int first = m_aPos[container].iElemChild;
        if (!first)
            break;
        // From the end nearer to offset: a long list of siblings is passed over from one side.
        const int containerStart = container ? x_Start(container) : 0;
        const int containerEnd = container ? x_End(container) : x_DocLength();
        int inside = 0;  // the child that holds offset
        if (offset - containerStart <= containerEnd - offset) {
            int c = first;
            while (c && x_End(c) <= offset)
                c = m_aPos[c].iElemNext;
            if (!c)
                break;
            if (x_Start(c) >= offset)
                return c;
            inside = c;
        } else {
            int c = m_aPos[first].iElemPrev, after = 0;
            while (x_Start(c) >= offset) {
                after = c;
                if (c == first)
                    return first;
                c = m_aPos[c].iElemPrev;
            }
            if (x_End(c) <= offset)
                return after ? after : x_NextAfterSubtree(container);
            inside = c;
        }
        container = inside;
    }
    return x_NextAfterSubtree(container);
}

// ---------------------------------------------------------------------------------------------
// Changing the text.

int COXMarkup::x_NewPiece(int key, int length, int start) {
    int h;
    if (!m_aFreePieces.empty()) {
        h = m_aFreePieces.back();
        m_aFreePieces.pop_back();
    } else {
        h = static_cast<int>(m_aPieces.size());
        m_aPieces.emplace_back();
    }
    m_aPieces[h] = TextPiece{key, length, start};
    return h;
}

// Joins the piece at index with the one before it when their characters are stored one
// after the other.
void COXMarkup::x_JoinPieces(int index) {
    if (index <= 0 || index >= static_cast<int>(m_aPieceOrder.size()))
        return;
    TextPiece& before = m_aPieces[m_aPieceOrder[index - 1]];
    const int h = m_aPieceOrder[index];
    const TextPiece& piece = m_aPieces[h];
    if (before.nKey + before.nLength != piece.nKey ||
        x_KeyText(before.nKey) + before.nLength != x_KeyText(piece.nKey))
        return;
    before.nLength += piece.nLength;
    m_aPieceByKey.erase(m_aPieceByKey.begin() + x_PieceByKeyIndex(piece.nKey));
    m_aPieceOrder.erase(m_aPieceOrder.begin() + index);
    m_aFreePieces.push_back(h);
}

int COXMarkup::x_AppendAdded(const CString& text) {
    const int length = text.GetLength();
    if (length > m_nAddedEnd - m_nAddedUsed) {
        // A new block, twice as long as the last one up to a bound, so that every text added
        // lies in one block. Blocks start at a slot.
        const int last = m_aAddedBlocks.empty() ? 0 : m_aAddedBlocks.back().nSize;
        const int size = std::max(length, std::min(kAddBlockMax, std::max(4096, 2 * last)));
        AddedBlock block{std::make_unique_for_overwrite<wchar_t[]>(static_cast<size_t>(size)), size};
        for (int i = 0; i < size; i += kAddSlotSize)
            m_aAddedSlots.push_back(block.data.get() + i);
        m_nAddedUsed = (m_nAddedEnd + kAddSlotSize - 1) / kAddSlotSize * kAddSlotSize;
        m_nAddedEnd = m_nAddedUsed + size;
        m_aAddedBlocks.push_back(std::move(block));
    }
    const int key = kAddKeys + m_nAddedUsed;
    m_nAddedUsed += length;
    std::memcpy(const_cast<wchar_t*>(x_KeyText(key)), text.GetString(),
                static_cast<size_t>(length) * sizeof(wchar_t));
    return key;
}

void COXMarkup::x_SpliceFlat(int offset, int replaceLength, const CString& insert) {
    const int shift = insert.GetLength() - replaceLength;
    if (shift) {
        for (int i = x_FirstRecordFrom(offset + replaceLength); i; i = x_NextInOrder(i))
            m_aPos[i].nStartKey += shift;
    }
    std::wstring& text = m_strDoc.str();
    const size_t newLength = text.size() - replaceLength + insert.GetLength();
    if (newLength > text.capacity())
        text.reserve(newLength + newLength / 2 + 128);
    text.replace(offset, replaceLength, insert.view());
    m_nDocLength = static_cast<int>(newLength);
}

void COXMarkup::x_SplicePieces(int offset, int replaceLength, const CString& insert) {
    const int insertLength = insert.GetLength();
    const int end = offset + replaceLength;
    const int shift = insertLength - replaceLength;
    if (m_bFlat) {
        // At most three pieces: the text before, the added text, the text after.
        if (!insertLength && !replaceLength)
            return;
        // A flat text has no pieces: they are made here with handles 0, 1 and 2, in lists that
        // are given room for a few more once, not grown one piece at a time.
        m_bFlat = false;
        if (m_aPieces.capacity() < 16) {
            m_aPieces.reserve(16);
            m_aPieceOrder.reserve(16);
            m_aPieceByKey.reserve(16);
        }
        const int key = insertLength ? x_AppendAdded(insert) : 0;
        int handle = 0, added = -1;
        if (offset > 0) {
            m_aPieces.push_back(TextPiece{0, offset, 0});
            m_aPieceOrder.push_back(handle);
            m_aPieceByKey.push_back(handle++);
        }
        if (insertLength) {
            m_aPieces.push_back(TextPiece{key, insertLength, offset});
            m_aPieceOrder.push_back(handle);
            added = handle++;
        }
        if (end < m_nDocLength) {
            m_aPieces.push_back(TextPiece{end, m_nDocLength - end, offset + insertLength});
            m_aPieceOrder.push_back(handle);
            m_aPieceByKey.push_back(handle++);
        }
        if (added >= 0)
            m_aPieceByKey.push_back(added);  // the added text's keys are the highest
        m_nDocLength += shift;
        m_iPieceHint = offset > 0 ? 1 : 0;
        if (m_aPieceOrder.empty()) {
            m_strDoc.Empty();
            x_DropPieces(false);
        }
        return;
    }

    // A removal of the only piece of added text: the text as set again, flat (the pieces of the
    // text as set never overlap, so when their lengths add up to it they hold all of it).
    if (!insertLength && !m_aPieceByKey.empty()) {
        const size_t count = m_aPieceByKey.size();
        const TextPiece& added = m_aPieces[m_aPieceByKey.back()];
        if (added.nKey >= kAddKeys && added.nStart == offset && added.nLength == replaceLength &&
            (count == 1 || m_aPieces[m_aPieceByKey[count - 2]].nKey < kAddKeys) &&
            m_nDocLength - replaceLength == m_strDoc.GetLength()) {
            m_nDocLength = m_strDoc.GetLength();
            x_DropPieces(false);
            return;
        }
    }

    // The piece that holds offset keeps its head; its part from end on becomes a piece of its
    // own when the change ends inside it.
    int count = static_cast<int>(m_aPieceOrder.size());
    int index = count;  // the first piece from offset on
    if (offset < m_nDocLength) {
        index = x_PieceIndexAt(offset);
        TextPiece& piece = m_aPieces[m_aPieceOrder[index]];
        if (piece.nStart < offset) {
            const TextPiece whole = piece;
            piece.nLength = offset - whole.nStart;
            ++index;
            if (end < whole.nStart + whole.nLength) {
                const int tail =
                    x_NewPiece(whole.nKey + (end - whole.nStart), whole.nStart + whole.nLength - end, end);
                m_aPieceOrder.insert(m_aPieceOrder.begin() + index, tail);
                m_aPieceByKey.insert(m_aPieceByKey.begin() + x_PieceByKeyIndex(whole.nKey) + 1, tail);
                ++count;
            }
        }
    }
    // The pieces inside the replaced text go; one that runs past its end loses its head.
    int last = index;
    for (; last < count; ++last) {
        const int h = m_aPieceOrder[last];
        TextPiece& piece = m_aPieces[h];
        if (piece.nStart >= end)
            break;
        if (piece.nStart + piece.nLength > end) {
            const int cut = end - piece.nStart;
            piece.nKey += cut;  // still inside its own keys: the key order holds
            piece.nLength -= cut;
            piece.nStart = end;
            break;
        }
        m_aPieceByKey.erase(m_aPieceByKey.begin() + x_PieceByKeyIndex(piece.nKey));
        m_aFreePieces.push_back(h);
    }
    if (last > index)
        m_aPieceOrder.erase(m_aPieceOrder.begin() + index, m_aPieceOrder.begin() + last);

    int after = index;  // the first piece after the change
    if (insertLength) {
        const int key = x_AppendAdded(insert);
        const int h = x_NewPiece(key, insertLength, offset);
        m_aPieceOrder.insert(m_aPieceOrder.begin() + index, h);
        m_aPieceByKey.push_back(h);  // the added text only grows: its key is the highest
        after = index + 1;
    }
    if (shift) {
        for (size_t i = after; i < m_aPieceOrder.size(); ++i)
            m_aPieces[m_aPieceOrder[i]].nStart += shift;
    }
    m_nDocLength += shift;

    x_JoinPieces(after);
    x_JoinPieces(index);
    m_iPieceHint = std::max(0, std::min(index, static_cast<int>(m_aPieceOrder.size()) - 1));
    if (m_aPieceOrder.empty() || (m_aPieceOrder.size() == 1 && m_aPieces[m_aPieceOrder[0]].nKey == 0 &&
                                  m_aPieces[m_aPieceOrder[0]].nLength == m_strDoc.GetLength())) {
        // The text as set again, or nothing: flat.
        if (m_aPieceOrder.empty())
            m_strDoc.Empty();
        x_DropPieces(false);
    }
}

void COXMarkup::x_DocChange(int offset, int replaceLength, const CString& insert) {
    ++m_nTextChanges;
    // Pointers handed to readers end here.
    m_aCopies.clear();
    m_nCopied = 0;
    m_aOldTexts.clear();
    m_aOldBlocks.clear();

    const int insertLength = insert.GetLength();
    if (!m_bFlat && (static_cast<int>(m_aPieceOrder.size()) > PieceLimit(m_nDocLength) ||
                     static_cast<long long>(m_nAddedEnd) + insertLength + 2 * kAddBlockMax >= kAddKeys)) {
        x_Flatten(false);
        m_aOldTexts.clear();
    }
    // A flat text too long to key the added text after it stays flat.
    if (m_bFlat && (m_nDocLength - offset - replaceLength <= kShortTail ||
                    static_cast<long long>(m_nDocLength) + insertLength + 2 * kAddBlockMax >= kAddKeys))
        x_SpliceFlat(offset, replaceLength, insert);
    else
        x_SplicePieces(offset, replaceLength, insert);
}
