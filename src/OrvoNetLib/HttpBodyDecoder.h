// CHttpBodyDecoder: a page's body bytes to text, as the HTTP client reads every page. The
// response headers tell whether the body is gzip or deflate data and may name its charset; the
// body is unpacked (bounded), then decoded: UTF-16 after a byte-order mark or, bytes with zero bytes
// and no UTF-8 mark, in the order the header's UTF-16LE, UTF-16BE or UTF-16 (little-endian) names;
// else UTF-8 when the
// bytes are valid UTF-8 or the headers or the page itself declare it, else in the charset the
// headers or the page declare (COXStringEncoder::PageCharset), else in the charset the caller names for
// such pages (a site's own; UTF-8 only for UTF-8 with a few stray bytes), else in the one its bytes point to
// (ICU's detector; a weak guess, or one of GB18030, leaves it), else in the ANSI code page. Zero bytes are
// dropped first. Bytes declared UTF-8 that are not valid UTF-8 are read as UTF-8 with U+FFFD for each
// ill-formed piece when their well-formed multi-byte sequences far outnumber those pieces (a stray byte in a
// UTF-8 page); otherwise the page's own declaration of another charset that reads them without a fault wins
// over the header's UTF-8 (a GBK feed served as UTF-8), else the header's declaration reads them as UTF-8 all
// the same and the page's falls back to the ANSI code page (a GBK page labelled UTF-8).
//
// Every member is static and works on its arguments only; safe on any thread.
#pragma once

#include <string>

#include "OrvoNetLib/HttpUnpack.h"
#include "OrvoPlatform/core/String.h"

// What a response header block says about its body.
struct HttpBodyFormat {
    enum Encoding { None, Gzip, Deflate };

    Encoding encoding = None;
    CString charset;  // the charset parameter of Content-Type, or empty
    CString subType;  // the content sub-type ("html", "xml", ...), or empty
    bool headerUtf8 = false;

    // Read from a raw header block (status line and header lines).
    static HttpBodyFormat FromHeaders(const CString& headers);
};

class CHttpBodyDecoder {
public:
    // Unpacks body in place when the format says gzip or deflate (deflate: a zlib stream, then
    // raw deflate data). Bytes that are not of the announced kind stay as they are and give Ok.
    // TooLarge, with body unchanged, when the unpacked bytes would pass limit (<= 0: no limit).
    static UnpackResult UnpackPage(const HttpBodyFormat& format, std::string& body, long long limit);
    // The text of an unpacked body; empty for a body of at most 2 bytes. With charset given, it
    // receives the name the text was read in: "UTF-16LE" or "UTF-16BE" after a mark, "UTF-8", or
    // the charset the headers or the page declare, as they name it (read as PageCharset of
    // OXStringEncoder.h says), or the one guessed from the bytes as ICU names it ("EUC-JP",
    // "windows-1251", ...); empty when nothing named a known one and undeclared or the ANSI code
    // page read it (or a page's wrong UTF-8 declaration fell back to it). undeclared, when not
    // empty, names the charset (read as PageCharset says; an unknown name is the ANSI code page)
    // of a body that declares none and is not UTF-8, in place of a guess.
    static CString DecodePage(const HttpBodyFormat& format, const std::string& body,
                              CString* charset = nullptr, const CString& undeclared = CString());
    // The same, using up body.
    static CString DecodePage(const HttpBodyFormat& format, std::string&& body, CString* charset = nullptr,
                              const CString& undeclared = CString());
    // FromHeaders, UnpackPage and DecodePage together: 1 and the text, or 0 and empty text
    // when the unpacked body would pass limit.
    static int DecodeResponse(const CString& headers, std::string body, long long limit, CString& text);
};
