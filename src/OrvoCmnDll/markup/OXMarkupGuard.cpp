// COXMarkup: guards of the edits. Edits splice text next to whatever the document holds, and
// a bad document can make new text read differently than the index says (a stray "<" glued
// to it, a node cut off at the end, lone start or end tags). These helpers find such places
// and repair or refuse them, so the index always matches a fresh parse of the text.
#include <cwchar>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXMarkupChars.h"

using namespace oxmarkup;

// Moves everything after offset by shift: the starts of later records, the lengths of the
// records around it and the current node. Walks all records; only rare repairs use it.
void COXMarkup::x_ShiftFrom(int offset, int shift, int iPosLimit) {
    const int end = iPosLimit ? iPosLimit : m_iPosFree;
    for (int i = 1; i < end; ++i) {
        ElementSlot& e = m_aPos[i];
        if (e.nFlags == EF_RELEASED)
            continue;
        if (e.nStart > offset)
            e.nStart += shift;
        else if (offset < e.End())
            e.nLength += shift;
    }
    m_aPos[0].nLength += shift;
    if (m_nNodeLength && m_nNodeOffset > offset)
        m_nNodeOffset += shift;
}

// A "<" that is a node of its own (an error node, followed by another "<") would start a tag
// with whatever an edit puts right after it. When that is about to happen, the "<" becomes
// "&lt;", text that reads as it did. Returns how far the offset moved (0 or 3).
int COXMarkup::x_GuardLoneLessThan(int offset, wchar_t next, int iPosLimit) {
    if (offset <= 0 || m_strDoc[offset - 1] != '<' || next == '<')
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
    TokenPos token(m_strDoc.GetString(), m_strDoc.GetLength(), m_nDocFlags);
    token.nNext = iPosLast ? m_aPos[iPosLast].End() : 0;
    NodePos node;
    int tail = offset;
    while (x_ParseNode(token, node) != -2)
        tail = (node.nNodeFlags & NF_UNTERMINATED) ? node.nStart : offset;
    return tail;
}

// A start tag named name that no end tag closes, written under iPosParent, would take an end
// tag met later whose name it begins with (by the end-tag rule): the parent's, or one in the
// parent's content. True when there is such an end tag; the index would then go stale.
bool COXMarkup::x_EndTagMayClose(const wchar_t* name, int nameLength, int iPosParent) const {
    const bool ignoreCase = (m_nDocFlags & DF_IGNORE_CASE) != 0;
    auto closes = [&](const wchar_t* endName, int endLength) {
        if (endLength > nameLength)
            return false;
        for (int i = 0; i < endLength; ++i)
            if (!SameChar(name[i], endName[i], ignoreCase))
                return false;
        return endLength == nameLength || IsNameEnd(name[endLength]);
    };
    const wchar_t* doc = m_strDoc.GetString();
    const int docLength = m_strDoc.GetLength();
    auto nameAt = [&](int from) {
        int end = from;
        while (end < docLength && !IsSpace(doc[end]) && doc[end] != '/' && doc[end] != '>')
            ++end;
        return end - from;
    };
    int from = 0, to = docLength;
    if (iPosParent) {
        const ElementSlot& parent = m_aPos[iPosParent];
        int endName = parent.nEndTagLen ? parent.EndTagStart() + 2 : parent.nStart + 1;
        if (closes(doc + endName, nameAt(endName)))
            return true;
        from = parent.IsEmpty() ? parent.End() : parent.ContentStart();
        to = parent.IsEmpty() ? from : parent.EndTagStart();
    }
    for (const wchar_t* p = doc + from; (p = std::wmemchr(p, L'<', to - (p - doc))) != nullptr; ++p) {
        int at = static_cast<int>(p - doc);
        if (at + 1 < to && doc[at + 1] == '/' && closes(doc + at + 2, nameAt(at + 2)))
            return true;
    }
    return false;
}

// Indexes a piece under a temporary record taken at the next free index. safe is false when
// inserting the piece verbatim would make the text parse otherwise than the index says: it
// ends inside a node (which would swallow what follows), holds an end tag that closes
// nothing in it (which could close an element around it), or leaves an element open that an
// end tag around it would close.
int COXMarkup::x_ParsePiece(const CString& piece, int iPosFutureParent, bool& safe) {
    int iPosTemp = x_GetFreePos();
    m_aPos[iPosTemp].nLevel = iPosFutureParent ? m_aPos[iPosFutureParent].nLevel + 1 : 0;
    TokenPos token(piece.GetString(), piece.GetLength(), m_nDocFlags);
    x_ParseElem(iPosTemp, token);
    safe = !(token.nTokenFlags & (TF_UNTERMINATED | TF_LONE_END_TAG));
    for (int i = m_aPos[iPosTemp].iElemChild; safe && i; i = m_aPos[i].iElemNext) {
        if (!(m_aPos[i].nFlags & EF_NOT_ENDED))
            continue;
        const wchar_t* name = piece.GetString() + m_aPos[i].nStart + 1;
        int length = 0;
        while (name[length] && !IsSpace(name[length]) && name[length] != '/' && name[length] != '>')
            ++length;
        safe = !x_EndTagMayClose(name, length, iPosFutureParent);
    }
    return iPosTemp;
}

void COXMarkup::x_ReleasePiece(int iPosTemp) {
    for (int i = iPosTemp; i < m_iPosFree; ++i)
        if (m_aPos[i].nFlags != EF_RELEASED)
            x_ReleasePos(i);
}
