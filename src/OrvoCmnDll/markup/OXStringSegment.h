// COXStringSegment: cuts a text into pieces kept as its own list of strings: phrases, words, pieces
// between blanks, lines, or pieces between chosen characters. Every operation first empties the
// list. Letters, digits and white space are judged per code point by ICU; "Asian" characters are
// those of U+3040-U+318F, U+3300-U+337F, U+3400-U+3D2D, U+4E00-U+9FFF, U+F900-U+FAFF and
// U+AC00-U+D7AF. One thread at a time.
#pragma once

#include "OrvoCmnDll/markup/OXReader.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXStringSegment : public CStringArray, public COXReader {
public:
    COXStringSegment();
    ~COXStringSegment() override;

    // Runs of letters ("_" included), digits, "-", ".", Asian characters and white space, each
    // ended by (and holding) the next other character; CR and LF are dropped. 0 for null or empty
    // text, else 1.
    int SegmentIntoPhrases(const wchar_t* text);
    // Runs of letters ("_" included), runs of number characters (digits, "-", "."), and each Asian
    // character alone; everything else separates and is dropped. 0 for null or empty text, else 1.
    int SegmentIntoWords(const wchar_t* text);
    // The non-empty pieces between spaces (U+0020 only). 0 for null text, else 1.
    int SegmentBySpace(const wchar_t* text);
    // The non-empty lines; CR LF, CR and LF all end a line. 0 for null text, else 1.
    int SegmentByLine(const wchar_t* text);
    // The non-empty pieces between characters of separators, CR and CR LF read as LF first. 0 for
    // null text, else 1.
    int SegmentByChars(const wchar_t* text, CString separators);
    // The pieces of CString::Tokenize over the text as it is with those separators (no separators:
    // the whole text as one piece); always 1.
    int TokenizeByChars(const wchar_t* text, CString separators);

    // The character classes used above.
    static bool IsAsianChar(wchar_t c);
    static bool IsLetterChar(wchar_t c);
    static bool IsNumberChar(wchar_t c);
    static bool IsWhiteSpaceChar(wchar_t c);

private:
    // Appends piece when it is not empty, then empties it.
    void AddPiece(CString& piece);
    // Reads text with the reader and cuts it at every character for which isSeparator is true.
    template <class F>
    void SplitRead(const wchar_t* text, F isSeparator);
};
