// COXMarkup: construction, the record array, the node scanner, element indexing and the
// document parse.
#include "OrvoCmnDll/markup/OXMarkup.h"

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>

#include "OrvoCmnDll/markup/OXMarkupChars.h"
#include "OrvoCmnDll/markup/OXMarkupSaved.h"

using namespace oxmarkup;

namespace {

// The index operators of ElementArray in the header split an index with a literal 16 and 0xFFFF,
// so this value must stay equal to theirs.
constexpr int kSegmentBits = 16;
constexpr int kSegmentSize = 1 << kSegmentBits;

// Finds a terminator that ends with ">" ("?>", "-->", "]]>") from index from; returns the
// index of its ">" or -1.
int FindTerminator(const wchar_t* p, int from, int length, const wchar_t* terminator, int terminatorLength) {
    // Starts at the first index where a ">" could end a whole terminator lying at or after from,
    // so characters of the opener are not counted twice: in "<!-->" the dashes belong to the
    // opener and the comment is still open.
    int i = from + terminatorLength - 1;
    while (i < length) {
        const wchar_t* gt = std::wmemchr(p + i, L'>', length - i);
        if (!gt)
            return -1;
        i = static_cast<int>(gt - p);
        // The ">" is already found, so the characters before it are what remains to compare, two
        // of them for "-->".
        if (std::wmemcmp(p + i - terminatorLength + 1, terminator, terminatorLength - 1) == 0)
            return i;
        ++i;
    }
    return -1;
}

// The next ">" outside double or single quotes from index from, or -1.
int FindCloseOutsideQuotes(const wchar_t* p, int from, int length) {
    // Holds the quote character that is open, so an apostrophe inside a double-quoted value does
    // not end it.
    wchar_t quote = 0;
    for (int i = from; i < length; ++i) {
        wchar_t c = p[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Record array.

void COXMarkup::ElementArray::Grow(int size) {
    // From 40 records to 70000 this needs 2 segments: the first pass below enlarges the only
    // segment from 40 to 65536, the second adds one of 4464. Full segments stay where they are;
    // enlarging a partial one moves its records, so references into it do not survive a call.
    size_t segmentsNeeded = (static_cast<size_t>(size) + kSegmentSize - 1) >> kSegmentBits;
    if (m_segments.capacity() < segmentsNeeded)
        m_segments.reserve(2 * segmentsNeeded + 4);
    while (m_nSize < size) {
        // All segments before the last are full, so the last one holds what remains of m_nSize.
        // With no segment yet the value counts as full, which leads to the branch that adds one.
        int lastCapacity = m_segments.empty()
                               ? kSegmentSize
                               : m_nSize - static_cast<int>(m_segments.size() - 1) * kSegmentSize;
        if (lastCapacity < kSegmentSize) {
            // Enlarge the partial last segment, up to its end at most.
            int capacity = std::min(kSegmentSize, lastCapacity + (size - m_nSize));
            auto segment = std::make_unique_for_overwrite<ElementSlot[]>(capacity);
            std::copy_n(m_segments.back().get(), lastCapacity, segment.get());
            m_segments.back() = std::move(segment);
            m_nSize += capacity - lastCapacity;
        } else {
            int capacity = std::min(kSegmentSize, size - m_nSize);
            m_segments.push_back(std::make_unique_for_overwrite<ElementSlot[]>(capacity));
            m_nSize += capacity;
        }
    }
}

void COXMarkup::ElementArray::CopyFrom(const ElementArray& other, int used) {
    // The old segments are dropped first, so Grow starts from nothing. At least 8 records are
    // made, but just the first used ones are written; the others stay uninitialized until
    // x_GetFreePos clears them.
    m_segments.clear();
    m_nSize = 0;
    Grow(std::max(used, 8));
    for (int i = 0; i < used; ++i)
        (*this)[i] = other[i];
}

int COXMarkup::x_GetFreePos() {
    // Hands out the record at m_iPosFree, cleared. Growing may move the records of a partial
    // segment, so a caller must take its ElementSlot references after this call, not before.
    if (m_iPosFree >= m_aPos.Size()) {
        // 1.5 times, but never past the end of the segment that holds the next free index.
        long long wanted = std::max<long long>(m_iPosFree + 1LL, m_iPosFree + m_iPosFree / 2LL);
        long long segmentEnd = ((static_cast<long long>(m_iPosFree) >> kSegmentBits) + 1) << kSegmentBits;
        m_aPos.Grow(static_cast<int>(std::min(wanted, segmentEnd)));
    }
    int iPos = m_iPosFree++;
    m_aPos[iPos] = ElementSlot{};
    return iPos;
}

int COXMarkup::x_GetReleasedOrFreePos() {
    // Released records form a list linked through iElemNext with m_iPosDeleted as its head. Zero
    // can mean an empty list because record 0 is the document.
    if (!m_iPosDeleted)
        return x_GetFreePos();
    int iPos = m_iPosDeleted;
    // The link must be read before the record is cleared, or the rest of the list would be lost.
    m_iPosDeleted = m_aPos[iPos].iElemNext;
    m_aPos[iPos] = ElementSlot{};
    return iPos;
}

void COXMarkup::x_ReleasePos(int iPos) {
    // Must run before nFlags is overwritten below, which drops EF_SAVED. The flag spares records
    // without a saved position the lookup.
    if ((m_aPos[iPos].nFlags & EF_SAVED) && m_pSavedPosMap && m_pSavedPosMap->counts.contains(iPos))
        m_pSavedPosMap->released = true;
    ElementSlot& e = m_aPos[iPos];
    // Replaces all flags rather than adding one, since other code compares nFlags with EF_RELEASED
    // for equality. iElemNext becomes the link of the released list, so the sibling chain can't be
    // followed from this record afterwards.
    e.nFlags = EF_RELEASED;
    e.iElemNext = m_iPosDeleted;
    m_iPosDeleted = iPos;
}

void COXMarkup::x_ReleaseSubtree(int iPos) {
    // An element without children needs no work list. Neither path unlinks iPos from its parent
    // and siblings.
    if (!m_aPos[iPos].iElemChild) {
        x_ReleasePos(iPos);
        return;
    }
    // An explicit stack instead of recursion, so deeply nested elements do not use up the call
    // stack.
    std::vector<int> pending{iPos};
    while (!pending.empty()) {
        int i = pending.back();
        pending.pop_back();
        // All children are collected before one of them is released, because x_ReleasePos
        // overwrites the iElemNext this loop follows.
        for (int c = m_aPos[i].iElemChild; c; c = m_aPos[c].iElemNext)
            pending.push_back(c);
        x_ReleasePos(i);
    }
}

// ---------------------------------------------------------------------------------------------
// Construction.

COXMarkup::COXMarkup() {
    SetDoc(nullptr);
}

COXMarkup::COXMarkup(MCD_CSTR text) {
    SetDoc(text.pcsz);
}

COXMarkup::COXMarkup(int flags) {
    SetDoc(nullptr);
    // SetDoc does not touch the flags, and the empty text just parsed has nothing they could
    // change, so setting them afterwards is enough; they count from the next parse on.
    m_nDocFlags = flags;
}

COXMarkup::COXMarkup(const COXMarkup& other) {
    *this = other;
}

COXMarkup& COXMarkup::operator=(const COXMarkup& other) {
    if (this == &other)
        return *this;
    // The copy is flat: the other's text joined, its records keyed by offset.
    m_strDoc = other.m_bFlat ? other.m_strDoc : other.x_TextMid(0, other.m_nDocLength);
    // Has to follow the assignment of m_strDoc: it declares that string to be the whole flat text
    // and drops the pieces this object had before.
    x_ResetText();
    m_strError = other.m_strError;
    m_nDocFlags = other.m_nDocFlags;
    m_iPosParent = other.m_iPosParent;
    m_iPos = other.m_iPos;
    m_iPosChild = other.m_iPosChild;
    m_nNodeType = other.m_nNodeType;
    m_nNodeOffset = other.m_nNodeOffset;
    m_nNodeLength = other.m_nNodeLength;
    m_iPosFree = other.m_iPosFree;
    m_iPosDeleted = other.m_iPosDeleted;
    // Copies the released records too, so that the list starting at m_iPosDeleted stays valid in
    // the copy.
    m_aPos.CopyFrom(other.m_aPos, other.m_iPosFree);
    if (!other.m_bFlat) {
        // The other's keys name places in its pieces, which the copy does not have, so they become
        // offsets. Released records are passed over, as they no longer stand for an element in the
        // text.
        for (int i = 1; i < m_iPosFree; ++i)
            if (m_aPos[i].nFlags != EF_RELEASED)
                m_aPos[i].nStartKey = other.x_KeyToOffset(m_aPos[i].nStartKey);
    }
    m_pSavedPosMap = other.m_pSavedPosMap ? std::make_unique<SavedPosMap>(*other.m_pSavedPosMap) : nullptr;
    return *this;
}

COXMarkup::~COXMarkup() = default;

bool COXMarkup::SetDoc(const wchar_t* text) {
    x_SetText(text ? text : L"", text ? std::wcslen(text) : 0);
    // Cleared before the parse because x_ParseDoc puts an error text it finds in front of its own.
    m_strError.Empty();
    return x_ParseDoc();
}

bool COXMarkup::SetDoc(const CString& text) {
    // GetDoc returns a reference to m_strDoc, so a caller may pass the document's own text back.
    // It is then joined and parsed in place instead of being copied over itself.
    if (&text != &m_strDoc) {
        x_SetText(text.GetString(), static_cast<size_t>(text.GetLength()));
    } else {
        x_Flatten(false);
        x_ResetText();
    }
    m_strError.Empty();
    return x_ParseDoc();
}

CString COXMarkup::TakeDoc() {
    // The pieces must be joined first, as m_strDoc alone is not the whole text after edits. SetDoc
    // then rebuilds the index for the emptied string, which leaves "Empty document" as the error
    // text.
    x_Flatten(false);
    CString text(std::move(m_strDoc));
    SetDoc(L"");
    return text;
}

void COXMarkup::Reserve(int length) {
    if (m_bFlat && length > x_DocLength())
        m_strDoc.str().reserve(static_cast<size_t>(length));
}

bool COXMarkup::IsWellFormed() const {
    // The parse puts EF_ILL_FORMED on record 0 for faults anywhere in the text. Two top-level
    // elements set no flag, so they are found by the sibling link below.
    if (m_aPos.Size() == 0 || (m_aPos[0].nFlags & EF_ILL_FORMED))
        return false;
    int iRoot = m_aPos[0].iElemChild;
    return iRoot && !m_aPos[iRoot].iElemNext;
}

// ---------------------------------------------------------------------------------------------
// Node scanner.

int COXMarkup::x_ParseNode(TokenPos& token, NodePos& node) {
    // Returns an XNT type, 0 for an end tag, -1 for an error node and -2 at the end of the text.
    // Except at the end, token.nNext moves forward by at least one character, so a caller's loop
    // over the nodes ends.
    const wchar_t* p = token.pText;
    const int length = token.nTextLength;
    const int start = token.nNext;
    node.nStart = start;
    node.nNodeFlags = 0;
    node.nNameStart = node.nNameLength = 0;
    if (!node.strMeta.IsEmpty())
        node.strMeta.Empty();
    if (start >= length) {
        node.nNodeType = 0;
        node.nLength = 0;
        return -2;
    }

    auto finish = [&](int next, int type) {
        token.nNext = next;
        node.nLength = next - start;
        node.nNodeType = type;
        return type;
    };
    // Takes the rest of the text as one error node, so the next call reports the end. The flag
    // tells this case from an error node that was closed.
    auto unterminated = [&](const wchar_t* kind) {
        node.strMeta = FormatText(L"%s at offset %d unterminated", kind, start);
        node.nNodeFlags |= NF_UNTERMINATED;
        return finish(length, -1);
    };

    // Text run up to the next "<".
    if (p[start] != '<') {
        const wchar_t* lt = std::wmemchr(p + start, L'<', length - start);
        int end = lt ? static_cast<int>(lt - p) : length;
        int type = XNT_WHITESPACE;
        for (int i = start; i < end; ++i) {
            if (!IsSpace(p[i])) {
                type = XNT_TEXT;
                break;
            }
        }
        return finish(end, type);
    }

    // Characters past the end read as 0, so a "<" at the very end goes through the tests below
    // without reading outside the text.
    const wchar_t c1 = start + 1 < length ? p[start + 1] : 0;
    const wchar_t c2 = start + 2 < length ? p[start + 2] : 0;
    const wchar_t* error = nullptr;

    if (start + 1 < length && IsNameStart(c1)) {
        // Start tag: the name, then attributes up to a ">" outside a quoted value.
        int i = start + 1;
        while (i < length && !IsSpace(p[i]) && p[i] != '/' && p[i] != '>')
            ++i;
        node.nNameStart = start + 1;
        node.nNameLength = i - (start + 1);
        // Decides whether a last "/" closes the tag or belongs to a value. In <a b="c"/> the
        // closing quote sets prevAllowsSlash, so the slash counts and the tag is empty; in <a
        // b=c/> the slash is met inside the unquoted value and the tag stays a start tag.
        wchar_t quote = 0;
        bool afterEquals = false, inValue = false;
        bool prevAllowsSlash = true;  // after the name, white space or a closing quote
        bool slashAllowed = false;    // the last "/" may close an empty tag
        for (; i < length; ++i) {
            wchar_t c = p[i];
            if (quote) {
                if (c == quote) {
                    quote = 0;
                    prevAllowsSlash = true;
                }
                continue;
            }
            if (c == '>') {
                // Both tests are needed: the "/" must stand directly before the ">", and the scan
                // must have accepted it as more than part of a value.
                if (p[i - 1] == '/' && slashAllowed)
                    node.nNodeFlags |= NF_EMPTY_TAG;
                return finish(i + 1, XNT_ELEMENT);
            }
            // White space ends an unquoted value but leaves afterEquals set, so in <a b= "x>y">
            // the quote still opens a value and the ">" inside it is passed over.
            if (IsSpace(c)) {
                inValue = false;
                prevAllowsSlash = true;
                continue;
            }
            if (inValue) {
                if (c == '/')
                    slashAllowed = false;
                continue;
            }
            if (afterEquals) {
                afterEquals = false;
                prevAllowsSlash = false;
                if (c == '"' || c == '\'') {
                    quote = c;
                } else {
                    inValue = true;
                    if (c == '/')
                        slashAllowed = false;
                }
                continue;
            }
            if (c == '/')
                slashAllowed = prevAllowsSlash;
            else if (c == '=')
                afterEquals = true;
            prevAllowsSlash = false;
        }
        return unterminated(L"Element tag");
    }

    switch (c1) {
        case '/': {
            // End tag: its name goes to the token.
            int i = start + 2;
            while (i < length && !IsSpace(p[i]) && p[i] != '/' && p[i] != '>')
                ++i;
            // nR is inclusive: "</b>" gives length 1, and "</>" gives nR one below nL, an empty
            // name. What stands between the name and the ">" is ignored.
            token.nL = start + 2;
            token.nR = i - 1;
            const wchar_t* gt = i < length ? std::wmemchr(p + i, L'>', length - i) : nullptr;
            if (!gt)
                return unterminated(L"Element end tag");
            return finish(static_cast<int>(gt - p) + 1, 0);
        }
        case '?': {
            int i = start + 2;
            while (i < length && !IsNameDelimiter(p[i]))
                ++i;
            node.nNameStart = start + 2;
            node.nNameLength = i - (start + 2);
            // The search begins after "<?", so the question mark of "<?>" can't serve as part of
            // the terminator too.
            int gt = FindTerminator(p, start + 2, length, L"?>", 2);
            if (gt < 0)
                return unterminated(L"Processing instruction");
            return finish(gt + 1, XNT_PI);
        }
        case '!':
            if (c2 == '-') {
                if (start + 3 < length && p[start + 3] == '-') {
                    int gt = FindTerminator(p, start + 4, length, L"-->", 3);
                    if (gt < 0)
                        return unterminated(L"Comment");
                    return finish(gt + 1, XNT_COMMENT);
                }
                error = L"comment tag";
            } else if (c2 == '[') {
                if (start + 3 < length && p[start + 3] == 'C') {
                    int gt = FindTerminator(p, start + 4, length, L"]]>", 3);
                    if (gt < 0)
                        return unterminated(L"CDATA Section");
                    return finish(gt + 1, XNT_CDATA);
                }
                error = L"tag";
            } else if (c2 == 'D' && start + 2 < length) {
                // Document type: nested declarations and comments are passed over.
                for (int i = start + 3; i < length; ++i) {
                    // A ">" reached here lies outside the nested declarations. In <!DOCTYPE a
                    // [<!ENTITY b "c>d">]> the scan jumps over the whole ENTITY declaration,
                    // quoted ">" included, and ends at the last character.
                    if (p[i] == '>')
                        return finish(i + 1, XNT_DOCTYPE);
                    if (p[i] == '<' && i + 2 < length && p[i + 1] == '!') {
                        wchar_t c = p[i + 2];
                        int gt = -1;
                        if (c == '-' && i + 3 < length && p[i + 3] == '-')
                            gt = FindTerminator(p, i + 4, length, L"-->", 3);
                        else if (c == 'E' || c == 'A' || c == 'N')
                            gt = FindCloseOutsideQuotes(p, i + 3, length);
                        else
                            continue;
                        if (gt < 0)
                            break;
                        // Continues behind the nested declaration, the loop's increment stepping
                        // past its ">".
                        i = gt;
                    }
                }
                return unterminated(L"Doctype");
            } else if ((c2 == 'E' || c2 == 'A' || c2 == 'N') && start + 2 < length) {
                // A declaration that stands outside a document type is reported with the same node
                // type.
                int gt = FindCloseOutsideQuotes(p, start + 3, length);
                if (gt < 0)
                    return unterminated(L"Doctype");
                return finish(gt + 1, XNT_DOCTYPE);
            } else {
                error = L"! tag";
            }
            break;
        default:
            error = L"tag name character";
            break;
    }

    // Error node: runs to the next ">", or ends before a "<" met first.
    for (int i = start + 1; i < length; ++i) {
        // Stopping before a "<" keeps the markup after the error: "<! <b>" gives an error node of
        // 3 characters, and the next call reads the element b.
        if (p[i] == '>' || p[i] == '<') {
            node.strMeta = FormatText(L"Incorrect %s at offset %d", error, start);
            return finish(p[i] == '>' ? i + 1 : i, -1);
        }
    }
    return unterminated(L"tag");
}

// ---------------------------------------------------------------------------------------------
// Element indexing.

namespace {

// Names are kept as offsets into the token's text, which must therefore stay in place during the
// parse.
struct OpenTag {
    int iPos;
    int nNameStart;
    int nNameLength;
};

}  // namespace

int COXMarkup::x_ParseElem(int iPosParent, TokenPos& token, PieceFaults* faults) {
    // Walks the nodes with a stack of open elements; iPosCurrent is the innermost open one, or
    // iPosParent when none is open. A fault marks iPosParent as ill-formed, and the first message
    // is kept. The new records hold offsets in the token's text.
    m_strError.Empty();
    const wchar_t* p = token.pText;
    const bool ignoreCase = (token.nTokenFlags & DF_IGNORE_CASE) != 0;
    std::vector<OpenTag> open;
    open.reserve(6);
    int iPosCurrent = iPosParent;
    int iPosFirst = 0;
    NodePos node;
    token.nNext = 0;
    // The open names by every end-tag name that closes them. Made at the first end tag that
    // does not close the innermost element, and kept up to date from then on: an end tag
    // that closes nothing open is then known at once, and one that does pops every element it
    // passes, so a hostile text costs linear time, while a well-formed one never pays for it.
    std::optional<EndTagNames> openNames;
    auto closes = [&](int endName, int endLength, const OpenTag& open) {
        return EndTagCloses(p + endName, endLength, p + open.nNameStart, open.nNameLength, ignoreCase);
    };

    // Closes open[from..] as not ended, innermost first: each one's children become its
    // following siblings, so all of them end up as children of newParent.
    auto closeOpen = [&](size_t from, int newParent) {
        // For "<a><b><c></a>" this closes c, then b, and a ends up with the children b and c.
        // Going outwards means that an element's child list already holds what its inner elements
        // gave up when its turn comes.
        for (size_t j = open.size(); j-- > from;) {
            int iPos = open[j].iPos;
            ElementSlot& e = m_aPos[iPos];
            // The element shrinks to its start tag, since its former content now counts as its
            // parent's.
            e.nLength = e.nStartTagLen;
            e.nEndTagLen = 0;
            e.nFlags |= EF_NOT_ENDED;
            ElementSlot& parent = m_aPos[e.iElemParent];
            // The mark follows the content outwards, until it rests on an element that stays open
            // or on the parent of the piece.
            if (e.nFlags & EF_BAD_CONTENT) {
                e.nFlags &= ~EF_BAD_CONTENT;
                parent.nFlags |= EF_BAD_CONTENT;
            }
            if (int child = e.iElemChild) {
                int lastChild = m_aPos[child].iElemPrev;
                // An open element is the last child of its parent, so its iElemNext is free to
                // take the chain of children.
                e.iElemNext = child;
                m_aPos[child].iElemPrev = iPos;
                m_aPos[child].nFlags &= ~EF_FIRST_CHILD;
                // The first child's iElemPrev names the last child, which is now the last of the
                // children moved up.
                m_aPos[parent.iElemChild].iElemPrev = lastChild;
                e.iElemChild = 0;
            }
        }
        // Parents are corrected in one pass after the chains are joined, not once per level, so
        // deep nesting does not move the same records again and again.
        for (int i = open[from].iPos; i; i = m_aPos[i].iElemNext)
            m_aPos[i].iElemParent = newParent;
        if (openNames)
            for (size_t j = from; j < open.size(); ++j)
                openNames->Remove(p + open[j].nNameStart, open[j].nNameLength);
        open.resize(from);
    };

    for (;;) {
        int type = x_ParseNode(token, node);
        if (type == XNT_ELEMENT) {
            // Comes before the references below, because making a record can move others.
            int iPos = x_GetFreePos();
            ElementSlot& e = m_aPos[iPos];
            e.iElemParent = iPosCurrent;
            e.nStartKey = node.nStart;  // plain while indexing
            e.nStartTagLen = node.nLength;
            ElementSlot& parent = m_aPos[iPosCurrent];
            parent.iElemLastHint = iPos;
            if (!parent.iElemChild) {
                parent.iElemChild = iPos;
                e.nFlags = EF_FIRST_CHILD;
                // A first child points back to itself, being the last child as well. The branch
                // below uses this to append without walking the siblings.
                e.iElemPrev = iPos;
            } else {
                ElementSlot& first = m_aPos[parent.iElemChild];
                m_aPos[first.iElemPrev].iElemNext = iPos;
                e.iElemPrev = first.iElemPrev;
                first.iElemPrev = iPos;
            }
            if (!iPosFirst)
                iPosFirst = iPos;
            if (node.nNodeFlags & NF_EMPTY_TAG) {
                // Nothing is pushed and iPosCurrent stays, so the next element becomes a sibling.
                // The end tag length is 0 from the cleared record.
                e.nLength = e.nStartTagLen;
            } else {
                open.push_back({iPos, node.nNameStart, node.nNameLength});
                if (openNames)
                    openNames->Add(p + node.nNameStart, node.nNameLength);
                iPosCurrent = iPos;
            }
        } else if (type == 0) {
            int endName = token.nL, endLength = token.Length();
            // From here on k is 1 + the index of the open element that the tag closes, and 0 means
            // that it closes none.
            size_t k = open.size();
            if (k > 0 && !closes(endName, endLength, open[k - 1])) {
                if (!openNames) {
                    openNames.emplace(ignoreCase);
                    for (const OpenTag& o : open)
                        openNames->Add(p + o.nNameStart, o.nNameLength);
                }
                // A yes here just permits the walk outwards, which still compares the names itself
                // and may also end at 0.
                if (openNames->MayClose(p + endName, endLength)) {
                    --k;
                    while (k > 0 && !closes(endName, endLength, open[k - 1]))
                        --k;
                } else {
                    k = 0;
                }
            }
            if (k == 0) {
                if (faults)
                    faults->aLoneEndTags.emplace_back(endName, endLength);
                m_aPos[iPosParent].nFlags |= EF_ILL_FORMED;
                // A lone end tag leaves the stack alone: the current element stays open and is
                // marked as holding bad content.
                m_aPos[iPosCurrent].nFlags |= EF_BAD_CONTENT;
                if (m_strError.IsEmpty())
                    m_strError = FormatText(L"No start tag for end tag '%s' at offset %d",
                                            CString(p + endName, endLength), node.nStart);
                continue;
            }
            size_t matched = k - 1;
            if (matched + 1 < open.size()) {
                // The message has to be made before closeOpen, which removes this entry from the
                // stack.
                const OpenTag& innermost = open.back();
                m_aPos[iPosParent].nFlags |= EF_ILL_FORMED;
                if (m_strError.IsEmpty())
                    m_strError =
                        FormatText(L"End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                                   CString(p + endName, endLength), endName - 1,
                                   CString(p + innermost.nNameStart, innermost.nNameLength),
                                   m_aPos[innermost.iPos].nStartKey);
                // For "<a><b></a>" matched is 0, so b is closed as not ended and the end tag then
                // closes a.
                closeOpen(matched + 1, open[matched].iPos);
            }
            ElementSlot& e = m_aPos[open[matched].iPos];
            // Measured from the "<" to behind the end tag: "<b>hi</b>" at offset 0 gives 9, with
            // tags of 3 and 4, leaving 2 for the content.
            e.nLength = token.nNext - e.nStartKey;
            e.nEndTagLen = node.nLength;
            iPosCurrent = e.iElemParent;
            if (openNames)
                openNames->Remove(p + open.back().nNameStart, open.back().nNameLength);
            open.pop_back();
        } else if (type == -1) {
            // An ordinary error node is complete in itself; this one would also take in text that
            // follows the piece in the document.
            if (faults && (node.nNodeFlags & NF_UNTERMINATED))
                faults->bUnterminated = true;
            m_aPos[iPosParent].nFlags |= EF_ILL_FORMED;
            m_aPos[iPosCurrent].nFlags |= EF_BAD_CONTENT;
            if (m_strError.IsEmpty())
                m_strError = node.strMeta;
        } else if (type == -2) {
            if (!open.empty()) {
                const OpenTag& innermost = open.back();
                m_aPos[iPosParent].nFlags |= EF_ILL_FORMED;
                if (m_strError.IsEmpty())
                    m_strError = FormatText(L"Element '%s' at offset %d not ended",
                                            CString(p + innermost.nNameStart, innermost.nNameLength),
                                            m_aPos[innermost.iPos].nStartKey);
                // With "<a><b>" both elements end up as children of iPosParent, and the message
                // names b, the innermost.
                closeOpen(0, iPosParent);
            }
            break;
        }
    }
    return iPosFirst;
}

// ---------------------------------------------------------------------------------------------
// Document parse.

bool COXMarkup::x_ParseDoc() {
    CString setAside = m_strError;
    ResetPos();
    // Saved positions name records by index, and those indexes are about to be given to other
    // elements.
    m_pSavedPosMap.reset();

    // Index 0 is the document's own record, which lets 0 mean "none" in the links.
    m_iPosFree = 1;
    // A first guess of one element per 64 characters: 6400 characters give 108 records.
    // x_GetFreePos enlarges the array when there are more.
    int wanted = m_strDoc.GetLength() / 64 + 8;
    if (m_aPos.Size() < wanted)
        m_aPos.Grow(wanted);
    m_iPosDeleted = 0;
    // Clears the ill-formed mark and the child link left by the previous parse.
    m_aPos[0] = ElementSlot{};

    // No fault flag is set for an empty text; IsWellFormed answers false because record 0 has no
    // child.
    if (m_strDoc.IsEmpty()) {
        m_strError = L"Empty document";
    } else {
        TokenPos token(m_strDoc.GetString(), m_strDoc.GetLength(), m_nDocFlags);
        int iPosRoot = x_ParseElem(0, token);
        m_aPos[0].nLength = m_strDoc.GetLength();
        // These two messages replace a more detailed one from x_ParseElem. "<a/><b/>" parses
        // without a fault, so its message comes from here.
        if (!iPosRoot)
            m_strError = L"No root element";
        else if (m_aPos[iPosRoot].iElemNext)
            m_strError = L"Root element has sibling";
    }
    ResetPos();

    // An error text present at the start is kept in front, joined by a comma when the parse has a
    // message as well.
    if (!setAside.IsEmpty())
        m_strError = m_strError.IsEmpty() ? setAside : setAside + L", " + m_strError;
    return IsWellFormed();
}
