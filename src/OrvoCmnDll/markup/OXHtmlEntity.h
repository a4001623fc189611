// COXHtmlEntity: the HTML character references, read as a browser reads them: every named
// reference of the HTML list (case kept, "&auml;" and "&Auml;" differ) and numeric ones in
// decimal and hexadecimal. The table is generated (OXHtmlEntityTable.cpp) and constant, so any
// number of threads may read it at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class COXHtmlEntity {
public:
    struct Entry {
        const wchar_t* name;  // without "&" and ";"
        wchar_t chars[2];     // one or two characters; the second 0 when there is one
        bool legacy;          // also read without the closing ";"
    };

    // The entry of a name as written; null when the list has none.
    static const Entry* Find(std::wstring_view name);

    // Reads the reference whose name starts at text[at] (just after an "&"). On success appends
    // its characters to out and returns how many characters of text it took from at (its ";"
    // included when there is one); 0 and out unchanged when no reference starts there.
    // Names: the name followed by ";"; else the longest name of the older list that may go
    // without ";" (in text "&copy2024" reads "©2024"; in an attribute value such a name followed
    // by a letter, digit or "=" stays as written); else, for the older habit of any case, the
    // lower-cased name followed by ";" ("&NBSP;"). Numbers: "#" and decimal digits, or "#x" and
    // hexadecimal ones, ";" optional; 0, surrogates and codes above U+10FFFF read U+FFFD, codes
    // 0x80-0x9F read as the windows-1252 characters of those bytes. A no-break space written
    // as a reference (by name or number) reads as a blank, as the system's texts hold it.
    static size_t ReadReference(std::wstring_view text, size_t at, std::wstring& out,
                                bool inAttribute = false);

    // Appends text with each reference replaced once, as a browser reads text ("&amp;lt;"
    // gives "&lt;"); an "&" that starts no reference stays. A no-break space the page writes as
    // a character reads as a blank too, as one written as a reference does.
    static void AppendDecoded(std::wstring& out, std::wstring_view text);
    // An attribute value (an address) with each reference replaced once, as a browser reads one:
    // a name of the older list without ";" followed by a letter, digit or "=" stays as written
    // ("?a=1&copy=2"), "&#38;" and "&eacute;" are read; characters written as they are stay.
    static std::wstring DecodeAttribute(std::wstring_view value);
    // Appends text that holds no reference, each no-break space as a blank.
    static void AppendShown(std::wstring& out, std::wstring_view text);
    // Appends text as HTML or XML text or a quoted value: "&", "<", ">" and the double quote as
    // references; "'" as it stands (HTML 4 readers leave "&apos;" as written).
    static void AppendEscaped(std::wstring& out, std::wstring_view text);
    // The run of blanks and tabs that starts at first of a text written as HTML: where it ends,
    // and which of its blanks show only when written "&nbsp;". One after another inside a line
    // folds into one; one that starts a line after the first ("\r" or "\n" before it) goes.
    // The blanks before the text's first line and at a line's end show as none either way.
    struct BlankRun {
        size_t end;       // the first character after the run
        bool firstFolds;  // its first blank
        bool restFold;    // the blanks after its first
    };
    static BlankRun FoldedBlanks(std::wstring_view text, size_t first);

    // The character a numeric reference of that code stands for, by the rules above.
    static wchar_t NumericChar(unsigned long code);

private:
    static const Entry kTable[];
    static const size_t kTableSize;
};
