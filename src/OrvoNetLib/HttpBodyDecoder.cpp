// Unpacking and charset decoding of page bodies.
#include "OrvoNetLib/HttpBodyDecoder.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

// Well-formed multi-byte sequences per ill-formed piece that bytes declared UTF-8 must at least
// hold to be read as UTF-8 with stray bytes. A GBK text gives about one such sequence for four
// ill-formed pieces, a UTF-8 page with a stray byte hundreds for one.
constexpr size_t kMultiBytePerInvalid = 8;

// True when bytes that are not valid UTF-8 are UTF-8 all the same apart from a few stray bytes:
// the well-formed multi-byte sequences far outnumber the ill-formed pieces (each maximal
// subpart, as Utf8ToWide replaces them).
bool IsUtf8WithStrayBytes(std::string_view bytes) {
    size_t multiByte = 0, invalid = 0;
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            low = b == 0xE0 ? 0xA0 : low;
            high = b == 0xED ? 0x9F : high;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            low = b == 0xF0 ? 0x90 : low;
            high = b == 0xF4 ? 0x8F : high;
        } else {
            ++invalid;
            ++i;
            continue;
        }
        size_t j = i + 1;
        for (int k = 0; k < extra && j < size; ++k, ++j) {
            const auto t = static_cast<unsigned char>(bytes[j]);
            if (t < (k == 0 ? low : 0x80) || t > (k == 0 ? high : 0xBF))
                break;
        }
        if (j == i + 1 + static_cast<size_t>(extra))
            ++multiByte;
        else
            ++invalid;
        i = j;
    }
    return invalid > 0 && multiByte >= kMultiBytePerInvalid * invalid;
}

// True for bytes that are not UTF-8 spoilt by a few stray bytes and read as GBK without a single
// error: a GBK page carrying a wrong UTF-8 declaration.
bool IsGbkLabelledUtf8(const CStringA& bytes) {
    return !IsUtf8WithStrayBytes(bytes.view()) && IsValidInCharset(bytes.view(), "GBK");
}

// Bytes declared UTF-8 that are not well-formed UTF-8: as UTF-8 with U+FFFD for each ill-formed
// piece, however short the page. Only such bytes of a page that declares UTF-8 in its markup
// (check) that IsGbkLabelledUtf8 accepts are taken in the ANSI code page.
CString DecodeDeclaredUtf8(const CStringA& bytes, int check) {
    if (check && IsGbkLabelledUtf8(bytes))
        return COXStringEncoder::mbcsToCString(bytes, CString());
    return CString(Utf8ToWide(bytes.view()));
}

// True when the bytes hold no byte above 0x7F.
bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Least confidence (ICU's 0-100) of a guess that is taken: real pages in a multi-byte charset give
// 100, a news article in a single-byte one 40-90, a page of a line or two 10-25.
constexpr int kGuessConfidence = 30;
// A Central European guess must pass windows-1252's by this much: on a short Western page ICU's
// letter statistics tell the two apart poorly, and windows-1252 is the web's usual one.
constexpr int kCentralOverWestern = 15;

// The bytes without comments and the bodies of script and style elements, whose ASCII drowns a
// page's letters: ICU's own filter takes out only the tags, and a Russian article under a page of
// scripts was guessed ISO-8859-1, its text stored as Latin letters. An element left open takes
// the rest of the page with it.
std::string WithoutScripts(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t open = bytes.find('<', at);
        if (open == std::string_view::npos) {
            out.append(bytes.substr(at));
            break;
        }
        out.append(bytes.substr(at, open - at));
        const std::string_view tag = bytes.substr(open + 1);
        std::string_view close;
        if (tag.starts_with("!--"))
            close = "-->";
        for (std::string_view name : {std::string_view("script"), std::string_view("style")})
            if (tag.size() > name.size() && EqualsAsciiLower(tag.substr(0, name.size()), name) &&
                !std::isalnum(static_cast<unsigned char>(tag[name.size()])))
                close = name == "script" ? "</script" : "</style";
        if (close.empty()) {
            out.push_back('<');
            at = open + 1;
            continue;
        }
        const size_t end = FindAsciiLower(bytes, close, open + 1);
        if (end == std::string_view::npos)
            break;
        at = end + close.size();
    }
    return out;
}

// Double-byte characters GBK reads in its private area (user-defined rows AAA1-AFFE, F8A1-FEFE,
// A140-A7A0): Chinese text holds none, Korean hanja beyond row F7 and kana rows land there.
int GbkPrivateCharacters(std::string_view bytes) {
    int count = 0;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x81 || lead == 0xFF || i + 1 >= bytes.size()) {
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        if (trail >= 0x30 && trail <= 0x39) {
            i += 4;  // a four-byte GB18030 sequence
            continue;
        }
        const bool privateRow = (lead >= 0xAA && lead <= 0xAF) || lead >= 0xF8;
        if (privateRow ? trail >= 0xA1 : (lead >= 0xA1 && lead <= 0xA7 && trail < 0xA1))
            ++count;
        i += 2;
    }
    return count;
}

// Korean bytes ICU's detector guessed weakly, as GB18030 or as EUC-JP (a page much of hanja):
// bytes windows-949 reads, with characters GBK reads only in its private rows.
bool IsKoreanText(std::string_view bytes) {
    return GbkPrivateCharacters(bytes) > 0 && IsValidInCharset(bytes, "windows-949");
}

bool IsOneByteCharset(std::string_view name) {
    return name.starts_with("ISO-8859") || name.starts_with("windows-") || name == "KOI8-R";
}

// The charset the bytes of a page that names none point to, as browsers guess it: empty when the
// guess is weak or falls on GB18030 (the ANSI code page then reads them, so Chinese pages stay as
// they were). UTF-16 and EBCDIC guesses are never taken, and a one-byte charset only for bytes
// that are not GBK text (Chinese text always is; Latin or Cyrillic text with its blanks and
// punctuation hardly ever).
CString GuessCharset(std::string_view page) {
    const std::string text = WithoutScripts(page);
    const std::string_view bytes = text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status))
        return CString();
    ucsdet_enableInputFilter(detector.get(), true);  // markup does not count
    ucsdet_setText(detector.get(), bytes.data(),
                   static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status))
        return CString();
    std::string_view best;
    int bestConfidence = 0, westernConfidence = 0;
    bool refused = false;
    for (int32_t i = 0; i < count; ++i) {
        const std::string_view name = ucsdet_getName(matches[i], &status);
        const int confidence = ucsdet_getConfidence(matches[i], &status);
        if (U_FAILURE(status))
            return CString();
        if (name == "ISO-8859-1" || name == "windows-1252")
            westernConfidence = std::max(westernConfidence, confidence);
        if (name.starts_with("UTF-") || name.starts_with("IBM") || !best.empty() || refused)
            continue;
        if (name == "GB18030" || confidence < kGuessConfidence)
            refused = true;
        else
            best = name;
        bestConfidence = confidence;
    }
    // Korean with hanja: GBK read it as other characters.
    if ((refused || best == "EUC-JP") && IsKoreanText(bytes))
        return L"EUC-KR";
    if (best.empty())
        return CString();
    if ((best == "ISO-8859-2" || best == "windows-1250") &&
        bestConfidence < westernConfidence + kCentralOverWestern)
        best = "windows-1252";
    if (IsOneByteCharset(best) && IsValidInCharset(bytes, "GBK"))
        return CString();
    return CString::FromUtf8(std::string(best));
}

// The charset the headers name, else the one the page declares ("UTF-8" for any name of it), as
// they name it; empty when neither names one that is known.
CString DeclaredCharset(const HttpBodyFormat& format, const CStringA& bytes) {
    if (!COXStringEncoder::PageCharset(format.charset).IsEmpty())
        return format.charset;
    CString charset = format.charset;
    if (COXStringEncoder::IsHtmlUTF8Encode(bytes, format.subType, charset))
        return L"UTF-8";
    return COXStringEncoder::PageCharset(charset).IsEmpty() ? CString() : charset;
}

// The text of the body, and in readIn the name it was read in (empty when nothing named a charset
// and the caller's undeclared charset or the ANSI code page read it).
CString DecodeBody(const HttpBodyFormat& format, std::string&& body, const CString& undeclared,
                   CString& readIn) {
    readIn.Empty();
    if (body.size() <= 2)
        return CString();
    const auto b0 = static_cast<unsigned char>(body[0]), b1 = static_cast<unsigned char>(body[1]);
    const bool marked = (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
    // Without a mark, the header's UTF-16 counts over bytes that hold zero bytes, as UTF-16 markup
    // does (a page's own declaration of it is read as UTF-8, and a UTF-8 mark decides).
    const UINT headerCodePage = COXStringEncoder::PageCharset(format.charset).IsEmpty()
                                    ? 0
                                    : COXStringEncoder::CharsetToCodePage(format.charset);
    const bool headerUtf16 = (headerCodePage == 1200 || headerCodePage == 1201) &&
                             !(b0 == 0xEF && b1 == 0xBB) && body.find('\0') != std::string::npos;
    if (marked || headerUtf16) {
        // UTF-16 with its mark kept, up to the first zero unit.
        const bool bigEndian = marked ? b0 == 0xFE : headerCodePage == 1201;
        std::u16string units;
        units.reserve(body.size() / 2);
        for (size_t i = 0; i + 1 < body.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(body[i + (bigEndian ? 1 : 0)]);
            const auto hi = static_cast<unsigned char>(body[i + (bigEndian ? 0 : 1)]);
            char16_t unit = static_cast<char16_t>(hi << 8 | lo);
            if (unit == 0)
                break;
            units.push_back(unit);
        }
        readIn = bigEndian ? L"UTF-16BE" : L"UTF-16LE";
        return COXStringEncoder::UnicodeToCString(CString(Utf16ToWide(units)));
    }
    // A UTF-8 byte-order mark decides over any declaration, as it does in browsers.
    const bool utf8Mark =
        body.size() >= 3 && b0 == 0xEF && b1 == 0xBB && static_cast<unsigned char>(body[2]) == 0xBF;
    const size_t zero = body.find('\0');
    if (zero != std::string::npos)
        body.erase(std::remove(body.begin() + static_cast<std::ptrdiff_t>(zero), body.end(), '\0'),
                   body.end());
    CStringA bytes(std::move(body));
    if (COXStringEncoder::IsUTF8Encode(bytes)) {
        if (!IsAscii(bytes.view()) || utf8Mark || format.headerUtf8)
            readIn = L"UTF-8";
        else
            readIn = DeclaredCharset(format, bytes);  // plain ASCII reads the same in any of them
        return COXStringEncoder::utf8ToUnicodeTaken(std::move(bytes));
    }
    if (format.headerUtf8 && !utf8Mark && !IsUtf8WithStrayBytes(bytes.view())) {
        // A header's UTF-8 over bytes that are not UTF-8 gives way to another charset the page
        // itself declares when that one reads them without a fault (a GBK feed served as UTF-8).
        CString declared;
        if (!COXStringEncoder::IsHtmlUTF8Encode(bytes, format.subType, declared)) {
            const CString read = COXStringEncoder::PageCharset(declared);
            if (!read.IsEmpty() && IsValidInCharset(bytes.view(), read.ToUtf8().GetString())) {
                readIn = declared;
                return COXStringEncoder::mbcsToCString(bytes, read);
            }
        }
    }
    if (format.headerUtf8 || utf8Mark) {
        readIn = L"UTF-8";
        return DecodeDeclaredUtf8(bytes, 0);
    }
    // A character set the header names decides over the one the page declares, as in browsers;
    // the page's own declaration counts only where the header names none that is known.
    const CString headerRead = COXStringEncoder::PageCharset(format.charset);
    if (!headerRead.IsEmpty()) {
        readIn = format.charset;
        return COXStringEncoder::mbcsToCString(bytes, headerRead);
    }
    CString charset = format.charset;
    if (COXStringEncoder::IsHtmlUTF8Encode(bytes, format.subType, charset)) {
        if (!IsGbkLabelledUtf8(bytes))
            readIn = L"UTF-8";
        return DecodeDeclaredUtf8(bytes, 1);
    }
    const CString read = COXStringEncoder::PageCharset(charset);
    if (!read.IsEmpty()) {
        readIn = charset;
        return COXStringEncoder::mbcsToCString(bytes, read);
    }
    // Nothing names a charset the table knows: the caller's own, else a guess from the bytes, else
    // the ANSI code page. Bytes that are not UTF-8 (these are not) are read in a caller's UTF-8
    // only when they are UTF-8 with a few stray bytes: a GBK page of a UTF-8 site would lose every
    // character to U+FFFD.
    if (!undeclared.IsEmpty()) {
        const CString own = COXStringEncoder::PageCharset(undeclared);
        if (COXStringEncoder::CharsetToCodePage(own) != 65001)
            return COXStringEncoder::mbcsToCString(bytes, own);
        if (IsUtf8WithStrayBytes(bytes.view()))
            return CString(Utf8ToWide(bytes.view()));
    }
    const CString guess = GuessCharset(bytes.view());
    if (!guess.IsEmpty()) {
        readIn = guess;
        return COXStringEncoder::mbcsToCString(bytes, COXStringEncoder::PageCharset(guess));
    }
    return COXStringEncoder::mbcsToCString(bytes, CString());
}

}  // namespace

HttpBodyFormat HttpBodyFormat::FromHeaders(const CString& headers) {
    HttpBodyFormat format;
    COXHttpResponse response;
    response.Parse(headers);
    if (response.FindAttribute(L"Content-Encoding")) {
        CString encoding = response.AttributeValue(L"Content-Encoding");
        if (encoding.CompareNoCase(L"gzip") == 0)
            format.encoding = Gzip;
        else if (encoding.CompareNoCase(L"deflate") == 0)
            format.encoding = Deflate;
    }
    format.charset = response.GetContentCharset();
    format.subType = response.GetContentSubMimeType();
    CString lower(format.charset);
    format.headerUtf8 =
        !format.charset.IsEmpty() && (lower.MakeLower().Find(L"utf-8") >= 0 ||
                                      COXStringEncoder::CharsetToCodePage(format.charset) == 65001);
    return format;
}

UnpackResult CHttpBodyDecoder::UnpackPage(const HttpBodyFormat& format, std::string& body, long long limit) {
    if (body.empty() || format.encoding == HttpBodyFormat::None)
        return UnpackResult::Ok;
    std::string out;
    UnpackResult result;
    if (format.encoding == HttpBodyFormat::Gzip) {
        result = HttpUnpack::GUnzipData(body, out, limit);
        if (result == UnpackResult::Ok && out.empty())
            result = UnpackResult::NotPacked;
    } else {
        result = HttpUnpack::Uncompress(body, out, limit);
        if (result == UnpackResult::NotPacked)
            result = HttpUnpack::InflateRaw(body, out, limit);
    }
    if (result == UnpackResult::Ok)
        body.swap(out);
    return result == UnpackResult::TooLarge ? UnpackResult::TooLarge : UnpackResult::Ok;
}

CString CHttpBodyDecoder::DecodePage(const HttpBodyFormat& format, const std::string& body, CString* charset,
                                     const CString& undeclared) {
    return DecodePage(format, std::string(body), charset, undeclared);
}

CString CHttpBodyDecoder::DecodePage(const HttpBodyFormat& format, std::string&& body, CString* charset,
                                     const CString& undeclared) {
    CString readIn;
    CString text = DecodeBody(format, std::move(body), undeclared, readIn);
    if (charset)
        *charset = readIn;
    return text;
}

int CHttpBodyDecoder::DecodeResponse(const CString& headers, std::string body, long long limit,
                                     CString& text) {
    text.Empty();
    HttpBodyFormat format = HttpBodyFormat::FromHeaders(headers);
    if (UnpackPage(format, body, limit) == UnpackResult::TooLarge)
        return 0;
    text = DecodePage(format, std::move(body));
    return 1;
}
