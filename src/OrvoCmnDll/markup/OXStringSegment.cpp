/*
 * Cuts a text into strings collected in the object itself, which is a CStringArray. Most
 * operations load the text with SetReaderBuf, pull characters with GetNextChar(1) until U+0000 and
 * hand finished pieces to AddPiece; the space and Tokenize cuts walk the raw text, so CR and LF
 * reach them unchanged. Each operation empties the list before it reads, so text must not point
 * into one of the list's own strings.
 */
#include "OrvoCmnDll/markup/OXStringSegment.h"

#include <unicode/uchar.h>

COXStringSegment::COXStringSegment() = default;

COXStringSegment::~COXStringSegment() {
    RemoveAll();
}

bool COXStringSegment::IsAsianChar(wchar_t c) {
    return (c >= 0x3040 && c <= 0x318F) || (c >= 0x3300 && c <= 0x337F) || (c >= 0x3400 && c <= 0x3D2D) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xAC00 && c <= 0xD7AF);
}

bool COXStringSegment::IsLetterChar(wchar_t c) {
    if (c >= 0 && c < 0x80)
        return c == L'_' || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    return u_isalpha(static_cast<UChar32>(c));
}

bool COXStringSegment::IsNumberChar(wchar_t c) {
    // The sign and the point count as number characters, so "-3.5" stays one word, while "a-b"
    // gives "a", "-" and "b".
    return c == L'-' || c == L'.' || u_isdigit(static_cast<UChar32>(c));
}

bool COXStringSegment::IsWhiteSpaceChar(wchar_t c) {
    if (c >= 0 && c < 0x80)
        return c == L' ' || (c >= L'\t' && c <= L'\r');
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

void COXStringSegment::AddPiece(CString& piece) {
    // Skipping empty pieces lets callers flush at every boundary without a test; neighbouring
    // separators leave no empty entry in the list.
    if (!piece.IsEmpty())
        Add(piece);
    piece.Empty();
}

template <class F>
void COXStringSegment::SplitRead(const wchar_t* text, F isSeparator) {
    SetReaderBuf(text);
    CString piece;
    for (wchar_t c; (c = GetNextChar(1)) != L'\0';) {
        if (isSeparator(c))
            AddPiece(piece);
        else
            piece += c;
    }
    AddPiece(piece);
    Clear();
}

int COXStringSegment::SegmentIntoPhrases(const wchar_t* text) {
    RemoveAll();
    if (!text || !*text)
        return 0;
    SetReaderBuf(text);
    CString phrase;
    for (wchar_t c; (c = GetNextChar(1)) != L'\0';) {
        if (c == L'\r' || c == L'\n')
            continue;
        phrase += c;
        // The character is appended before this test, so the closing one stays with its phrase:
        // "Hi, you!" gives "Hi," and " you!".
        if (!IsAsianChar(c) && !IsLetterChar(c) && !IsNumberChar(c) && !IsWhiteSpaceChar(c))
            AddPiece(phrase);
    }
    AddPiece(phrase);
    Clear();
    return 1;
}

int COXStringSegment::SegmentIntoWords(const wchar_t* text) {
    RemoveAll();
    if (!text || !*text)
        return 0;
    enum class Run { None, Letters, Number };
    SetReaderBuf(text);
    CString word;
    Run run = Run::None;
    for (wchar_t c; (c = GetNextChar(1)) != L'\0';) {
        // Tested before letters, because ICU counts ideographs as alphabetic too and they would be
        // joined into one run.
        if (IsAsianChar(c)) {
            AddPiece(word);
            word = CString(c);
            AddPiece(word);
            run = Run::None;
        } else if (IsLetterChar(c)) {
            // A change of run closes the word: "abc12" gives "abc" and "12". After a separator
            // word is already empty and nothing is added.
            if (run != Run::Letters)
                AddPiece(word);
            word += c;
            run = Run::Letters;
        } else if (IsNumberChar(c)) {
            if (run != Run::Number)
                AddPiece(word);
            word += c;
            run = Run::Number;
        } else {
            AddPiece(word);
            run = Run::None;
        }
    }
    AddPiece(word);
    Clear();
    return 1;
}

int COXStringSegment::SegmentBySpace(const wchar_t* text) {
    RemoveAll();
    if (!text)
        return 0;
    CString piece;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L' ')
            AddPiece(piece);
        else
            piece += *p;
    }
    AddPiece(piece);
    return 1;
}

int COXStringSegment::SegmentByLine(const wchar_t* text) {
    RemoveAll();
    if (!text)
        return 0;
    SplitRead(text, [](wchar_t c) { return c == L'\n'; });
    return 1;
}

int COXStringSegment::SegmentByChars(const wchar_t* text, CString separators) {
    RemoveAll();
    if (!text)
        return 0;
    // The reader has turned CR into LF, so a line end cuts only when separators holds LF; a CR
    // there matches nothing.
    SplitRead(text, [&separators](wchar_t c) { return separators.Find(c) >= 0; });
    return 1;
}

int COXStringSegment::TokenizeByChars(const wchar_t* text, CString separators) {
    RemoveAll();
    CString whole(text);
    if (separators.IsEmpty()) {
        if (!whole.IsEmpty())
            Add(whole);
        return 1;
    }
    int start = 0;
    // Tokenize reports the end by a negative start, on the call after the last piece.
    for (CString piece = whole.Tokenize(separators, start); start >= 0;
         piece = whole.Tokenize(separators, start)) {
        if (!piece.IsEmpty())
            Add(piece);
    }
    return 1;
}
