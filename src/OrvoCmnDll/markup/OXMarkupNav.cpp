// COXMarkup: navigation, saved positions, node stepping and reading.
#include <cwchar>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXMarkupChars.h"
#include "OrvoCmnDll/markup/OXMarkupSaved.h"

using namespace oxmarkup;

// ---------------------------------------------------------------------------------------------
// Tokens.

bool COXMarkup::x_FindName(TokenPos& token) {
    const wchar_t* p = token.pText;
    int n = token.nNext;
    // On entry nNext is where the search begins; on return it lies just past the token, so
    // repeated calls walk the tag. Both nL and nR are inclusive.
    while (n < token.nTextLength && IsSpace(p[n]))
        ++n;
    token.nL = n;
    if (n >= token.nTextLength) {
        // With only whitespace left, nR is one below nL, which makes the token empty.
        token.nR = n - 1;
        token.nNext = n;
        return false;
    }
    // A delimiter comes back as a token of one character with a true result, so a caller that
    // wants a name has to check for this, as GetTagName does.
    if (IsNameDelimiter(p[n])) {
        ++n;
    } else {
        while (n < token.nTextLength && !IsNameDelimiter(p[n]))
            ++n;
    }
    token.nR = n - 1;
    token.nNext = n;
    return true;
}

bool COXMarkup::TokenPos::Match(const wchar_t* name) const {
    if (!name)
        return false;
    const bool ignoreCase = (nTokenFlags & DF_IGNORE_CASE) != 0;
    int length = Length();
    for (int i = 0; i < length; ++i) {
        // The test for the terminator comes first: a name shorter than the token fails here,
        // before anything past its end is read.
        if (!name[i] || !SameChar(name[i], pText[nL + i], ignoreCase))
            return false;
    }
    // All token characters matched, but the name may still go on. Without this test a token "it"
    // would match the name "item".
    return IsNameEnd(name[length]);
}

// Attribute search: by name, or the n-th attribute name when name is null. On success the
// token holds the value (or, for an attribute without a value, its name); *bare tells which.
bool COXMarkup::x_FindAttrib(TokenPos& token, const wchar_t* name, int n, bool* bare) {
    const wchar_t* p = token.pText;
    const int length = token.nTextLength;
    int attribute = -1;  // -1 until the tag name is passed
    bool afterEquals = false;
    bool matched = false;
    // A matched name is kept here because only the next token tells whether a value follows. In <a
    // b c="1"> a search for b has already read c when it learns that b has no value, so foundBare
    // puts the token back on b.
    int matchL = 0, matchR = -1;
    auto foundBare = [&]() {
        token.nL = matchL;
        token.nR = matchR;
        token.nTokenFlags &= ~TF_QUOTED;
        if (bare)
            *bare = true;
        return true;
    };

    for (;;) {
        int preSpace = token.nNext;
        int i = token.nNext;
        while (i < length && IsSpace(p[i]))
            ++i;
        if (i >= length)
            return matched ? foundBare() : false;
        wchar_t c = p[i];
        bool quoted = false;
        if (c == '"' || c == '\'') {
            const wchar_t* close = std::wmemchr(p + i + 1, c, length - i - 1);
            if (!close)  // an unclosed quote ends the tag
                return matched ? foundBare() : false;
            quoted = true;
            // The quotes stay outside the token. With quotes at 10 and 14, nL is 11, nR is 13 and
            // nNext is 15; an empty value at 10 and 11 gives nL 11 and nR 10, length 0.
            token.nL = i + 1;
            token.nR = static_cast<int>(close - p) - 1;
            token.nNext = token.nR + 2;
        } else if (!afterEquals && (c == '=' || c == '>' || c == '/' || c == '?')) {
            token.nL = token.nR = i;
            token.nNext = i + 1;
        } else if (afterEquals && c == '>') {
            token.nL = token.nR = i;
            token.nNext = i + 1;
        } else {
            int j = i;
            // An unquoted value ends only at whitespace or ">", so "/", "?" and "=" belong to it:
            // u=a/b?c=1 has the value a/b?c=1. A name stops at each of them.
            if (afterEquals) {
                while (j < length && !IsSpace(p[j]) && p[j] != '>')
                    ++j;
            } else {
                while (j < length && !IsSpace(p[j]) && p[j] != '=' && p[j] != '>' && p[j] != '/' &&
                       p[j] != '?')
                    ++j;
            }
            token.nL = i;
            token.nR = j - 1;
            token.nNext = j;
        }

        if (afterEquals) {
            // The token after "=" is used up here whether or not its name matched; otherwise the
            // value of another attribute would be taken for a name.
            afterEquals = false;
            if (!quoted && p[token.nL] == '>')
                return matched ? foundBare() : false;
            if (matched) {
                if (quoted)
                    token.nTokenFlags |= TF_QUOTED;
                else
                    token.nTokenFlags &= ~TF_QUOTED;
                if (bare)
                    *bare = false;
                return true;
            }
            continue;
        }
        if (quoted) {
            if (matched)
                return foundBare();
            continue;
        }
        if (token.Length() == 1 && (c == '=' || c == '>' || c == '/' || c == '?')) {
            if (c == '=') {
                afterEquals = true;
                continue;
            }
            return matched ? foundBare() : false;
        }
        // A name token.
        if (attribute < 0) {
            // The first name is that of the tag, or the target of a processing instruction. Moving
            // from -1 to 0 here makes n = 0 mean the first attribute.
            attribute = 0;
            continue;
        }
        if (matched)
            return foundBare();
        if (!name) {
            // In a search by number the token stays on the name and *bare is true even when a
            // value follows. In <a x="1" y>, n = 1 passes x, skips its value and stops at y.
            if (attribute == n) {
                token.nPreSpaceStart = preSpace;
                token.nPreSpaceLength = i - preSpace;
                if (bare)
                    *bare = true;
                return true;
            }
            ++attribute;
        } else if (token.Match(name)) {
            // The search does not return yet: the next token settles whether this attribute has a
            // value. It also ends the search, so the first of several attributes with the same
            // name wins.
            matched = true;
            matchL = token.nL;
            matchR = token.nR;
            token.nPreSpaceStart = preSpace;
            token.nPreSpaceLength = i - preSpace;
        }
    }
}

// Sets a token over the attributes of the main or child element (node type 1) or of the
// current processing instruction; false when there are none to read.
bool COXMarkup::x_AttribToken(int iPos, TokenPos& token) const {
    // The type matters as well as iPos: while a text or comment node is current, m_iPos is the
    // element before it, whose attributes must not be read as the node's.
    if (iPos && m_nNodeType == XNT_ELEMENT) {
        const int start = x_Start(iPos);
        const int end = start + m_aPos[iPos].nStartTagLen;
        // x_Text returns a pointer that is indexed with document offsets, so nL, nR and nNext are
        // offsets too. Ending the text at the start tag keeps the search out of the content.
        token = TokenPos(x_Text(start, end), end, m_nDocFlags);
        token.nNext = start + 1;
        return true;
    }
    if (iPos == m_iPos && m_nNodeLength && m_nNodeType == XNT_PI) {
        const int end = m_nNodeOffset + m_nNodeLength;
        token = TokenPos(x_Text(m_nNodeOffset, end), end, m_nDocFlags);
        token.nNext = m_nNodeOffset + 2;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Navigation.

void COXMarkup::x_SetPos(int iPosParent, int iPos, int iPosChild) {
    m_iPosParent = iPosParent;
    m_iPos = iPos;
    m_iPosChild = iPosChild;
    // A node length of zero tells the readers that an element, not another kind of node, is
    // current. Every move to an element has to clear it, or they would go on reading the old node.
    m_nNodeOffset = 0;
    m_nNodeLength = 0;
    m_nNodeType = iPos ? XNT_ELEMENT : 0;
}

int COXMarkup::x_FindElem(int iPosParent, int iPos, const wchar_t* name) const {
    // The search begins after iPos, or at the first child of the parent when iPos is 0, so calling
    // again with the element just found goes on to the next match.
    int i = iPos ? m_aPos[iPos].iElemNext : m_aPos[iPosParent].iElemChild;
    if (!name || !*name)
        return i;
    if (!i)
        return 0;
    for (; i; i = m_aPos[i].iElemNext) {
        // The name lies in the start tag.
        const int start = x_Start(i), end = start + m_aPos[i].nStartTagLen;
        TokenPos token(x_Text(start, end), end, m_nDocFlags);
        token.nNext = start + 1;
        x_FindName(token);
        if (token.Match(name))
            return i;
    }
    return 0;
}

bool COXMarkup::FindElem(MCD_CSTR name) {
    if (m_aPos.Size() == 0)
        return false;
    // On failure the position stays where it was. After FindNode, m_iPos is the element before the
    // node, so the search continues beyond that node.
    int iPos = x_FindElem(m_iPosParent, m_iPos, name);
    if (!iPos)
        return false;
    x_SetPos(m_aPos[iPos].iElemParent, iPos, 0);
    return true;
}

bool COXMarkup::FindChildElem(MCD_CSTR name) {
    if (m_aPos.Size() == 0)
        return false;
    // With no main element yet, the next one becomes main first, so a child can be looked for
    // right after ResetPos.
    if (!m_iPos)
        FindElem();
    int iPosChild = x_FindElem(m_iPos, m_iPosChild, name);
    if (!iPosChild)
        return false;
    int iPos = m_aPos[iPosChild].iElemParent;
    x_SetPos(m_aPos[iPos].iElemParent, iPos, iPosChild);
    return true;
}

bool COXMarkup::IntoElem() {
    if (!m_iPos || m_nNodeType != XNT_ELEMENT)
        return false;
    // The three positions shift down one level and OutOfElem shifts them back: parent P, main M,
    // child C become M, C, 0 and then P, M, C again. With no child selected, the next FindElem
    // starts at the first child.
    x_SetPos(m_iPos, m_iPosChild, 0);
    return true;
}

bool COXMarkup::OutOfElem() {
    if (!m_iPosParent)
        return false;
    x_SetPos(m_aPos[m_iPosParent].iElemParent, m_iPosParent, m_iPos);
    return true;
}

void COXMarkup::ResetChildPos() {
    x_SetPos(m_iPosParent, m_iPos, 0);
}

void COXMarkup::ResetMainPos() {
    x_SetPos(m_iPosParent, 0, 0);
}

void COXMarkup::ResetPos() {
    x_SetPos(0, 0, 0);
}

bool COXMarkup::SavePos(MCD_CSTR name) {
    if (!name.pcsz)
        return false;
    if (!m_pSavedPosMap)
        m_pSavedPosMap = std::make_unique<SavedPosMap>();
    // Only the deepest position is stored, with its kind; RestorePos finds the levels above it
    // from the parent links. A current text or comment node is not recorded, so restoring leads to
    // the element before it.
    SavedPosMap::Entry entry{};
    if (m_iPosChild)
        entry = {m_iPosChild, SPK_CHILD};
    else if (m_iPos)
        entry = {m_iPos, SPK_MAIN};
    else
        entry = {m_iPosParent, SPK_PARENT};
    bool added = false;
    SavedPosMap::Entry& saved = m_pSavedPosMap->Insert(name.pcsz, entry, added);
    if (!added) {
        // counts holds how many names refer to a record. When a name is reused, its old record
        // loses one before the entry is overwritten; if both are the same record, the count goes
        // from 1 to 0, is erased and is set to 1 again below.
        if (--m_pSavedPosMap->counts[saved.iPos] == 0)
            m_pSavedPosMap->counts.erase(saved.iPos);
        saved = entry;
    }
    ++m_pSavedPosMap->counts[entry.iPos];
    if (entry.iPos)
        m_aPos[entry.iPos].nFlags |= EF_SAVED;
    return true;
}

bool COXMarkup::RestorePos(MCD_CSTR name) {
    if (!name.pcsz || !m_pSavedPosMap)
        return false;
    const SavedPosMap::Entry* found = m_pSavedPosMap->Find(name.pcsz);
    if (!found)
        return false;
    int iPos = found->iPos;
    switch (found->nKind) {
        case SPK_CHILD: {
            int iPosMain = m_aPos[iPos].iElemParent;
            x_SetPos(m_aPos[iPosMain].iElemParent, iPosMain, iPos);
            break;
        }
        case SPK_MAIN:
            x_SetPos(m_aPos[iPos].iElemParent, iPos, 0);
            break;
        default:
            x_SetPos(iPos, 0, 0);
            break;
    }
    return true;
}

void COXMarkup::x_CheckSavedPos() {
    if (!m_pSavedPosMap || !m_pSavedPosMap->released)
        return;
    // Clearing the flag first lets later calls return at once until it is set again.
    m_pSavedPosMap->released = false;
    m_pSavedPosMap->Rebuild(m_pSavedPosMap->slots.size(), [this](const SavedPosMap::Entry& entry) {
        // True is returned only for an entry whose record has been released, and its count goes
        // down in the same step so that counts and entries agree.
        if (!(m_aPos[entry.iPos].nFlags & EF_RELEASED))
            return false;
        if (--m_pSavedPosMap->counts[entry.iPos] == 0)
            m_pSavedPosMap->counts.erase(entry.iPos);
        return true;
    });
}

int COXMarkup::FindNode(int types) {
    if (m_aPos.Size() == 0)
        return 0;
    const ElementSlot& parent = m_aPos[m_iPosParent];
    int iPosLast = m_iPos;
    int start;
    // The node is tested before the element because m_iPos then names the element before the node;
    // starting from that would find the same node again.
    if (m_nNodeLength) {
        start = m_nNodeOffset + m_nNodeLength;
    } else if (m_iPos) {
        start = x_End(m_iPos);
    } else if (m_iPosParent) {
        if (parent.IsEmpty())
            return 0;
        start = x_ContentStart(m_iPosParent);
    } else {
        start = 0;
    }
    const int contentEnd = m_iPosParent ? x_EndTagStart(m_iPosParent) : x_DocLength();

    TokenPos token(nullptr, 0, m_nDocFlags);
    token.nNext = start;
    NodePos node;
    for (;;) {
        // The scan may read up to the end of the document, so the parent's end tag is met as a
        // node; its start equals contentEnd, which ends the search with the position unchanged.
        int type = x_ScanNode(token, node, x_DocLength());
        if (type == -2 || node.nStart >= contentEnd)
            return 0;
        // The parser's 0 and -1 cannot be selected through a bit mask, so both are turned into
        // type flags before types is tested.
        if (type == 0)
            type = XNT_LONE_END_TAG;
        else if (type == -1)
            type = XNT_ERROR;
        if (type == XNT_ELEMENT) {
            // The text and the element records are walked in step: iPosLast also moves over
            // elements that are not wanted, so its next sibling is the record expected for this
            // tag.
            int iPos = iPosLast ? m_aPos[iPosLast].iElemNext : parent.iElemChild;
            if (!iPos || x_Start(iPos) != node.nStart)
                return 0;  // the index does not know this tag
            if (types == 0 || (types & XNT_ELEMENT)) {
                x_SetPos(m_iPosParent, iPos, 0);
                return XNT_ELEMENT;
            }
            // Jumping to the end of the whole element keeps its descendants out of the search;
            // only nodes directly under the parent are returned.
            token.nNext = x_End(iPos);
            iPosLast = iPos;
            continue;
        }
        if (types == 0 || (types & type)) {
            // The element before the node becomes the main position, 0 if there is none, so that a
            // later FindElem or FindNode continues from the right place.
            m_iPos = iPosLast;
            m_iPosChild = 0;
            m_nNodeOffset = node.nStart;
            m_nNodeLength = node.nLength;
            m_nNodeType = type;
            return type;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reading.

CString COXMarkup::x_GetTagName(int iPos) const {
    if (!iPos)
        return CString();
    const int start = x_Start(iPos), end = start + m_aPos[iPos].nStartTagLen;
    TokenPos token(x_Text(start, end), end, m_nDocFlags);
    token.nNext = start + 1;
    x_FindName(token);
    return token.Text();
}

CString COXMarkup::GetTagName() const {
    if (m_nNodeLength) {
        const int end = m_nNodeOffset + m_nNodeLength;
        TokenPos token(x_Text(m_nNodeOffset, end), end, m_nDocFlags);
        // Two characters are passed: "<?", "</" or "<!".
        token.nNext = m_nNodeOffset + 2;
        // A name token, not a lone delimiter such as the closing ">".
        auto name = [&token]() {
            if (!x_FindName(token) || (token.Length() == 1 && IsNameDelimiter(token.pText[token.nL])))
                return CString();
            return token.Text();
        };
        switch (m_nNodeType) {
            case XNT_TEXT:
            case XNT_WHITESPACE:
                return L"#text";
            case XNT_CDATA:
                return L"#cdata-section";
            case XNT_COMMENT:
                return L"#comment";
            case XNT_PI:
            case XNT_LONE_END_TAG:
                return name();
            case XNT_DOCTYPE:
                // This call passes the word DOCTYPE, so that name() reads what follows it:
                // <!DOCTYPE html> gives html.
                x_FindName(token);
                return name();
            default:
                return CString();
        }
    }
    return x_GetTagName(m_iPos);
}

CString COXMarkup::GetChildTagName() const {
    return x_GetTagName(m_iPosChild);
}

CString COXMarkup::x_GetData(int iPos) const {
    if (iPos == m_iPos && m_nNodeLength) {
        switch (m_nNodeType) {
            case XNT_TEXT:
                return UnescapeText(x_Text(m_nNodeOffset, m_nNodeOffset + m_nNodeLength) + m_nNodeOffset,
                                    m_nNodeLength);
            case XNT_CDATA:
                // The opening mark has 9 characters and the closing one 3, 12 in all:
                // <![CDATA[ab]]> has length 14 and yields the 2 characters from offset 9. The
                // cases below cut their own marks in the same way.
                return x_TextMid(m_nNodeOffset + 9, m_nNodeLength - 12);
            case XNT_PI:
                return x_TextMid(m_nNodeOffset + 2, m_nNodeLength - 4);
            case XNT_COMMENT:
                return x_TextMid(m_nNodeOffset + 4, m_nNodeLength - 7);
            case XNT_LONE_END_TAG:
                return x_TextMid(m_nNodeOffset + 2, m_nNodeLength - 3);
            default:
                return x_TextMid(m_nNodeOffset, m_nNodeLength);
        }
    }
    if (!iPos)
        return CString();
    const ElementSlot& e = m_aPos[iPos];
    // An element that has child elements yields no data, even if there is text between them.
    if (e.iElemChild || e.IsEmpty())
        return CString();
    int start = x_ContentStart(iPos), length = e.ContentLength();
    if (length <= 0)
        return CString();
    const wchar_t* p = x_Text(start, start + length);
    // Without a "<" the content is a single text run and needs no parsing.
    if (!std::wmemchr(p + start, L'<', length))
        return UnescapeText(p + start, length);

    // Mixed content: text runs unescaped and CDATA contents, in order.
    CString data;
    TokenPos token(p, start + length, m_nDocFlags);
    token.nNext = start;
    NodePos node;
    // Comments and processing instructions add nothing: x<!--c--><![CDATA[y]]> gives xy. The token
    // ends with the content, so the element's own end tag is not parsed.
    for (int type; (type = x_ParseNode(token, node)) != -2;) {
        if (type == XNT_TEXT)
            data += UnescapeText(p + node.nStart, node.nLength);
        else if (type == XNT_CDATA && node.nLength > 12)
            data.Append(p + node.nStart + 9, node.nLength - 12);
    }
    return data;
}

CString COXMarkup::GetData() const {
    return x_GetData(m_iPos);
}

CString COXMarkup::GetChildData() const {
    return x_GetData(m_iPosChild);
}

CString COXMarkup::x_GetAttrib(int iPos, const wchar_t* name) const {
    TokenPos token(nullptr, 0, 0);
    // An attribute without a value yields its own name: checked in <a checked> gives "checked". A
    // missing attribute and one with an empty value both give an empty string.
    if (!name || !x_AttribToken(iPos, token) || !x_FindAttrib(token, name))
        return CString();
    return UnescapeText(token.pText + token.nL, token.Length());
}

CString COXMarkup::GetAttrib(MCD_CSTR name) const {
    return x_GetAttrib(m_iPos, name);
}

CString COXMarkup::GetChildAttrib(MCD_CSTR name) const {
    return x_GetAttrib(m_iPosChild, name);
}

CString COXMarkup::GetAttribName(int n) const {
    TokenPos token(nullptr, 0, 0);
    if (n < 0 || !x_AttribToken(m_iPos, token) || !x_FindAttrib(token, nullptr, n))
        return CString();
    return token.Text();
}

CString COXMarkup::GetElemContent() const {
    if (!m_iPos)
        return CString();
    const ElementSlot& e = m_aPos[m_iPos];
    if (e.IsEmpty())
        return CString();
    // This is the markup as stored, child tags included and entities left escaped, unlike
    // x_GetData.
    return x_TextMid(x_ContentStart(m_iPos), e.ContentLength());
}

CString COXMarkup::x_GetSubDoc(int iPos) const {
    if (!iPos)
        return CString();
    const int start = x_Start(iPos), length = x_DocLength();
    int end = x_End(iPos);
    int n = end;
    while (n < length && IsSpace(x_CharAt(n)))
        ++n;
    // Whitespace after the element is taken along only when a tag or the end of the document
    // follows; before text it belongs to that text. For <a/> followed by two spaces and <b/>, end
    // moves from 4 to 6; if a letter follows the spaces, it stays 4.
    if (n == length || x_CharAt(n) == '<')
        end = n;
    return x_TextMid(start, end - start);
}

CString COXMarkup::GetSubDoc() const {
    return x_GetSubDoc(m_iPos);
}

CString COXMarkup::GetChildSubDoc() const {
    return x_GetSubDoc(m_iPosChild);
}

CString COXMarkup::x_GetPath(int iPos) const {
    CString path;
    for (; iPos; iPos = m_aPos[iPos].iElemParent) {
        CString name = x_GetTagName(iPos);
        // Count the siblings of the same name before this one.
        int parent = m_aPos[iPos].iElemParent;
        int count = 0, index = 0;
        // Every level reads the tag names of all siblings again, so a path through long sibling
        // lists is costly.
        for (int i = m_aPos[parent].iElemChild; i; i = m_aPos[i].iElemNext) {
            if (x_GetTagName(i) == name) {
                ++count;
                if (i == iPos)
                    index = count;
            }
        }
        CString step = L"/" + name;
        // The first element of its name gets no number and the second gets [2], as in /a/b and
        // /a/b[2].
        if (index > 1)
            step.AppendFormat(L"[%d]", index);
        // The walk goes from the element up to the root, so each step is put in front of the path.
        path = step + path;
    }
    return path;
}
