// COXStringEncoder: where wide text meets bytes. Character-set names to code-page numbers,
// conversions between text and bytes in a code page, UTF-8 or the ANSI code page, UTF-8 tests,
// simplified/traditional Chinese and the GBK/Big5 byte forms, and the URL and HTML escapes.
//
// Every member is static and works on its arguments only; all are safe on any thread (ICU
// converters and transliterators are kept per thread, the charset table is filled once).
// An empty input gives an empty result; a conversion that cannot be made gives empty output.
// An empty character-set name means the ANSI code page (CodePage.h, GB18030 unless changed).
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;

class COXStringEncoder {
public:
    COXStringEncoder() = default;

    // ---- Code pages.
    // The code-page number of a charset name: the ANSI code page (54936 for GB18030) for an
    // empty or unknown name; exactly "EUC-JP" gives 20932; other names are looked up without
    // case ("utf-8" 65001, "euc-jp" 51932, "windows-1252" 1252, ...).
    // 1 when the name (any case, any of its other names) is a character set of the table, so
    // that CharsetToCodePage gives its own code page rather than the ANSI one.
    static int IsKnownCharset(const CString& charset);
    static UINT CharsetToCodePage(const CString& charset);
    // The charset a page labelled with the name is read in, as browsers read it: "windows-1252"
    // for ISO-8859-1 and US-ASCII (the bytes 0x80-0x9F give quotes, dashes and the euro sign),
    // "GB18030" for the names of GBK, which the table leaves to the ANSI code page, and of GB2312
    // and EUC-CN (a lone byte 0x80 reads the euro sign, as in GBK), "windows-949"
    // for EUC-KR (its extended syllables, which Korean pages so labelled use); otherwise the
    // name itself. Empty for an empty name or one the table does not know.
    static CString PageCharset(const CString& charset);
    // The ICU converter behind a code-page number; null when ICU has none (such a code page
    // converts to empty output). 0 stands for the ANSI code page and gives null as well.
    static const char* CodePageToConverterName(UINT codePage);

    // Bytes decoded in the charset's code page, up to the first zero byte (in the UTF-16 and
    // UTF-32 code pages: up to the first zero character); invalid bytes become U+FFFD.
    static CString mbcsToUnicode(const CStringA& bytes, const CString& charset = CString());
    // Text (up to its first NUL) encoded in the charset's code page; characters the code page
    // lacks become its substitute.
    static CStringA unicodeToMbcs(const CString& text, const CString& charset = CString());
    static CString mbcsToCString(const CStringA& bytes, const CString& charset = CString());
    static CStringA CStringToMbcs(const CString& text, const CString& charset = CString());

    // ---- UTF-8.
    // One character's UTF-8 bytes: one to four; NUL gives none; a lone surrogate gives its
    // three-byte form; a value above U+10FFFF gives those of U+FFFD.
    static CStringA wcharToUtf8(wchar_t ch);
    // Every character's bytes in order (a surrogate pair written as one character).
    static CStringA unicodeToUtf8(const CString& text);
    static CStringA CStringToUTF8(const CString& text);
    // The system's own lenient decoder, up to the first zero byte: a two-byte lead takes the
    // next byte whatever it is; a three-byte sequence cut by the end gives what was read; a
    // four-byte sequence gives its character when valid; any other byte where a lead is
    // expected gives U+FFFD and moves on one byte; the text ends at the first decoded NUL.
    static CString utf8ToUnicode(const CStringA& bytes);
    // The same text of bytes handed over, which are left empty: the bytes of a large page
    // (4 MB or more) already read are given back while the rest is decoded, so that the page is
    // not held as bytes and as text at once.
    static CString utf8ToUnicodeTaken(CStringA&& bytes);
    // The decoders write the text a block of this many bytes at a time, touching only the room
    // a block fills.
    static constexpr size_t kUtf8DecodeBlock = 1u << 16;
    // With check set and bytes that are not valid UTF-8: decoded in the ANSI code page;
    // otherwise utf8ToUnicode.
    static CString UTF8ToCString(const CStringA& bytes, int check);
    // ANSI bytes to UTF-8 bytes, and back.
    static CStringA mbcsToUtf8(const CStringA& bytes);
    static CStringA utf8ToMbcs(const CStringA& bytes);
    // The text itself (a copy).
    static CString CStringToUnicode(const CString& text);
    static CString UnicodeToCString(const CString& text);
    // 1 when the bytes are not empty and, up to their first zero byte, strictly valid UTF-8
    // (no overlong form, surrogate or value above U+10FFFF); pure ASCII counts. Else 0.
    static int IsUTF8Encode(const CStringA& bytes);
    // 1 when the bytes (up to the first zero byte) follow the lead/continuation pattern of
    // UTF-8 and hold at least one byte of 0x80 or above; pure ASCII gives 0.
    static int IsUTF8Stream(const CStringA& bytes);

    // ---- Chinese.
    // Traditional characters replaced by simplified ones, and the reverse; the empty text when
    // ICU cannot make the transliterator.
    static CString GBKToGB(const CString& text);
    static CString GBToGBK(const CString& text);
    // Text whose characters stand for Big5 bytes misread in the ANSI code page, read again as
    // Big5; GBKTOBIG5 the reverse. Empty when a step gives nothing.
    static CString BIG5ToGBK(const CString& text);
    static CString GBKTOBIG5(const CString& text);
    // GBKTOBIG5(GBToGBK(text)) when the text's ANSI bytes are valid Big5, else the text.
    static CString GBToBig5(const CString& text);
    // GBKToGB(BIG5ToGBK(text)) when the text's ANSI bytes are valid GBK, else the text.
    static CString Big5ToGB(const CString& text);

    // ---- URL and HTML escapes. Byte forms keep the bytes of m_encodekeepchars and write every
    // other byte as "%XY" (upper-case hex).
    // Over the ANSI bytes, or the bytes of charset when one is given (a form's fields in its
    // page's character set); a blank is "%20". The flag changes nothing.
    static CString URLEncode(const CString& text, int flag = 0, const CString& charset = CString());
    // Over the UTF-8 bytes; a blank is "+".
    static CString UTF8URLEncode(const CString& text);
    // Over the UTF-8 bytes, each escape written as "%25XY"; a blank is "%257E".
    static CString UTF8NumEncode(const CString& text);
    // Per UTF-16 unit: ASCII letters and digits kept, a unit below 255 as "%xy", any other as
    // "%u" and lower-case hex without leading zeros; a character above U+FFFF as its two
    // surrogates ("%ud83d%ude00").
    static CString UnicodeURLEncode(const CString& text);
    // "%XY" escapes over the ANSI bytes (URLDecode) or UTF-8 bytes (UTF8URLDecode) replaced by
    // their byte; '+' stays; a '%' with fewer than two characters after it stays as it is; the
    // bytes end at the first zero byte.
    static CString URLDecode(const CString& text);
    static CString UTF8URLDecode(const CString& text);
    // "%XY", "%uXXXX" and "\uXXXX" escapes replaced by one UTF-16 unit each (a high and a low
    // surrogate joined into one character); the whole input, unchanged, on a malformed escape.
    static CString UnicodeURLDecode(const CString& text);
    // The byte value of two hexadecimal characters (not checked: other characters give some
    // byte all the same).
    static char x2c(const char* what);
    // Characters above U+00FF as decimal references ("&#20013;"); all others copied.
    static CString HTMLEncode(const CString& text);
    // Decimal references ("&#", digits, ";") replaced by their character; named and hex
    // references copied.
    static CString HTMLDecode(const CString& text);

    // ---- Page character sets (defined in markup/OXHtmlCharset.cpp, over the HTML parser).
    // The character set a page declares: for the kind "xml" or one ending in "+xml" (any case)
    // the encoding of its XML declaration; otherwise the charset of the head's http-equiv
    // Content-Type META, or else the charset attribute of the first META that has one, or else
    // the encoding of an XML declaration the page opens with. A head whose end tag is left out ends
    // at "<body"; on a page without a head element the METAs before "<body" (or in its first
    // 1024 characters) count. A content-language META's content
    // is stored into language. Empty when the page declares none; never throws.
    static CString GetHtmlCharset(const CString& text, const CString& kind, CString& language);
    // 1 when the page is to be read as UTF-8: charset is "utf-8" (any case), or the head of the
    // bytes (read in the ANSI code page), or an XML declaration they open with, declares it. Otherwise 0, and
    // a declared charset is stored into charset (left as it was when the page declares none).
    static int IsHtmlUTF8Encode(const CStringA& bytes, const CString& kind, CString& charset);
    // The page with the value of every charset declaration inside a META tag (quoted or not, any
    // case) replaced by charset; the quotes and everything outside META tags stay as they are.
    static CString SetHtmlMetaCharset(const CString& html, const CString& charset);

    // The characters the byte-form URL encoders keep ('#' and '@' appear twice).
    static const CStringA m_encodekeepchars;

private:
    // Charset name to decimal code-page text, filled on first use and only read afterwards.
    static const COXObject& CharsetTable();
};
