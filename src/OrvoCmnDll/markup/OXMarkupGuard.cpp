// COXMarkup: guards of the edits. Edits splice text next to whatever the document holds, and
// a bad document can make new text read differently than the index says (a stray "<" glued
// to it, a node cut off at the end, lone start or end tags). These helpers find such places
// and repair or refuse them, so the index always matches a fresh parse of the text.
#include <algorithm>
#include <cwchar>
#include <utility>
#include <vector>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXMarkupChars.h"

using namespace oxmarkup;

// After a change of shift characters right after offset (the starts after it need no change):
// the lengths of the records around it and the current node. Walks all records;
// only rare repairs use it.
void COXMarkup::x_ShiftFrom(int offset, int shift, int iPosLimit) {
    const int end = iPosLimit ? iPosLimit : m_iPosFree;
    for (int i = 1; i < end; ++i) {
        ElementSlot& e = m_aPos[i];
        if (e.nFlags == EF_RELEASED)
            continue;
        const int start = x_Start(e);
        if (start <= offset && offset < start + e.nLength)
            e.nLength += shift;
    }
    m_aPos[0].nLength += shift;
    if (m_nNodeLength && m_nNodeOffset > offset)
        m_nNodeOffset += shift;
}

// A stray "<" (an error node of its own, because another "<" follows it) right before the
// edit point is rewritten as "&lt;" when the edit would put new text right after it: glued
// onto that text it would start a tag the index does not know. "&lt;" reads as the same text.
// Returns how far the offset moved (0 or 3).
int COXMarkup::x_GuardLoneLessThan(int offset, wchar_t next, int iPosLimit) {
    if (next == '<' || offset <= 0 || x_CharAt(offset - 1) != '<')
        return 0;
    const int at = offset - 1;
    const bool wasCurrent = m_nNodeLength && m_nNodeOffset == at;
    x_DocChange(at, 1, L"&lt;");
    x_ShiftFrom(at, 3, iPosLimit);
    if (wasCurrent) {
        m_nNodeLength = 4;
        m_nNodeType = XNT_TEXT;
    }
    return 3;
}

// For an insert at the very end: the start of a node there that the end of the text cut off
// (it would swallow anything written after it), else offset itself.
int COXMarkup::x_TailStart(int offset) {
    const int iPosLast = m_aPos[0].iElemChild ? m_aPos[m_aPos[0].iElemChild].iElemPrev : 0;
    const int from = iPosLast ? x_End(iPosLast) : 0;
    TokenPos token(nullptr, 0, m_nDocFlags);
    token.nNext = from;
    NodePos node;
    int tail = offset;
    while (x_ScanNode(token, node, x_DocLength()) != -2)
        tail = (node.nNodeFlags & NF_UNTERMINATED) ? node.nStart : offset;
    return tail;
}

// Where new markup goes under iPosParent, before white space is passed over: the current
// node's offset or end, the relative element's start or end, else the parent's content start
// or end-tag start (the "/" of "/>" or the ">" of a lone start tag for an empty parent).
int COXMarkup::x_InsertOffset(int iPosParent, int iPosRel, const NodePos& node) const {
    const int flags = node.nNodeFlags;
    const ElementSlot& parent = m_aPos[iPosParent];
    if (node.nLength)
        return (flags & AF_INSERT) ? node.nStart : node.nStart + node.nLength;
    if (iPosRel)
        return (flags & AF_INSERT) ? x_Start(iPosRel) : x_End(iPosRel);
    if (iPosParent && parent.IsEmpty())
        return x_ContentStart(iPosParent) - ((parent.nFlags & EF_NOT_ENDED) ? 1 : 2);
    return (flags & (AF_INSERT | AF_REPLACE)) ? x_ContentStart(iPosParent) : x_EndTagStart(iPosParent);
}

// The elements a parse of the text has open at offset, which lies in iPosParent's content (or
// where an empty parent gets its content): the parent and its ancestors, and the not-ended
// elements before offset among their children (a not-ended element stays open up to its
// parent's end tag). With replace the parent's children do not count: they are replaced.
void COXMarkup::x_OpenAt(int iPosParent, int offset, bool replace, std::vector<int>& open) const {
    int below = 0;  // the child of a on the way down to offset; 0 for the parent itself
    for (int a = iPosParent;; below = a, a = m_aPos[a].iElemParent) {
        if (a)
            open.push_back(a);
        if (below || !replace) {
            for (int c = m_aPos[a].iElemChild; c && c != below; c = m_aPos[c].iElemNext) {
                if (!below && x_Start(c) >= offset)
                    break;
                if (m_aPos[c].nFlags & EF_NOT_ENDED)
                    open.push_back(c);
            }
        }
        if (!a)
            break;
    }
}

// The end-tag names (offset and length in the text) that a start tag left open at offset
// would meet before it is closed: the end tags after offset in iPosParent's content that no
// element after offset owns (lone ones, at any depth), then the parent's own end tag (the one
// an empty parent gets when it is split). With replace the content goes, so only the latter.
void COXMarkup::x_EndTagsAfter(int iPosParent, int offset, bool replace,
                               std::vector<std::pair<int, int>>& names) const {
    const int docLength = x_DocLength();
    const ElementSlot& parent = m_aPos[iPosParent];
    const bool emptyParent = iPosParent && parent.IsEmpty();
    const int parentStart = iPosParent ? x_Start(iPosParent) : 0;
    if (!replace && !emptyParent) {
        std::vector<int> owned, pending;
        for (int c = parent.iElemChild; c; c = m_aPos[c].iElemNext)
            if (x_Start(c) >= offset)
                pending.push_back(c);
        while (!pending.empty()) {
            const int i = pending.back();
            const ElementSlot& e = m_aPos[i];
            pending.pop_back();
            if (e.nEndTagLen)
                owned.push_back(x_EndTagStart(i));
            for (int c = e.iElemChild; c; c = m_aPos[c].iElemNext)
                pending.push_back(c);
        }
        std::sort(owned.begin(), owned.end());
        const int end = iPosParent ? x_EndTagStart(iPosParent) : docLength;
        TokenPos token(nullptr, 0, m_nDocFlags);
        token.nNext = offset;
        NodePos node;
        for (int type; (type = x_ScanNode(token, node, end)) != -2;)
            if (type == 0 && !std::binary_search(owned.begin(), owned.end(), node.nStart))
                names.emplace_back(token.nL, token.Length());
    }
    if (iPosParent) {
        // The name in the parent's start tag, or in its end tag.
        const int tag = emptyParent ? parentStart : x_EndTagStart(iPosParent);
        const int tagEnd = emptyParent ? parentStart + parent.nStartTagLen : x_End(iPosParent);
        const int name = emptyParent ? tag + 1 : tag + 2;
        names.emplace_back(name, ScanNameLength(x_Text(tag, tagEnd), name, tagEnd));
    }
}

// A start tag named name left open at offset under iPosParent would be closed by an end tag
// that follows (by the end-tag rule): true when there is one; the index would then go stale.
bool COXMarkup::x_EndTagMayClose(const wchar_t* name, int nameLength, int iPosParent, int offset) const {
    std::vector<std::pair<int, int>> after;
    x_EndTagsAfter(iPosParent, offset, false, after);
    const bool ignoreCase = (m_nDocFlags & DF_IGNORE_CASE) != 0;
    for (auto [at, length] : after)
        if (EndTagCloses(x_Text(at, at + length) + at, length, name, nameLength, ignoreCase))
            return true;
    return false;
}

// Indexes a piece to be spliced in at offset under iPosFutureParent (replacing its content
// with replace), under a temporary record taken at the next free index. safe is false when
// the piece verbatim would make the text parse otherwise than the index says: it ends inside
// a node (which would swallow what follows), holds an end tag that closes nothing in it but
// would close an element open around it, or leaves open a start tag that an end tag after it
// would close. Lone tags that close nothing around them are safe: they go in as they are.
int COXMarkup::x_ParsePiece(const CString& piece, int iPosFutureParent, int offset, bool replace,
                            bool& safe) {
    int iPosTemp = x_GetFreePos();
    TokenPos token(piece.GetString(), piece.GetLength(), m_nDocFlags);
    PieceFaults faults;
    x_ParseElem(iPosTemp, token, &faults);
    safe = !faults.bUnterminated;

    const bool ignoreCase = (m_nDocFlags & DF_IGNORE_CASE) != 0;
    const wchar_t* text = piece.GetString();
    if (safe && !faults.aLoneEndTags.empty()) {
        std::vector<int> open;
        x_OpenAt(iPosFutureParent, offset, replace, open);
        EndTagNames names(ignoreCase);
        std::vector<CString> openNames;
        for (int i : open) {
            // The name in the start tag.
            const int start = x_Start(i), end = start + m_aPos[i].nStartTagLen;
            const int length = ScanNameLength(x_Text(start, end), start + 1, end);
            openNames.push_back(x_TextMid(start + 1, length));
            names.Add(openNames.back().GetString(), length);
        }
        for (auto [at, length] : faults.aLoneEndTags) {
            if (!names.MayClose(text + at, length))
                continue;
            for (const CString& openName : openNames)
                if (EndTagCloses(text + at, length, openName.GetString(), openName.GetLength(), ignoreCase))
                    safe = false;
            if (!safe)
                break;
        }
    }
    if (safe) {
        // Start tags the piece leaves open are all its top-level records by now.
        EndTagNames names(ignoreCase);
        std::vector<std::pair<int, int>> notEnded;
        for (int i = m_aPos[iPosTemp].iElemChild; i; i = m_aPos[i].iElemNext) {
            if (!(m_aPos[i].nFlags & EF_NOT_ENDED))
                continue;
            const int at = m_aPos[i].nStartKey + 1;  // a piece's records hold plain offsets
            notEnded.emplace_back(at, ScanNameLength(text, at, piece.GetLength()));
            names.Add(text + at, notEnded.back().second);
        }
        std::vector<std::pair<int, int>> after;
        if (!notEnded.empty())
            x_EndTagsAfter(iPosFutureParent, offset, replace, after);
        for (auto [at, length] : after) {
            const CString endName = x_TextMid(at, length);
            if (!names.MayClose(endName.GetString(), length))
                continue;
            for (auto [openAt, openLength] : notEnded)
                if (EndTagCloses(endName.GetString(), length, text + openAt, openLength, ignoreCase))
                    safe = false;
            if (!safe)
                break;
        }
    }
    return iPosTemp;
}

void COXMarkup::x_ReleasePiece(int iPosTemp) {
    for (int i = iPosTemp; i < m_iPosFree; ++i)
        if (m_aPos[i].nFlags != EF_RELEASED)
            x_ReleasePos(i);
}
