// COXMarkup: the XML document class. A document is one wide text plus an index of where each
// element lies in it (no tree of node objects). Parsing never refuses a text: it indexes every
// element it can make out, marks the document ill-formed and keeps the first problem as the
// error text. Navigation uses three element positions (parent, main, child) and, for text,
// comments and other non-element nodes, one current node. Edits change the text in place and
// keep the index valid without a new parse, at a cost in proportion to what they change, not
// to the size of the document nor to where the previous edit was: once edited, the text is a
// list of pieces of the text as set and of the text the edits wrote, and each element record
// names where its "<" is stored rather than its offset, so an edit moves no other record.
//
// Offsets and lengths count wchar_t units, one per character. Not thread-safe: one thread at
// a time uses an instance, also for reading only (a read may join pieces of the text); distinct
// instances are independent.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/String.h"

// Internal members bind inside the library: calls between them go straight to their code, not
// through the dynamic symbol table, and the compiler may inline them.
#define OX_MARKUP_LOCAL __attribute__((visibility("hidden")))

// The argument type of every text parameter: a null-terminated wide text, made implicitly from
// a pointer or a CString. It does not own the text, which must outlive the call.
struct MCD_CSTR {
    MCD_CSTR() = default;
    MCD_CSTR(const wchar_t* text) : pcsz(text) {}
    MCD_CSTR(const CString& text) : pcsz(text.GetString()) {}
    operator const wchar_t*() const { return pcsz; }
    const wchar_t* pcsz = nullptr;
};

class COXMarkup {
public:
    // Document flags.
    enum { DF_IGNORE_CASE = 8 };
    // Element record flags.
    enum {
        EF_RELEASED = 0x20000,
        EF_FIRST_CHILD = 0x80000,
        EF_NOT_ENDED = 0x100000,
        EF_BAD_CONTENT = 0x200000,
        EF_ILL_FORMED = 0x800000,
    };
    // Node types.
    enum {
        XNT_ELEMENT = 1,
        XNT_TEXT = 2,
        XNT_WHITESPACE = 4,
        XNT_CDATA = 8,
        XNT_PI = 16,
        XNT_COMMENT = 32,
        XNT_DOCTYPE = 64,
        XNT_LONE_END_TAG = 128,
        XNT_ERROR = 0x8000,
    };
    // Flags of the editing operations; callers pass 0 or a combination of the first six.
    enum {
        AF_CDATA = 0x1,
        AF_NO_BREAKS = 0x2,
        AF_SPACE_SLASH = 0x4,
        AF_KEEP_REFS = 0x8,
        AF_NO_END_TAG = 0x10,
        AF_ESCAPE_QUOTES = 0x100,
        AF_REPLACE = 0x1000,
        AF_INSERT = 0x2000,
        AF_CHILD = 0x4000,
    };
    // Token and node flags of the parser.
    enum { TF_QUOTED = 0x8000, NF_EMPTY_TAG = 0x10000 };

    // An empty document: error text "Empty document", flags 0.
    COXMarkup();
    // Flags 0, then SetDoc(text).
    explicit COXMarkup(MCD_CSTR text);
    // An empty document with the given document flags.
    explicit COXMarkup(int flags);
    // Deep copies: text, error, flags, positions, current node, records and saved positions.
    COXMarkup(const COXMarkup& other);
    COXMarkup& operator=(const COXMarkup& other);
    ~COXMarkup();

    // Replaces the text (null means empty), clears the error text and parses it; returns
    // IsWellFormed(). All positions and saved positions are reset.
    bool SetDoc(const wchar_t* text);
    bool SetDoc(const CString& text);
    // The document text; the reference stays valid until the next edit or SetDoc/Load. After
    // edits the first call joins the pieces of the text into one string.
    const CString& GetDoc() const {
        x_Flatten(false);
        return m_strDoc;
    }
    // Moves the text out without a copy; the document is then as after SetDoc of empty text.
    CString TakeDoc();
    // Makes room for the text to grow to length characters, so that a document built by many
    // additions allocates once (no effect on the text or the index).
    void Reserve(int length);
    // The last parse or file message; empty when none.
    const CString& GetError() const { return m_strError; }
    // True when the last parse found no fault and there is exactly one top-level element.
    bool IsWellFormed() const;
    int GetDocFlags() const { return m_nDocFlags; }
    void SetDocFlags(int flags) { m_nDocFlags = flags; }
    // The current node type (XNT_*), 1 for the main element, 0 when nothing is current.
    int GetNodeType() const { return m_nNodeType; }

    // Navigation. The Find operations return false and change nothing when nothing matches; a
    // null or empty name matches any element; a name followed by " ", "=", "/", "[" or "]"
    // matches the element of the name before that character.
    bool FindElem(MCD_CSTR name = MCD_CSTR());
    bool FindChildElem(MCD_CSTR name = MCD_CSTR());
    bool IntoElem();
    bool OutOfElem();
    void ResetChildPos();
    void ResetMainPos();
    void ResetPos();
    // Saved positions by exact name; they survive edits (not removal of their element) and
    // are dropped by every SetDoc/Load. A null name gives false.
    bool SavePos(MCD_CSTR name = L"");
    bool RestorePos(MCD_CSTR name = L"");
    // Steps to the next node of any of the given types (0 = any) under the parent position;
    // returns its type, or 0 when there is none (positions then unchanged).
    int FindNode(int types = 0);

    // Reading. Values are unescaped; absent things read as empty text.
    CString GetTagName() const;
    CString GetChildTagName() const;
    CString GetData() const;
    CString GetChildData() const;
    CString GetAttrib(MCD_CSTR name) const;
    CString GetChildAttrib(MCD_CSTR name) const;
    // The raw name of the n-th attribute (from 0) of the main element.
    CString GetAttribName(int n) const;
    // The raw markup between the main element's start and end tags.
    CString GetElemContent() const;
    // The raw markup of the main / child element with the white space after it when that
    // white space runs up to a "<" or the end of the text.
    CString GetSubDoc() const;
    CString GetChildSubDoc() const;

    // Adding elements. Each returns false and leaves the document unchanged when the position
    // it needs is missing, when data is given with AF_NO_END_TAG, or when the name is not a
    // usable tag name (empty, or holding white space or one of <>=\/?!"'&).
    bool AddElem(MCD_CSTR name, MCD_CSTR data = MCD_CSTR(), int flags = 0);
    bool AddElem(MCD_CSTR name, int value, int flags = 0);
    bool InsertElem(MCD_CSTR name, MCD_CSTR data = MCD_CSTR(), int flags = 0);
    bool InsertElem(MCD_CSTR name, int value, int flags = 0);
    bool AddChildElem(MCD_CSTR name, MCD_CSTR data = MCD_CSTR(), int flags = 0);
    bool AddChildElem(MCD_CSTR name, int value, int flags = 0);
    bool InsertChildElem(MCD_CSTR name, MCD_CSTR data = MCD_CSTR(), int flags = 0);
    bool InsertChildElem(MCD_CSTR name, int value, int flags = 0);
    // Inserts a piece of XML where an element would go; main (or child) = its first element.
    // True only when the piece is exactly one well-formed element (it is inserted anyway).
    bool AddSubDoc(MCD_CSTR text);
    bool InsertSubDoc(MCD_CSTR text);
    bool AddChildSubDoc(MCD_CSTR text);
    bool InsertChildSubDoc(MCD_CSTR text);
    // Inserts a node of the given type after (before) the current node or main element; it
    // becomes the current node. False for a text that would not read back as that one node.
    bool AddNode(int type, MCD_CSTR text);
    bool InsertNode(int type, MCD_CSTR text);
    // Sets or adds an attribute of the main / child element (value written in double quotes).
    bool SetAttrib(MCD_CSTR name, MCD_CSTR value);
    bool SetAttrib(MCD_CSTR name, int value);
    bool AddAttrib(MCD_CSTR name, MCD_CSTR value) { return SetAttrib(name, value); }
    bool AddAttrib(MCD_CSTR name, int value) { return SetAttrib(name, value); }
    bool SetChildAttrib(MCD_CSTR name, MCD_CSTR value);
    bool SetChildAttrib(MCD_CSTR name, int value);
    bool AddChildAttrib(MCD_CSTR name, MCD_CSTR value) { return SetChildAttrib(name, value); }
    bool AddChildAttrib(MCD_CSTR name, int value) { return SetChildAttrib(name, value); }
    // Replaces the content of an element without child elements, or the current node's text.
    bool SetData(MCD_CSTR text, int flags = 0);
    bool SetData(int value);
    bool SetChildData(MCD_CSTR text, int flags = 0);
    bool SetChildData(int value);
    // Replaces the main element's content by markup and indexes it; false when the markup is
    // not well-formed (it is inserted all the same) or there is no main element.
    bool SetElemContent(MCD_CSTR markup);
    // Removals; the position moves to the previous sibling (0 when the removed one was first).
    bool RemoveElem();
    bool RemoveChildElem();
    bool RemoveNode();

    // Text functions.
    static CString EscapeText(MCD_CSTR text, int flags = 0);
    // length -1: up to the terminator.
    static CString UnescapeText(MCD_CSTR text, int length = -1);
    // Write the code at out[count] and add the units written to count (null out: count only).
    static void EncodeCharUTF8(int code, char* out, int& count);
    static void EncodeCharUTF16(int code, char16_t* out, int& count);
    // Read one character and move the cursor past it; -1 for an invalid sequence.
    static int DecodeCharUTF8(const char*& cursor);
    static int DecodeCharUTF16(const char16_t*& cursor);
    // UTF-8 to wide text: with a null out returns the number of characters, else the number
    // of input bytes used. Bad sequences become "?"; a zero byte ends the text.
    static int UTF8To16(wchar_t* out, const char* in, int length);
    // Wide text up to its terminator to UTF-8; returns the byte count. With an out it stops
    // before a character that would not fit in length bytes and adds a zero byte if room.
    static int UTF16To8(char* out, const wchar_t* in, int length);
    // Whole UTF-8 files. flags is passed through unchanged; message may be null.
    static bool ReadTextFile(MCD_CSTR path, CString& text, CString* message = nullptr, int* flags = nullptr);
    // Writes a temporary file beside the target and renames it over the target.
    static bool WriteTextFile(MCD_CSTR path, CString& text, CString* message = nullptr, int* flags = nullptr);
    // The "encoding" of the XML declaration at the start of a text; empty when none.
    static CString GetDeclaredEncoding(MCD_CSTR text);

    // Files: Load reads and parses (false with the system's error text when it cannot read);
    // Save writes the text, the message going to the error text.
    bool Load(MCD_CSTR path);
    bool Save(MCD_CSTR path);

protected:
    // One element record; record 0 is the document itself. nStartKey names where the element's
    // "<" is stored (see the text below); x_Start gives its offset in the document. Records of
    // a piece being indexed hold plain offsets in the piece.
    struct ElementSlot {
        int nStartKey;
        int nLength;
        int nStartTagLen;
        int nEndTagLen;
        int nFlags;
        int iElemLastHint;  // the last child when last known: x_LastChild checks it
        int iElemParent;
        int iElemChild;
        int iElemNext;
        int iElemPrev;  // for the first child: the last child
        int ContentLength() const { return nLength - nStartTagLen - nEndTagLen; }
        bool IsEmpty() const { return nLength == nStartTagLen; }
    };

    // The record array in segments of 65,536, so that growing copies at most one segment.
    class ElementArray {
    public:
        ElementSlot& operator[](int i) { return m_segments[i >> 16][i & 0xFFFF]; }
        const ElementSlot& operator[](int i) const { return m_segments[i >> 16][i & 0xFFFF]; }
        int Size() const { return m_nSize; }
        // Makes room for at least size records; new records are not initialized.
        void Grow(int size);
        void CopyFrom(const ElementArray& other, int used);

    private:
        std::vector<std::unique_ptr<ElementSlot[]>> m_segments;
        int m_nSize = 0;
    };

    // A token over a text. Of the document flags only DF_IGNORE_CASE reaches the token flags:
    // no other document bit has an effect.
    struct TokenPos {
        TokenPos(const wchar_t* text, int length, int flags)
            : pText(text), nTextLength(length), nTokenFlags(flags & DF_IGNORE_CASE) {}
        int nL = 0;
        int nR = -1;  // inclusive; nR < nL means empty
        int nNext = 0;
        const wchar_t* pText;
        int nTextLength;
        int nTokenFlags;
        int nPreSpaceStart = 0;
        int nPreSpaceLength = 0;
        int Length() const { return nR - nL + 1; }
        // The token matches name: its characters begin name and name ends there or goes on
        // with one of " =/[]".
        bool Match(const wchar_t* name) const;
        CString Text() const { return CString(pText + nL, Length()); }
    };

    struct NodePos {
        int nNodeType = 0;
        int nStart = 0;
        int nLength = 0;
        int nNodeFlags = 0;
        CString strMeta;     // error message of an error node; new markup for an insert
        int nNameStart = 0;  // tag name of a start tag (offset and length in the text)
        int nNameLength = 0;
        int nWritten = 0;        // insert: characters written
        int iPosLimit = 0;       // insert: records from here on belong to the piece (0: none)
        bool bTagAfter = false;  // insert: the markup and its line break came right before a tag
    };

    enum SavedPosKind { SPK_CHILD = 1, SPK_MAIN = 2, SPK_PARENT = 3 };
    // Internal node flag: a node that the end of the text cut off.
    enum { NF_UNTERMINATED = 0x20000 };
    // Internal element record flag: a position was saved on the record (it may be saved no
    // more); only such records are looked up in the saved positions when released.
    enum { EF_SAVED = 0x40000 };
    // What indexing a piece found that matters for splicing it into the document.
    struct PieceFaults {
        bool bUnterminated = false;                     // the piece ends inside a node
        std::vector<std::pair<int, int>> aLoneEndTags;  // names (offset, length) that closed nothing
    };
    struct SavedPosMap;

    // The text. Until an edit far from its end it is one string, m_strDoc, and a record's key
    // is its offset ("flat"). An edit elsewhere turns it into pieces in document order, each a
    // run of stored characters named by keys: keys below kAddKeys are offsets in m_strDoc (the
    // text as set), keys from kAddKeys on are places in the added text, where every edit
    // appends what it writes and which never moves. An edit splits at most two pieces and
    // adds one; neighbours stored one after the other join again (so a removal of what was
    // added restores one piece). Readers ask for the range they need: inside one piece it is
    // read where it is stored, across pieces it is copied (kept until the next edit). When the
    // pieces grow past about the square root of the length, or the text is taken whole, the
    // pieces are joined into m_strDoc and the records keyed again (flat).
    struct TextPiece {
        int nKey;
        int nLength;
        int nStart;  // offset in the document
    };
    struct AddedBlock {
        std::unique_ptr<wchar_t[]> data;
        int nSize;
    };
    static constexpr int kAddKeys = 1 << 30;
    static constexpr int kAddSlotBits = 16;
    static constexpr int kAddSlotSize = 1 << kAddSlotBits;
    static constexpr int kAddBlockMax = 1 << 22;
    // A change this close to the end of a flat text is spliced into it, so that a document
    // built by appending stays one string; moving a longer tail costs more than the pieces.
    static constexpr int kShortTail = 1024;

    // Record offsets.
    int x_Start(const ElementSlot& e) const { return m_bFlat ? e.nStartKey : x_KeyToOffset(e.nStartKey); }
    int x_Start(int iPos) const { return iPos ? x_Start(m_aPos[iPos]) : 0; }
    int x_ContentStart(int iPos) const { return x_Start(iPos) + m_aPos[iPos].nStartTagLen; }
    int x_End(int iPos) const { return x_Start(iPos) + m_aPos[iPos].nLength; }
    int x_EndTagStart(int iPos) const { return x_End(iPos) - m_aPos[iPos].nEndTagLen; }
    void x_SetStart(int iPos, int offset) {
        m_aPos[iPos].nStartKey = m_bFlat ? offset : x_OffsetToKey(offset);
    }
    int x_KeyToOffset(int key) const;
    OX_MARKUP_LOCAL int x_OffsetToKey(int offset) const;
    // Records in document order (0: none); the document record is never among them.
    OX_MARKUP_LOCAL int x_NextInOrder(int iPos) const;
    OX_MARKUP_LOCAL int x_NextAfterSubtree(int iPos) const;
    // The first record starting at or after offset, found from the top of the tree.
    OX_MARKUP_LOCAL int x_FirstRecordFrom(int offset) const;

    // Reading the text.
    int x_DocLength() const { return m_nDocLength; }
    // A pointer p with p[i] the character at offset i for from <= i < to; valid until the
    // next edit.
    OX_MARKUP_LOCAL const wchar_t* x_Text(int from, int to) const;
    wchar_t x_CharAt(int offset) const {
        return m_bFlat ? m_strDoc.GetString()[offset] : x_PieceCharAt(offset);
    }
    OX_MARKUP_LOCAL wchar_t x_PieceCharAt(int offset) const;
    // The first offset from offset on that holds no white space (the length at the end), and
    // in next the character there (0 at the end).
    OX_MARKUP_LOCAL int x_SkipSpace(int offset, wchar_t& next) const;
    // The same from offset in the piece at index (in document order) on.
    OX_MARKUP_LOCAL int x_SkipSpaceFrom(int index, int offset, wchar_t& next) const;
    // x_SkipSpace from end, and in before the character before start (0 at the start of the
    // text), for start <= end: the text around an element, the pieces found once.
    OX_MARKUP_LOCAL int x_SkipSpaceAfter(int start, int end, wchar_t& before, wchar_t& next) const;
    OX_MARKUP_LOCAL CString x_TextMid(int offset, int length) const;
    // Scans the node at token.nNext as x_ParseNode does over the text up to limit, the token
    // set over a stretch of text that holds the node.
    OX_MARKUP_LOCAL int x_ScanNode(TokenPos& token, NodePos& node, int limit) const;
    // The pieces.
    OX_MARKUP_LOCAL void x_SetText(const wchar_t* text, size_t length);
    // After m_strDoc was set: the text is flat, the added text and the copies are dropped.
    OX_MARKUP_LOCAL void x_ResetText();
    OX_MARKUP_LOCAL void x_DropPieces(bool keepOld) const;
    const wchar_t* x_KeyText(int key) const {
        if (key < kAddKeys)
            return m_strDoc.GetString() + key;
        const int place = key - kAddKeys;
        return m_aAddedSlots[place >> kAddSlotBits] + (place & (kAddSlotSize - 1));
    }
    OX_MARKUP_LOCAL int x_PieceIndexAt(int offset) const;
    OX_MARKUP_LOCAL int x_PieceByKeyIndex(int key) const;
    OX_MARKUP_LOCAL int x_NewPiece(int key, int length, int start);
    OX_MARKUP_LOCAL void x_JoinPieces(int index);
    OX_MARKUP_LOCAL int x_AppendAdded(const CString& text);
    // The change of x_DocChange in a flat text, the records after it moved one by one.
    OX_MARKUP_LOCAL void x_SpliceFlat(int offset, int replaceLength, const CString& insert);
    // The change of x_DocChange in the pieces.
    OX_MARKUP_LOCAL void x_SplicePieces(int offset, int replaceLength, const CString& insert);
    // Joins the pieces into m_strDoc and keys the records by offset again; keepOld keeps the
    // old storage until the next edit, for pointers a reader still holds.
    void x_Flatten(bool keepOld) const;

    void InitDocFlags() { m_nDocFlags = 0; }
    CString x_GetPath(int iPos) const;
    OX_MARKUP_LOCAL static CString x_EncodeCDATASection(const wchar_t* text);
    // The characters EscapeText adds to a text of length characters (at most, with
    // AF_KEEP_REFS); 0 when it writes the text as it is.
    OX_MARKUP_LOCAL static size_t x_EscapedExtra(const wchar_t* text, size_t length, int flags);
    // EscapeText of length characters, appended to out.
    OX_MARKUP_LOCAL static void x_AppendEscaped(std::wstring& out, const wchar_t* text, size_t length,
                                                int flags);
    OX_MARKUP_LOCAL static bool x_CreateNode(CString& out, int type, const wchar_t* text);

    // Parsing.
    OX_MARKUP_LOCAL static int x_ParseNode(TokenPos& token, NodePos& node);
    // The name token from the token's next index, passing white space first; a delimiter of
    // " \t\n\r<>=\\/?!" met first is a token of its own. False (empty token) at the end.
    OX_MARKUP_LOCAL static bool x_FindName(TokenPos& token);
    // Indexes the token's text under iPosParent; returns the first record made (0: none).
    // faults, when given, collects what a piece's splice must know.
    OX_MARKUP_LOCAL int x_ParseElem(int iPosParent, TokenPos& token, PieceFaults* faults = nullptr);
    OX_MARKUP_LOCAL bool x_ParseDoc();
    OX_MARKUP_LOCAL int x_GetFreePos();
    // A released record again when there is one (never for a piece being indexed, whose
    // records must follow one another).
    OX_MARKUP_LOCAL int x_GetReleasedOrFreePos();
    OX_MARKUP_LOCAL void x_ReleasePos(int iPos);
    OX_MARKUP_LOCAL void x_ReleaseSubtree(int iPos);
    OX_MARKUP_LOCAL void x_CheckSavedPos();

    // Reading.
    OX_MARKUP_LOCAL CString x_GetTagName(int iPos) const;
    OX_MARKUP_LOCAL CString x_GetData(int iPos) const;
    OX_MARKUP_LOCAL CString x_GetAttrib(int iPos, const wchar_t* name) const;
    OX_MARKUP_LOCAL CString x_GetSubDoc(int iPos) const;
    OX_MARKUP_LOCAL int x_FindElem(int iPosParent, int iPos, const wchar_t* name) const;
    OX_MARKUP_LOCAL bool x_AttribToken(int iPos, TokenPos& token) const;
    OX_MARKUP_LOCAL static bool x_FindAttrib(TokenPos& token, const wchar_t* name, int n = 0,
                                             bool* bare = nullptr);
    OX_MARKUP_LOCAL void x_SetPos(int iPosParent, int iPos, int iPosChild);

    // Editing.
    OX_MARKUP_LOCAL int x_InsertNew(int iPosParent, int& iPosRel, NodePos& node);
    // Replaces replaceLength characters at offset by insert. The records of elements that
    // start after the replaced text keep their place in the document; those inside it are the
    // caller's to release.
    OX_MARKUP_LOCAL void x_DocChange(int offset, int replaceLength, const CString& insert);
    OX_MARKUP_LOCAL void x_LinkElem(int iPosParent, int iPosBefore, int iPos);
    // The last child of iPosParent (0: none), by the parent's hint when it still holds: a
    // linked record of that parent without a next sibling (a linked record always has a
    // previous one, the first child itself; a record just taken and not linked yet has none).
    int x_LastChild(int iPosParent) const {
        const ElementSlot& parent = m_aPos[iPosParent];
        const int hint = parent.iElemLastHint;
        if (hint > 0 && hint < m_iPosFree) {
            const ElementSlot& last = m_aPos[hint];
            if (last.iElemParent == iPosParent && !last.iElemNext && last.iElemPrev &&
                last.nFlags != EF_RELEASED)
                return hint;
        }
        return parent.iElemChild ? m_aPos[parent.iElemChild].iElemPrev : 0;
    }
    OX_MARKUP_LOCAL void x_UnlinkElem(int iPos);
    // Adds shift to the lengths of iPos's ancestors (record 0 included); the starts of the
    // records after an edit need no change.
    OX_MARKUP_LOCAL void x_Adjust(int iPos, int shift);
    OX_MARKUP_LOCAL void x_AdjustForNode(int iPosParent, int iPos, int shift);
    OX_MARKUP_LOCAL bool x_AddElem(const wchar_t* name, const wchar_t* value, int flags);
    OX_MARKUP_LOCAL bool x_AddSubDoc(const wchar_t* subDoc, int flags);
    OX_MARKUP_LOCAL bool x_AddNode(int type, const wchar_t* text, int flags);
    OX_MARKUP_LOCAL bool x_SetAttrib(int iPos, const wchar_t* name, const wchar_t* value);
    OX_MARKUP_LOCAL bool x_SetData(int iPos, const wchar_t* text, int flags);
    OX_MARKUP_LOCAL bool x_SetElemContent(const wchar_t* markup);
    OX_MARKUP_LOCAL int x_RemoveElem(int iPos);
    OX_MARKUP_LOCAL void x_RemoveNode(int iPosParent, int& iPos, int& nodeType, int& nodeOffset,
                                      int& nodeLength);
    OX_MARKUP_LOCAL int x_InsertOffset(int iPosParent, int iPosRel, const NodePos& node) const;
    OX_MARKUP_LOCAL int x_ParsePiece(const CString& piece, int iPosFutureParent, int offset, bool replace,
                                     bool& safe);
    OX_MARKUP_LOCAL void x_OpenAt(int iPosParent, int offset, bool replace, std::vector<int>& open) const;
    OX_MARKUP_LOCAL void x_EndTagsAfter(int iPosParent, int offset, bool replace,
                                        std::vector<std::pair<int, int>>& names) const;
    OX_MARKUP_LOCAL bool x_EndTagMayClose(const wchar_t* name, int nameLength, int iPosParent,
                                          int offset) const;
    OX_MARKUP_LOCAL void x_ReleasePiece(int iPosTemp);
    OX_MARKUP_LOCAL void x_ShiftFrom(int offset, int shift, int iPosLimit = 0);
    // Rewrites a stray "<" right before offset as "&lt;" when the edit would put new text
    // right after it (so the two would read as a tag the index does not know).
    OX_MARKUP_LOCAL int x_GuardLoneLessThan(int offset, wchar_t next, int iPosLimit = 0);
    OX_MARKUP_LOCAL int x_TailStart(int offset);

    mutable CString m_strDoc;  // the text as set; the whole text when flat
    mutable bool m_bFlat = true;
    int m_nDocLength = 0;
    mutable std::vector<TextPiece> m_aPieces;  // by handle
    mutable std::vector<int> m_aPieceOrder;    // handles in document order
    mutable std::vector<int> m_aPieceByKey;    // handles by key
    mutable std::vector<int> m_aFreePieces;
    mutable int m_iPieceHint = 0;                    // index in m_aPieceOrder of the last piece read
    mutable std::vector<AddedBlock> m_aAddedBlocks;  // the added text
    mutable std::vector<wchar_t*> m_aAddedSlots;     // where each kAddSlotSize keys of it are stored
    mutable int m_nAddedUsed = 0;                    // added keys used (from kAddKeys)
    mutable int m_nAddedEnd = 0;                     // added keys stored
    mutable std::vector<std::unique_ptr<wchar_t[]>> m_aCopies;  // reads across pieces
    mutable long long m_nCopied = 0;
    mutable std::vector<CString> m_aOldTexts;  // kept for readers until the next edit
    mutable std::vector<AddedBlock> m_aOldBlocks;
    CString m_strError;
    int m_iPosParent = 0;
    int m_iPos = 0;
    int m_iPosChild = 0;
    int m_iPosFree = 1;
    int m_iPosDeleted = 0;
    int m_nNodeType = 0;
    int m_nNodeOffset = 0;
    int m_nNodeLength = 0;
    int m_nDocFlags = 0;
    std::unique_ptr<SavedPosMap> m_pSavedPosMap;
    std::wstring m_strMarkup;  // room the additions write their markup in, kept between them
    // The element added last, while the text is as that addition left it (no text change
    // since): its line break (m_nAddedTrail characters) and then a tag follow it, so that its
    // removal reads no text.
    unsigned m_nTextChanges = 0;
    unsigned m_nAddedChanges = 0;
    int m_iPosAdded = 0;
    int m_nAddedTrail = 0;
    mutable ElementArray m_aPos;  // keyed again when the text is joined
};
