// COXMarkup: editing. Every edit changes the text through x_DocChange, which moves no element
// record, and adds the change to the lengths of the elements around it, so the index stays
// valid without a new parse and an edit costs what it changes.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXMarkupChars.h"

using namespace oxmarkup;

namespace {

const wchar_t kLineBreak[] = L"\r\n";

// A name that reads back as itself: not empty, no white space and none of <>=\/?!"'&; an
// element name also starts with a tag-name character. Its length, 0 when it is not usable.
int UsableNameLength(const wchar_t* name, bool element) {
    // An element name may begin with a digit, since IsNameStart accepts one. An attribute name
    // skips the start check, so "-a" passes for an attribute and fails for an element.
    if (!name || !*name || (element && !IsNameStart(name[0])))
        return 0;
    const wchar_t* p = name;
    for (; *p; ++p) {
        if (IsNameDelimiter(*p) || *p == '"' || *p == '\'' || *p == '&')
            return 0;
    }
    return static_cast<int>(p - name);
}

bool IsUsableName(const wchar_t* name, bool element) {
    return UsableNameLength(name, element) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Links and lengths.

void COXMarkup::x_LinkElem(int iPosParent, int iPosBefore, int iPos) {
    // Siblings form a list whose iElemNext ends in 0, while iElemPrev of the first child holds the
    // last child, so the end of the list is one step away. iPosBefore is the sibling to link
    // after; 0 makes iPos the first child. Lengths are left to x_Adjust.
    ElementSlot& parent = m_aPos[iPosParent];
    ElementSlot& e = m_aPos[iPos];
    e.iElemParent = iPosParent;
    e.nFlags &= ~EF_FIRST_CHILD;
    if (iPosBefore) {
        ElementSlot& before = m_aPos[iPosBefore];
        e.iElemPrev = iPosBefore;
        e.iElemNext = before.iElemNext;
        // Linked in the middle, the following sibling points back to the new element. Linked at
        // the end, the first child must, because its iElemPrev names the last child.
        if (before.iElemNext)
            m_aPos[before.iElemNext].iElemPrev = iPos;
        else
            m_aPos[parent.iElemChild].iElemPrev = iPos;
        before.iElemNext = iPos;
        if (!e.iElemNext)
            parent.iElemLastHint = iPos;
    } else {
        int first = parent.iElemChild;
        if (first) {
            // The new first child takes over the link to the last child, and the old first child
            // turns into an ordinary sibling with a real predecessor. EF_FIRST_CHILD has to move
            // along, since other methods use it to tell the two meanings of iElemPrev apart.
            e.iElemPrev = m_aPos[first].iElemPrev;
            m_aPos[first].iElemPrev = iPos;
            m_aPos[first].nFlags &= ~EF_FIRST_CHILD;
        } else {
            // An only child is both first and last, so its iElemPrev names itself.
            e.iElemPrev = iPos;
        }
        e.iElemNext = first;
        parent.iElemChild = iPos;
        e.nFlags |= EF_FIRST_CHILD;
        if (!first)
            parent.iElemLastHint = iPos;
    }
}

void COXMarkup::x_UnlinkElem(int iPos) {
    // Takes the element out of its parent's list and keeps the ring through iElemPrev whole. The
    // removed record keeps its own links, so anything needed from it must be read before it is
    // released.
    ElementSlot& e = m_aPos[iPos];
    ElementSlot& parent = m_aPos[e.iElemParent];
    if (e.nFlags & EF_FIRST_CHILD) {
        parent.iElemChild = e.iElemNext;
        if (e.iElemNext) {
            ElementSlot& next = m_aPos[e.iElemNext];
            // The next sibling becomes first and inherits the link to the last child. With two
            // children A and B, A.iElemPrev is B, so removing A leaves B pointing to itself, as an
            // only child must.
            next.iElemPrev = e.iElemPrev;
            next.nFlags |= EF_FIRST_CHILD;
        } else {
            parent.iElemLastHint = 0;
        }
    } else {
        m_aPos[e.iElemPrev].iElemNext = e.iElemNext;
        if (e.iElemNext) {
            m_aPos[e.iElemNext].iElemPrev = e.iElemPrev;
        } else {
            // The last child goes, so the first child's link moves to the new last. With A, B and
            // C, removing C sets B.iElemNext to 0, A.iElemPrev to B and the hint to B.
            m_aPos[parent.iElemChild].iElemPrev = e.iElemPrev;
            parent.iElemLastHint = e.iElemPrev;
        }
    }
}

void COXMarkup::x_Adjust(int iPos, int shift) {
    // Adds shift to every ancestor of iPos up to and including record 0, which stands for the
    // whole document. The length of iPos itself is not touched, so a caller that changed the
    // inside of iPos adds the shift there too. iElemParent must already be set.
    if (!iPos || !shift)
        return;
    for (int i = m_aPos[iPos].iElemParent;; i = m_aPos[i].iElemParent) {
        m_aPos[i].nLength += shift;
        if (i == 0)
            return;
    }
}

// A node changed under iPosParent: the lengths of the parent and its ancestors.
void COXMarkup::x_AdjustForNode(int iPosParent, int iPos, int shift) {
    // A nonzero iPos is an element under iPosParent, so climbing from it reaches the parent as
    // well. With 0 there is no element to climb from, and the parent gets the shift by hand; for
    // parent 0 the second call then does nothing.
    if (iPos) {
        x_Adjust(iPos, shift);
    } else {
        m_aPos[iPosParent].nLength += shift;
        x_Adjust(iPosParent, shift);
    }
}

// Writes node.strMeta where a new element or node goes under iPosParent: one item per line,
// CR LF after it, an empty parent split into start and end tags. iPosRel becomes the element
// to link after. Sets node.nStart to where the markup landed and node.nWritten; returns the
// characters replaced.
int COXMarkup::x_InsertNew(int iPosParent, int& iPosRel, NodePos& node) {
    const int flags = node.nNodeFlags;
    ElementSlot& parent = m_aPos[iPosParent];
    // Record 0 has no tags to split, so both tests leave it out. An empty parent has no end tag
    // yet; a parent without content may still be written as a start and an end tag.
    const bool emptyParent = iPosParent && parent.IsEmpty();
    const bool noContent = iPosParent && parent.ContentLength() == 0;
    const bool breaks = !(flags & AF_NO_BREAKS);
    const int docLength = x_DocLength();

    int offset = x_InsertOffset(iPosParent, iPosRel, node);

    // New markup goes right before the next tag, after the line break that ends this line. At
    // the start of an element or of the parent's end tag that tag is already there.
    const bool atTag = !node.nLength && (iPosRel ? (flags & AF_INSERT) != 0
                                                 : iPosParent && parent.nEndTagLen && !(flags & AF_INSERT));
    bool tagAfter = atTag;
    if (!(flags & (AF_NO_BREAKS | AF_REPLACE)) && !emptyParent && !atTag) {
        // Moves past white space when a tag or the end of the document comes next. If text
        // follows, as in "<a/> text", the offset stays right after the node and the white space
        // remains with the text.
        wchar_t next;
        const int n = x_SkipSpace(offset, next);
        if (n == docLength || next == '<') {
            offset = n;
            tagAfter = n < docLength;
        }
    }

    if (offset == docLength && docLength) {
        offset = x_TailStart(offset);
        tagAfter = false;
    }

    // Turns the reference element into the one to link after. Inserting before a first child must
    // give 0, because its iElemPrev is the last child. With a selected node the reference is
    // already the element before that node, so it stays.
    if (!node.nLength) {
        if (iPosRel) {
            if (flags & AF_INSERT)
                iPosRel = (m_aPos[iPosRel].nFlags & EF_FIRST_CHILD) ? 0 : m_aPos[iPosRel].iElemPrev;
        } else if (!(flags & AF_INSERT)) {
            iPosRel = x_LastChild(iPosParent);
        }
    }

    const CString& markup = node.strMeta;
    if (!emptyParent && !(flags & AF_REPLACE)) {
        // The guard gets the character that will follow the offset: CR when a line break is
        // written first, 0 for empty markup. It may change the text ahead of the insertion, so its
        // result is added to the offset before anything is written.
        const bool lineFirst = noContent && breaks;
        offset += x_GuardLoneLessThan(offset,
                                      lineFirst          ? L'\r'
                                      : markup.IsEmpty() ? 0
                                                         : markup[0],
                                      node.iPosLimit);
    }
    CString insert;
    int replace = 0;
    int markupAt = 0;
    // Adding "<b/>" to "<a/>" with breaks writes 12 characters over the "/" and gives "<a>", CR
    // LF, "<b/>", CR LF, "</a>". The start tag shrinks from 4 to 3, the end tag gets 4, and the
    // caller adds the shift of 11 to lengths.
    if (emptyParent) {
        // Split the empty element: ">" + markup + "</name" before its closing ">". The name
        // is the start tag's as the scanner reads it, so the new end tag matches it.
        const int parentStart = x_Start(iPosParent), tagEnd = parentStart + parent.nStartTagLen;
        const wchar_t* doc = x_Text(parentStart, tagEnd);
        int nameEnd = parentStart + 1;
        while (nameEnd < tagEnd && !IsSpace(doc[nameEnd]) && doc[nameEnd] != '/' && doc[nameEnd] != '>')
            ++nameEnd;
        CString name(doc + parentStart + 1, nameEnd - parentStart - 1);
        insert = breaks ? L">\r\n" : L">";
        markupAt = insert.GetLength();
        insert += markup;
        if (breaks)
            insert += kLineBreak;
        insert += L"</" + name;
        // A lone start tag "<a>" has no slash to replace, so its length stays the same. The mark
        // goes because the element now has an end tag.
        if (parent.nFlags & EF_NOT_ENDED) {
            parent.nFlags &= ~EF_NOT_ENDED;
        } else {
            replace = 1;
            parent.nStartTagLen -= 1;
        }
        // The name plus "</" and ">". The final ">" is the one that closed the old tag.
        parent.nEndTagLen = name.GetLength() + 3;
    } else if (flags & AF_REPLACE) {
        // The whole content between the tags gives way to the markup, so the caller's shift is the
        // new length less the old content length.
        replace = parent.ContentLength();
        insert = markup;
        if (breaks)
            insert += kLineBreak;
    } else if (noContent && breaks) {
        // Between "<a>" and "</a>" the markup gets a line of its own. markupAt is 2 here, so that
        // nStart names the markup and not the line break before it.
        insert = kLineBreak;
        markupAt = insert.GetLength();
        insert += markup;
        insert += kLineBreak;
    } else {
        // The usual case: the markup with its line break, spliced in without another copy.
        std::wstring& piece = node.strMeta.str();
        // The line break is appended for the splice and cut off again afterwards, so strMeta holds
        // the bare markup when the caller takes its buffer back. nWritten still counts the two
        // extra characters.
        const size_t markupLength = piece.size();
        if (breaks) {
            piece.push_back(L'\r');
            piece.push_back(L'\n');
        }
        x_DocChange(offset, 0, node.strMeta);
        node.nStart = offset;
        node.nWritten = static_cast<int>(piece.size());
        node.bTagAfter = tagAfter;
        piece.resize(markupLength);
        return 0;
    }
    // Shared by the split, replace and first-line cases. nWritten covers all that was inserted,
    // surrounding tags and breaks included, while nStart points past whatever was put before the
    // markup.
    x_DocChange(offset, replace, insert);
    node.nStart = offset + markupAt;
    node.nWritten = insert.GetLength();
    return replace;
}

// ---------------------------------------------------------------------------------------------
// Elements.

bool COXMarkup::x_AddElem(const wchar_t* name, const wchar_t* value, int flags) {
    // Builds the markup, has x_InsertNew place it, then fills in a record, links it and corrects
    // the lengths above it. The refusals all come before x_InsertNew, so a false result means that
    // no element was added.
    if ((flags & AF_CHILD) && !m_iPos)
        return false;
    if ((flags & AF_NO_END_TAG) && value && *value)
        return false;
    const int iPosParent = (flags & AF_CHILD) ? m_iPos : m_iPosParent;
    NodePos node;
    int iPosRel;
    if (flags & AF_CHILD) {
        // A child is placed relative to the current child. Otherwise the place is relative to the
        // current element or, if one is selected, to the node given by its offset and length.
        iPosRel = m_iPosChild;
    } else {
        iPosRel = m_iPos;
        node.nStart = m_nNodeOffset;
        node.nLength = m_nNodeLength;
    }
    // Appended to the parent's content, the addition reads the parent's last child: it is
    // fetched now, while the markup is made, rather than when it is needed.
    if (!iPosRel && iPosParent) {
        // The hint speeds up memory access and decides nothing: x_InsertNew asks x_LastChild for
        // the real last child. The range check keeps the address within the records in use.
        const int hint = m_aPos[iPosParent].iElemLastHint;
        if (hint > 0 && hint < m_iPosFree)
            __builtin_prefetch(&m_aPos[hint]);
    }
    const int nameLength = UsableNameLength(name, true);
    if (!nameLength)
        return false;
    node.nNodeFlags = flags;
    // A lone start tag is refused if an end tag further on might close it, because the text would
    // then read as a different tree from the one the records describe.
    if ((flags & AF_NO_END_TAG) &&
        x_EndTagMayClose(name, nameLength, iPosParent, x_InsertOffset(iPosParent, iPosRel, node)))
        return false;

    // The markup is written in room kept from the last addition.
    std::wstring& markup = node.strMeta.str();
    // The buffer is moved out of m_strMarkup here and moved back after the insertion. There is no
    // return in between, so the room is kept for the next addition.
    markup = std::move(m_strMarkup);
    const size_t nameSize = static_cast<size_t>(nameLength);
    int startTagLength, endTagLength = 0;
    if (!value || !*value) {
        // Without a value the markup is "<b/>", "<b />" or "<b>", and all of it counts as the
        // start tag. AF_NO_END_TAG takes precedence over AF_SPACE_SLASH.
        markup.assign(1, L'<');
        markup.append(name, nameSize);
        markup += (flags & AF_NO_END_TAG) ? L">" : (flags & AF_SPACE_SLASH) ? L" />" : L"/>";
        startTagLength = static_cast<int>(markup.size());
    } else if (const size_t valueSize = std::wcslen(value);
               !(flags & AF_CDATA) && !x_EscapedExtra(value, valueSize, flags)) {
        // A value written as it is: the markup's length is known, so it is written in place
        // (into room that usually holds as many characters already, so nothing is filled).
        markup.resize(2 * nameSize + 5 + valueSize);
        // The five extra characters are "<", ">", "</" and ">". For name "ab" and value "xyz" the
        // size is 4 + 5 + 3 = 12, which is "<ab>xyz</ab>", with a start tag of 4 and an end tag of
        // 5.
        wchar_t* w = markup.data();
        w[0] = L'<';
        std::memcpy(w + 1, name, nameSize * sizeof(wchar_t));
        w += nameSize + 1;
        *w++ = L'>';
        std::memcpy(w, value, valueSize * sizeof(wchar_t));
        w += valueSize;
        w[0] = L'<';
        w[1] = L'/';
        std::memcpy(w + 2, name, nameSize * sizeof(wchar_t));
        w[nameSize + 2] = L'>';
        startTagLength = nameLength + 2;
        endTagLength = nameLength + 3;
    } else {
        // Used for CDATA or a value that needs escaping. Its written length is not known
        // beforehand, so the start tag is written first, the value appended, and the end tag
        // placed at whatever size results.
        markup.resize(nameSize + 2);
        markup[0] = L'<';
        std::memcpy(markup.data() + 1, name, nameSize * sizeof(wchar_t));
        markup[nameSize + 1] = L'>';
        if (flags & AF_CDATA)
            markup += x_EncodeCDATASection(value).view();
        else
            x_AppendEscaped(markup, value, valueSize, flags);
        const size_t at = markup.size();
        markup.resize(at + nameSize + 3);
        wchar_t* end = markup.data() + at;
        end[0] = L'<';
        end[1] = L'/';
        std::memcpy(end + 2, name, nameSize * sizeof(wchar_t));
        end[nameSize + 2] = L'>';
        startTagLength = nameLength + 2;
        endTagLength = nameLength + 3;
    }
    const int length = static_cast<int>(markup.size());

    int iPos = x_GetReleasedOrFreePos();
    int replaced = x_InsertNew(iPosParent, iPosRel, node);
    m_strMarkup = std::move(markup);
    // Remembered for x_RemoveElem: if this element goes while m_nTextChanges still has this value,
    // its line break can be removed without looking at the text around it. The trail is what was
    // written beyond the markup, 2 for CR LF in the usual case.
    m_iPosAdded = node.bTagAfter ? iPos : 0;
    m_nAddedChanges = m_nTextChanges;
    m_nAddedTrail = node.nWritten - length;

    x_SetStart(iPos, node.nStart);
    ElementSlot& e = m_aPos[iPos];
    e.nLength = length;
    e.nStartTagLen = startTagLength;
    e.nEndTagLen = endTagLength;
    e.nFlags = (flags & AF_NO_END_TAG) ? EF_NOT_ENDED : 0;
    // x_InsertNew has changed iPosRel to the element to link after. Linking comes before x_Adjust,
    // which climbs through the parent link set here.
    x_LinkElem(iPosParent, iPosRel, iPos);
    x_Adjust(iPos, node.nWritten - replaced);

    // The new element becomes the current child when added as one, otherwise the current element
    // with no current child.
    if (flags & AF_CHILD)
        x_SetPos(m_iPosParent, iPosParent, iPos);
    else
        x_SetPos(iPosParent, iPos, 0);
    return true;
}

bool COXMarkup::AddElem(MCD_CSTR name, MCD_CSTR data, int flags) {
    return x_AddElem(name, data, flags);
}
// The number is written in decimal. The temporary string lives until the call returns, so passing
// its pointer is valid.
bool COXMarkup::AddElem(MCD_CSTR name, int value, int flags) {
    return x_AddElem(name, std::to_wstring(value).c_str(), flags);
}
// AF_INSERT puts the element before the current one instead of after it; with no current element
// it goes first in the parent instead of last.
bool COXMarkup::InsertElem(MCD_CSTR name, MCD_CSTR data, int flags) {
    return x_AddElem(name, data, flags | AF_INSERT);
}
bool COXMarkup::InsertElem(MCD_CSTR name, int value, int flags) {
    return x_AddElem(name, std::to_wstring(value).c_str(), flags | AF_INSERT);
}
bool COXMarkup::AddChildElem(MCD_CSTR name, MCD_CSTR data, int flags) {
    return x_AddElem(name, data, flags | AF_CHILD);
}
bool COXMarkup::AddChildElem(MCD_CSTR name, int value, int flags) {
    return x_AddElem(name, std::to_wstring(value).c_str(), flags | AF_CHILD);
}
bool COXMarkup::InsertChildElem(MCD_CSTR name, MCD_CSTR data, int flags) {
    return x_AddElem(name, data, flags | AF_CHILD | AF_INSERT);
}
bool COXMarkup::InsertChildElem(MCD_CSTR name, int value, int flags) {
    return x_AddElem(name, std::to_wstring(value).c_str(), flags | AF_CHILD | AF_INSERT);
}

// ---------------------------------------------------------------------------------------------
// Sub-documents and content.

bool COXMarkup::x_AddSubDoc(const wchar_t* subDoc, int flags) {
    // Parses the piece under a temporary record, inserts its text, then moves the parsed records
    // into the tree. A false result does not mean that nothing changed: a piece that is ill-formed
    // or has several top elements is inserted and still gives false.
    if ((flags & AF_CHILD) && !m_iPos)
        return false;
    CString piece(subDoc ? subDoc : L"");
    NodePos node;
    int iPosParent, iPosRel;
    if (flags & AF_CHILD) {
        iPosParent = m_iPos;
        iPosRel = m_iPosChild;
    } else {
        iPosParent = m_iPosParent;
        iPosRel = m_iPos;
        node.nStart = m_nNodeOffset;
        node.nLength = m_nNodeLength;
    }
    node.nNodeFlags = flags;

    bool safe = true;
    const int iPosTemp =
        x_ParsePiece(piece, iPosParent, x_InsertOffset(iPosParent, iPosRel, node), false, safe);
    // The parse comes before any change to the text, so a refused piece costs no more than the
    // release of its records.
    if (!safe) {
        x_ReleasePiece(iPosTemp);
        return false;
    }
    // The piece's records lie between the temporary one and the first free one. The bounds are
    // taken now, before later steps can move m_iPosFree.
    const int firstRecord = iPosTemp + 1, endRecord = m_iPosFree;
    const ElementSlot temp = m_aPos[iPosTemp];
    if (temp.nFlags & EF_BAD_CONTENT)
        m_aPos[iPosParent].nFlags |= EF_BAD_CONTENT;
    const int iPosFirst = temp.iElemChild;
    const bool wellFormed = iPosFirst && !(temp.nFlags & EF_ILL_FORMED);
    bool result = wellFormed;
    int extractStart = 0, extractLength = piece.GetLength();
    if (wellFormed) {
        // The first child's iElemPrev gives the last one. Text outside the top elements is
        // dropped: in "  <a/><b/> " the first starts at 2 and the last at 6 with length 4, so 8
        // characters are taken from 2.
        const ElementSlot& last = m_aPos[m_aPos[iPosFirst].iElemPrev];
        extractStart = m_aPos[iPosFirst].nStartKey;  // still the piece's plain offsets
        extractLength = last.nStartKey + last.nLength - extractStart;
        if (m_aPos[iPosFirst].iElemNext)
            result = false;
    } else {
        // With no top element or an ill-formed piece, the whole text goes in as it stands, without
        // added line breaks.
        flags |= AF_NO_BREAKS;
    }
    node.strMeta = piece.Mid(extractStart, extractLength);
    node.nNodeFlags = flags;
    node.iPosLimit = iPosTemp;
    int replaced = x_InsertNew(iPosParent, iPosRel, node);
    int shift = node.nWritten - replaced;

    // The piece's records, keyed where their text now is.
    const int delta = node.nStart - extractStart;
    // Descendants are moved as well as top elements. If the text taken from offset 2 of the piece
    // lands at 100, each start is raised by 98.
    for (int i = firstRecord; i < endRecord; ++i)
        x_SetStart(i, m_aPos[i].nStartKey + delta);
    int iPosAfter = iPosRel;
    for (int c = iPosFirst; c;) {
        // x_LinkElem overwrites iElemNext, so the next top element is read first. Linking each
        // after the one before keeps their order.
        int next = m_aPos[c].iElemNext;
        x_LinkElem(iPosParent, iPosAfter, c);
        iPosAfter = c;
        c = next;
    }
    // The shift covers the entire piece, so it is added once, from any one of the linked elements.
    // Without elements the piece is plain content of the parent.
    if (iPosFirst)
        x_Adjust(iPosAfter, shift);
    else
        x_AdjustForNode(iPosParent, iPosRel, shift);
    // The temporary record alone is released; the others now belong to the document.
    x_ReleasePos(iPosTemp);

    if (flags & AF_CHILD)
        x_SetPos(m_iPosParent, iPosParent, iPosFirst);
    else
        x_SetPos(iPosParent, iPosFirst, 0);
    return result;
}

bool COXMarkup::AddSubDoc(MCD_CSTR text) {
    return x_AddSubDoc(text, 0);
}
bool COXMarkup::InsertSubDoc(MCD_CSTR text) {
    return x_AddSubDoc(text, AF_INSERT);
}
bool COXMarkup::AddChildSubDoc(MCD_CSTR text) {
    return x_AddSubDoc(text, AF_CHILD);
}
bool COXMarkup::InsertChildSubDoc(MCD_CSTR text) {
    return x_AddSubDoc(text, AF_CHILD | AF_INSERT);
}

bool COXMarkup::x_SetElemContent(const wchar_t* markup) {
    // Refused while a node is selected, since the content belongs to an element. The new content
    // is parsed before the old children are released, so a refusal leaves the element as it was.
    if (!m_iPos || m_nNodeLength)
        return false;
    const int iPos = m_iPos;
    CString piece(markup ? markup : L"");
    bool safe = true;
    const int iPosTemp = x_ParsePiece(piece, iPos, x_ContentStart(iPos), true, safe);
    if (!safe) {
        x_ReleasePiece(iPosTemp);
        return false;
    }
    const int firstRecord = iPosTemp + 1, endRecord = m_iPosFree;
    for (int c = m_aPos[iPos].iElemChild; c;) {
        int next = m_aPos[c].iElemNext;
        x_ReleaseSubtree(c);
        c = next;
    }
    // Must precede x_InsertNew, which looks up the parent's last child and would otherwise start
    // from a released record.
    m_aPos[iPos].iElemChild = 0;
    x_CheckSavedPos();

    const ElementSlot temp = m_aPos[iPosTemp];
    NodePos node;
    node.strMeta = piece;
    node.nNodeFlags = AF_NO_BREAKS | AF_REPLACE;
    int iPosRel = 0;
    int replaced = x_InsertNew(iPos, iPosRel, node);
    int shift = node.nWritten - replaced;
    // The piece goes in whole, so its offsets need just the landing place added.
    for (int i = firstRecord; i < endRecord; ++i)
        x_SetStart(i, m_aPos[i].nStartKey + node.nStart);

    ElementSlot& e = m_aPos[iPos];
    e.iElemChild = temp.iElemChild;
    // The parsed children already form a proper list with its first-child mark, so giving them
    // their new parent is enough.
    for (int c = temp.iElemChild; c; c = m_aPos[c].iElemNext)
        m_aPos[c].iElemParent = iPos;
    // The content lies inside this element, so its own length takes the shift here and x_Adjust
    // handles the ancestors.
    e.nLength += shift;
    e.nFlags = (e.nFlags & ~EF_BAD_CONTENT) | (temp.nFlags & EF_BAD_CONTENT);
    x_Adjust(iPos, shift);
    x_ReleasePos(iPosTemp);
    x_SetPos(m_iPosParent, iPos, 0);
    // An ill-formed piece has been written all the same; false reports its state.
    return !(temp.nFlags & EF_ILL_FORMED);
}

bool COXMarkup::SetElemContent(MCD_CSTR markup) {
    return x_SetElemContent(markup);
}

// ---------------------------------------------------------------------------------------------
// Nodes.

bool COXMarkup::x_AddNode(int type, const wchar_t* text, int flags) {
    // Processing instructions, comments and document types get a line of their own. For other
    // types a line break would add to the content.
    if (type != XNT_PI && type != XNT_COMMENT && type != XNT_DOCTYPE)
        flags |= AF_NO_BREAKS;
    NodePos node;
    if (!x_CreateNode(node.strMeta, type, text) || node.strMeta.IsEmpty())
        return false;
    const int markupLength = node.strMeta.GetLength();
    // The type follows the markup actually made and not the one asked for: a single character that
    // is not white space makes it text.
    if (type == XNT_TEXT || type == XNT_WHITESPACE) {
        type = XNT_WHITESPACE;
        for (int i = 0; i < markupLength; ++i)
            if (!IsSpace(node.strMeta[i]))
                type = XNT_TEXT;
    }
    node.nNodeFlags = flags;
    node.nStart = m_nNodeOffset;
    node.nLength = m_nNodeLength;
    const int iPosParent = m_iPosParent;
    int iPosRel = m_iPos;
    // Elements alone have records. Other nodes exist as text, counted in their parent's length and
    // selected by offset and length.
    const int iPos = type == XNT_ELEMENT ? x_GetReleasedOrFreePos() : 0;
    int replaced = x_InsertNew(iPosParent, iPosRel, node);
    int shift = node.nWritten - replaced;
    if (type == XNT_ELEMENT) {
        x_SetStart(iPos, node.nStart);
        ElementSlot& e = m_aPos[iPos];
        // The node consists of a start tag and nothing else, so both lengths are equal.
        e.nLength = e.nStartTagLen = markupLength;
        x_LinkElem(iPosParent, iPosRel, iPos);
        x_Adjust(iPos, shift);
        x_SetPos(iPosParent, iPos, 0);
        return true;
    }
    x_AdjustForNode(iPosParent, iPosRel, shift);
    // The current element becomes the one before the new node, or 0, and the nonzero node length
    // marks the node itself as selected.
    m_iPos = iPosRel;
    m_iPosChild = 0;
    m_nNodeOffset = node.nStart;
    m_nNodeLength = markupLength;
    m_nNodeType = type;
    return true;
}

bool COXMarkup::AddNode(int type, MCD_CSTR text) {
    return x_AddNode(type, text, 0);
}
bool COXMarkup::InsertNode(int type, MCD_CSTR text) {
    return x_AddNode(type, text, AF_INSERT);
}

// ---------------------------------------------------------------------------------------------
// Attributes and data.

bool COXMarkup::x_SetAttrib(int iPos, const wchar_t* name, const wchar_t* value) {
    if (!iPos || m_nNodeType != XNT_ELEMENT || !IsUsableName(name, false))
        return false;
    // Quotes in the value are escaped, as a bare one would end the attribute early.
    const CString quoted = L"\"" + EscapeText(value, AF_ESCAPE_QUOTES) + L"\"";
    const ElementSlot& e = m_aPos[iPos];
    const int start = x_Start(iPos);
    const wchar_t* doc = x_Text(start, start + e.nStartTagLen);
    TokenPos token(doc, start + e.nStartTagLen, m_nDocFlags);
    token.nNext = start + 1;
    bool bare = false;
    bool nowEmptyTag = false;
    int offset, replace = 0;
    CString insert;
    if (x_FindAttrib(token, name, 0, &bare)) {
        if (bare) {
            // nR is the last character of the name, so the value goes right behind it: "<a b>"
            // becomes "<a b="1">".
            offset = token.nR + 1;
            insert = L"=" + quoted;
            // A "/>" right after a bare name closes no empty tag; after the new value it
            // would. A lone start tag becomes the empty element it now reads as; otherwise
            // the meaningless slash goes.
            if (doc[offset] == '/' && doc[offset + 1] == '>') {
                if (e.IsEmpty())
                    nowEmptyTag = true;
                else
                    replace = 1;
            }
        } else if (token.nTokenFlags & TF_QUOTED) {
            // The token lies between its quotes, so the replacement starts one character earlier
            // and is two longer. For b="old" that is 5 characters, and single quotes turn into
            // double ones.
            offset = token.nL - 1;
            replace = token.Length() + 2;
            insert = quoted;
        } else {
            offset = token.nL;
            replace = token.Length();
            insert = quoted;
        }
    } else {
        // After the last attribute, before any blank and the closing "/>" or ">".
        offset = start + e.nStartTagLen - 1;
        // Starts at the closing ">" and steps back over "/" and blanks. In "<a />" the offset goes
        // from 4 to 3 to 2, giving "<a b="1" />". The slash counts as part of the closing for a
        // properly ended empty tag alone.
        if (e.IsEmpty() && !(e.nFlags & EF_NOT_ENDED) && doc[offset - 1] == '/')
            --offset;
        while (offset > start + 1 && IsSpace(doc[offset - 1]))
            --offset;
        insert = CString(L" ") + name + L"=" + quoted;
    }
    x_DocChange(offset, replace, insert);
    int shift = insert.GetLength() - replace;
    ElementSlot& changed = m_aPos[iPos];
    // The start tag, the element and, through x_Adjust, all its ancestors grow by the same amount;
    // later starts and lengths would be off otherwise.
    changed.nStartTagLen += shift;
    changed.nLength += shift;
    if (nowEmptyTag)
        changed.nFlags &= ~EF_NOT_ENDED;
    x_Adjust(iPos, shift);
    return true;
}

bool COXMarkup::SetAttrib(MCD_CSTR name, MCD_CSTR value) {
    return x_SetAttrib(m_iPos, name, value);
}
bool COXMarkup::SetAttrib(MCD_CSTR name, int value) {
    return x_SetAttrib(m_iPos, name, std::to_wstring(value).c_str());
}
bool COXMarkup::SetChildAttrib(MCD_CSTR name, MCD_CSTR value) {
    return x_SetAttrib(m_iPosChild, name, value);
}
bool COXMarkup::SetChildAttrib(MCD_CSTR name, int value) {
    return x_SetAttrib(m_iPosChild, name, std::to_wstring(value).c_str());
}

bool COXMarkup::x_SetData(int iPos, const wchar_t* text, int flags) {
    // A selected node is rebuilt with its own type and the new text. This also applies when there
    // is no current element and iPos is 0.
    if (iPos == m_iPos && m_nNodeLength) {
        CString markup;
        if (!x_CreateNode(markup, m_nNodeType, text) || markup.IsEmpty())
            return false;
        // The guard may change the text before the node, so it runs before m_nNodeOffset is used
        // for the replacement.
        x_GuardLoneLessThan(m_nNodeOffset, markup[0]);
        int shift = markup.GetLength() - m_nNodeLength;
        x_DocChange(m_nNodeOffset, m_nNodeLength, markup);
        x_AdjustForNode(m_iPosParent, m_iPos, shift);
        m_nNodeLength = markup.GetLength();
        if (m_nNodeType == XNT_TEXT || m_nNodeType == XNT_WHITESPACE) {
            m_nNodeType = XNT_WHITESPACE;
            for (int i = 0; i < markup.GetLength(); ++i)
                if (!IsSpace(markup[i]))
                    m_nNodeType = XNT_TEXT;
        }
        return true;
    }
    // An element with child elements is refused, so no child record can be left pointing at
    // replaced text.
    if (!iPos || m_aPos[iPos].iElemChild)
        return false;
    NodePos node;
    node.strMeta = (flags & AF_CDATA) ? x_EncodeCDATASection(text) : EscapeText(text, flags);
    // The text replaces all content and gets no line breaks, which would become part of the value.
    // Empty text turns "<a/>" into "<a></a>".
    node.nNodeFlags = AF_NO_BREAKS | AF_REPLACE;
    int iPosRel = 0;
    int replaced = x_InsertNew(iPos, iPosRel, node);
    int shift = node.nWritten - replaced;
    ElementSlot& e = m_aPos[iPos];
    e.nLength += shift;
    // Content made of escaped text or a CDATA section holds no stray tags, so the mark no longer
    // applies.
    e.nFlags &= ~EF_BAD_CONTENT;
    x_Adjust(iPos, shift);
    return true;
}

bool COXMarkup::SetData(MCD_CSTR text, int flags) {
    return x_SetData(m_iPos, text, flags);
}
bool COXMarkup::SetData(int value) {
    return x_SetData(m_iPos, std::to_wstring(value).c_str(), 0);
}
bool COXMarkup::SetChildData(MCD_CSTR text, int flags) {
    // Without this check a missing child, 0, would equal a missing current element, and x_SetData
    // would change the selected node instead.
    return m_iPosChild && x_SetData(m_iPosChild, text, flags);
}
bool COXMarkup::SetChildData(int value) {
    return m_iPosChild && x_SetData(m_iPosChild, std::to_wstring(value).c_str(), 0);
}

// ---------------------------------------------------------------------------------------------
// Removal.

int COXMarkup::x_RemoveElem(int iPos) {
    // Removes the element with the white space after it and returns the sibling before it, or 0 if
    // it was the first.
    const ElementSlot& e = m_aPos[iPos];
    const int docLength = x_DocLength();
    int start = x_Start(iPos);
    int end = start + e.nLength;
    if (iPos == m_iPosAdded && m_nTextChanges == m_nAddedChanges) {
        // Added last, the text unchanged since: its line break goes with it, and the tag after
        // it needs no guard.
        end += m_nAddedTrail;
    } else {
        wchar_t before, atN;
        const int n = x_SkipSpaceAfter(start, end, before, atN);
        const bool lessThanBefore = before == '<';
        // In "<a/>", CR LF, "<b/>" removing a takes 6 characters, line break included. In "<a/> x"
        // it takes 4, because white space before text is content.
        if (n == docLength || atN == '<')
            end = n;
        // Once the element is gone, a "<" before it would touch what follows and could read as a
        // tag. The guard is told which character that will be, and both ends move with the text.
        if (end < docLength && lessThanBefore) {
            int moved = x_GuardLoneLessThan(start, end == n ? atN : x_CharAt(end));
            start += moved;
            end += moved;
        }
    }
    // Read before the record is unlinked and released. For a first child iElemPrev names the last
    // child, so it is not a predecessor.
    const int iPosPrev = (e.nFlags & EF_FIRST_CHILD) ? 0 : e.iElemPrev;
    x_DocChange(start, end - start, CString());
    // x_Adjust needs the record's parent link, so it comes before the release. The shift is
    // negative.
    x_Adjust(iPos, start - end);
    x_UnlinkElem(iPos);
    x_ReleaseSubtree(iPos);
    x_CheckSavedPos();
    return iPosPrev;
}

bool COXMarkup::RemoveElem() {
    if (!m_iPos || m_nNodeType != XNT_ELEMENT)
        return false;
    // The previous sibling becomes current. After removing a first child there is no current
    // element, although others may remain.
    int iPosPrev = x_RemoveElem(m_iPos);
    x_SetPos(m_iPosParent, iPosPrev, 0);
    return true;
}

bool COXMarkup::RemoveChildElem() {
    if (!m_iPosChild)
        return false;
    int iPosPrev = x_RemoveElem(m_iPosChild);
    x_SetPos(m_iPosParent, m_iPos, iPosPrev);
    return true;
}

void COXMarkup::x_RemoveNode(int iPosParent, int& iPos, int& nodeType, int& nodeOffset, int& nodeLength) {
    // A node length of 0 means that the element iPos itself is removed, otherwise the node at
    // nodeOffset. The four references come back describing what stands before the removed part.
    const bool loneEndTag = nodeLength && nodeType == XNT_LONE_END_TAG;
    int iPosPrev = iPos;
    {
        const int start = nodeLength ? nodeOffset : x_Start(iPos);
        const int end = nodeLength ? nodeOffset + nodeLength : x_End(iPos);
        if (end < x_DocLength() && x_GuardLoneLessThan(start, x_CharAt(end)) && nodeLength)
            nodeOffset = m_nNodeOffset;
    }
    if (!nodeLength) {
        // Unlike x_RemoveElem, this takes exactly the element's text and leaves the white space
        // after it. nodeOffset is kept as the point where the scan below stops.
        const ElementSlot& e = m_aPos[iPos];
        nodeOffset = x_Start(iPos);
        nodeLength = e.nLength;
        iPosPrev = (e.nFlags & EF_FIRST_CHILD) ? 0 : e.iElemPrev;
        x_DocChange(nodeOffset, nodeLength, CString());
        x_Adjust(iPos, -nodeLength);
        x_UnlinkElem(iPos);
        x_ReleaseSubtree(iPos);
        x_CheckSavedPos();
    } else {
        x_DocChange(nodeOffset, nodeLength, CString());
        x_AdjustForNode(iPosParent, iPos, -nodeLength);
    }

    // The node before the removed one, from the end of the previous element.
    ElementSlot& parent = m_aPos[iPosParent];
    const int contentStart = iPosParent ? x_ContentStart(iPosParent) : 0;
    // Nodes without records can be found by scanning forward only, so the scan starts at the
    // nearest known place and the last node met before nodeOffset is the one wanted. In
    // "<a/>text<!--c-->", removing the comment scans "text" from 4 and selects it.
    const int from = iPosPrev ? x_End(iPosPrev) : contentStart;
    TokenPos token(nullptr, 0, m_nDocFlags);
    token.nNext = from;
    NodePos node;
    int prevType = 0, prevOffset = 0, prevLength = 0;
    while (token.nNext < nodeOffset) {
        int type = x_ScanNode(token, node, x_DocLength());
        if (type == -2 || type == XNT_ELEMENT)
            break;
        // The scanner reports a lone end tag as 0 and an error as -1; both are turned into node
        // types so that they can be selected.
        prevType = type == 0 ? XNT_LONE_END_TAG : type == -1 ? XNT_ERROR : type;
        prevOffset = node.nStart;
        prevLength = node.nLength;
    }
    iPos = iPosPrev;
    // With no node in between, the selection falls back to the previous element, or to nothing
    // when there is none.
    nodeType = prevLength ? prevType : (iPos ? XNT_ELEMENT : 0);
    nodeOffset = prevLength ? prevOffset : 0;
    nodeLength = prevLength;

    if (loneEndTag) {
        // Clear the bad-content mark when the parent's content now scans cleanly.
        const int end = iPosParent ? x_EndTagStart(iPosParent) : x_DocLength();
        // Scans the parent's content from its start. Each element found must begin where the next
        // child record says, and is then skipped whole, so its inside is not judged here. Another
        // lone end tag or error keeps the mark.
        token.nNext = contentStart;
        int child = parent.iElemChild;
        bool clean = true;
        while (clean && token.nNext < end) {
            int type = x_ScanNode(token, node, x_DocLength());
            if (type == -2 || node.nStart >= end)
                break;
            if (type == XNT_ELEMENT) {
                if (!child || x_Start(child) != node.nStart)
                    clean = false;
                else
                    token.nNext = x_End(child);
                child = child ? m_aPos[child].iElemNext : 0;
            } else if (type <= 0) {
                clean = false;
            }
        }
        if (clean)
            parent.nFlags &= ~EF_BAD_CONTENT;
    }
}

bool COXMarkup::RemoveNode() {
    if (!m_iPos && !m_nNodeLength)
        return false;
    // Passes the position members by reference, so the call itself moves the position to the node
    // before.
    x_RemoveNode(m_iPosParent, m_iPos, m_nNodeType, m_nNodeOffset, m_nNodeLength);
    m_iPosChild = 0;
    return true;
}
