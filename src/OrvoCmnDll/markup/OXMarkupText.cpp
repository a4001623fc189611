// COXMarkup: escaping, CDATA, node markup, UTF-8 and UTF-16, and document files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXMarkupChars.h"
#include "OrvoPlatform/core/Path.h"

using namespace oxmarkup;

namespace {

// ".oxm." and six random letters or digits: a name for a temporary file.
std::string TemporaryName() {
    // The array includes its terminating null, so the last index to pick is sizeof minus 2: 63
    // bytes give the range 0 to 61.
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Each thread seeds and keeps its own generator, so concurrent saves need no lock here.
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
    std::string name = ".oxm.";
    for (int i = 0; i < 6; ++i)
        name += kChars[pick(random)];
    return name;
}

bool IsAsciiLetter(wchar_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(wchar_t c) {
    return c >= '0' && c <= '9';
}

// Length of the entity or character reference at p ("&name;", "&#65;"), 0 when there is none.
size_t ReferenceLength(const wchar_t* p) {
    // No length is passed: the scan ends at the first character that cannot belong to a name, so
    // the text must be null-terminated. A '#' counts only right after the '&'. "&#65;" gives 5,
    // while "& b" and an unfinished "&lt" give 0 and are escaped as plain ampersands.
    wchar_t c = p[1];
    if (!(IsAsciiLetter(c) || c == '#' || c == '_' || c == ':' || static_cast<unsigned>(c) > 0x7F))
        return 0;
    size_t n = 2;
    for (;; ++n) {
        c = p[n];
        if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == ':' || c == '-' || c == '.' ||
              static_cast<unsigned>(c) > 0x7F))
            break;
    }
    return p[n] == ';' ? n + 1 : 0;
}

// The number in p[0..length) read like wcstol: leading white space, a sign, for base 16 an
// optional "0x", then digits up to the first other character. Saturates at LONG_MAX.
long ParseNumber(const wchar_t* p, int length, int base) {
    int i = 0;
    while (i < length && (p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < length && (p[i] == '+' || p[i] == '-'))
        negative = p[i++] == '-';
    // The prefix is skipped only when a character follows it; a bare "0x" reads as 0 and stops at
    // the 'x'.
    if (base == 16 && i + 2 < length && p[i] == '0' && (p[i + 1] == 'x' || p[i + 1] == 'X'))
        i += 2;
    long value = 0;
    for (; i < length; ++i) {
        wchar_t c = p[i];
        int digit = IsAsciiDigit(c)                        ? c - '0'
                    : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                           : -1;
        if (digit < 0)
            break;
        // Tested before multiplying, because signed overflow is undefined. The quotient is rounded
        // down, so a value that passes still fits after value * base + digit.
        if (value > (LONG_MAX - digit) / base)
            return negative ? LONG_MIN : LONG_MAX;
        value = value * base + digit;
    }
    return negative ? -value : value;
}

// The surrogate range is left out because those codes stand for halves of a UTF-16 pair and not
// for characters.
bool IsScalar(long code) {
    return code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// The run-time library's text for an error number, up to its first CR or LF.
CString SystemErrorText(int error) {
    std::string text = std::generic_category().message(error);
    text = text.substr(0, text.find_first_of("\r\n"));
    return CString::FromUtf8(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Escaping.

CString COXMarkup::EscapeText(MCD_CSTR text, int flags) {
    if (!text.pcsz)
        return CString();
    std::wstring out;
    x_AppendEscaped(out, text.pcsz, std::wcslen(text.pcsz), flags);
    return CString(std::move(out));
}

// Counts what each reference adds to the one character it replaces: "&lt;" is 4 long and adds 3,
// "&amp;" adds 4, "&quot;" adds 5. AF_KEEP_REFS is not looked at, so with that flag the result is
// an upper bound that x_AppendEscaped trims afterwards.
size_t COXMarkup::x_EscapedExtra(const wchar_t* p, size_t length, int flags) {
    const bool quotes = (flags & AF_ESCAPE_QUOTES) != 0;
    size_t extra = 0;
    for (size_t i = 0; i < length; ++i) {
        // '>' has the highest code of the characters that can be escaped, so one comparison passes
        // over letters and everything above them.
        if (p[i] > '>')
            continue;
        switch (p[i]) {
            case '<':
            case '>':
                extra += 3;
                break;
            case '&':
                extra += 4;
                break;
            case '"':
            case '\'':
                extra += quotes ? 5 : 0;
                break;
            default:
                break;
        }
    }
    return extra;
}

// Appends to out and keeps what it already holds. p must not point into out, since the resize can
// move its buffer while p is still being read.
void COXMarkup::x_AppendEscaped(std::wstring& out, const wchar_t* p, size_t length, int flags) {
    const bool quotes = (flags & AF_ESCAPE_QUOTES) != 0;
    // First the room the references take, so the text is written in one piece.
    const size_t extra = x_EscapedExtra(p, length, flags);
    if (!extra) {
        out.append(p, length);
        return;
    }
    // Kept as an offset because the resize may reallocate; the write pointer is taken only after
    // it.
    const size_t at = out.size();
    out.resize(at + length + extra);
    wchar_t* w = out.data() + at;
    auto put = [&w](const wchar_t* s) {
        while (*s)
            *w++ = *s++;
    };
    for (size_t i = 0; i < length; ++i) {
        wchar_t c = p[i];
        if (c > '>') {
            *w++ = c;
            continue;
        }
        switch (c) {
            case '<':
                put(L"&lt;");
                break;
            case '>':
                put(L"&gt;");
                break;
            case '&':
                // A reference that is already there is copied whole, so it is not escaped twice. i
                // moves by n - 1 because the loop adds the last step.
                if (size_t n = (flags & AF_KEEP_REFS) ? ReferenceLength(p + i) : 0) {
                    std::wmemcpy(w, p + i, n);
                    w += n;
                    i += n - 1;
                } else {
                    put(L"&amp;");
                }
                break;
            case '"':
                put(quotes ? L"&quot;" : L"\"");
                break;
            case '\'':
                put(quotes ? L"&apos;" : L"'");
                break;
            default:
                *w++ = c;
                break;
        }
    }
    // Cuts off room that kept references did not use. With AF_KEEP_REFS, "a&lt;" is 5 long and
    // reserves 4 more, but only 5 characters are written.
    out.resize(static_cast<size_t>(w - out.data()));
}

// Works in a single pass and never looks again at what it has put out, so "&amp;lt;" becomes
// "&lt;" and not "<". A negative length means up to the terminating null; otherwise the text needs
// no terminator.
CString COXMarkup::UnescapeText(MCD_CSTR text, int length) {
    const wchar_t* p = text.pcsz;
    if (!p)
        return CString();
    if (length < 0)
        length = static_cast<int>(std::wcslen(p));
    static const struct {
        const wchar_t* name;
        int length;
        wchar_t character;
    } kEntities[] = {
        {L"lt;", 3, '<'}, {L"amp;", 4, '&'}, {L"gt;", 3, '>'}, {L"apos;", 5, '\''}, {L"quot;", 5, '"'}};

    std::wstring out;
    out.reserve(length);
    for (int i = 0; i < length;) {
        const wchar_t* amp = std::wmemchr(p + i, L'&', length - i);
        int end = amp ? static_cast<int>(amp - p) : length;
        out.append(p + i, end - i);
        i = end;
        if (i >= length)
            break;
        bool done = false;
        for (const auto& entity : kEntities) {
            // The names include their semicolon, so "&lt" without one does not match, and the
            // length test comes first to keep the comparison inside the text.
            if (i + 1 + entity.length <= length && std::wmemcmp(p + i + 1, entity.name, entity.length) == 0) {
                out += entity.character;
                i += 1 + entity.length;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        if (i + 1 < length && p[i + 1] == '#') {
            int digits = i + 2;
            bool hex = digits < length && p[digits] == 'x';
            if (hex)
                ++digits;
            int semicolon = -1;
            // The semicolon must be among the first seven characters after the prefix, which
            // leaves at most six for the number: "&#x10FFFF;" just fits. This also bounds the
            // search when an '&#' is not a reference at all.
            for (int k = digits; k < length && k < digits + 7; ++k) {
                if (p[k] == ';') {
                    semicolon = k;
                    break;
                }
            }
            if (semicolon >= 0) {
                long code = ParseNumber(p + digits, semicolon - digits, hex ? 16 : 10);
                // Zero is refused because it would put a null into the text; it is also what
                // ParseNumber gives when there are no digits. A refused reference stays in the
                // output as written.
                if (code > 0 && IsScalar(code)) {
                    out += static_cast<wchar_t>(code);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        // An '&' that starts nothing known is kept literally, and only that one character is
        // consumed, so the text after it is scanned as usual.
        out += L'&';
        ++i;
    }
    return CString(std::move(out));
}

// A section cannot contain its own end mark, so each "]]>" is divided between two sections:
// "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>", whose contents join up to the original text.
CString COXMarkup::x_EncodeCDATASection(const wchar_t* text) {
    CString content(text ? text : L"");
    content.Replace(L"]]>", L"]]]]><![CDATA[>");
    return L"<![CDATA[" + content + L"]]>";
}

// Text is escaped and returned at once, while the other markup is parsed again before it is
// accepted. When that check fails, out has already been overwritten, so callers must go by the
// return value.
bool COXMarkup::x_CreateNode(CString& out, int type, const wchar_t* text) {
    CString value(text ? text : L"");
    switch (type) {
        case XNT_PI:
            out = L"<?" + value + L"?>";
            break;
        case XNT_COMMENT:
            out = L"<!--" + value + L"-->";
            break;
        case XNT_ELEMENT:
            out = L"<" + value + L"/>";
            break;
        case XNT_TEXT:
        case XNT_WHITESPACE:
            // With no flags, quotes stay as they are and every '&' is escaped, including one that
            // begins a reference.
            out = EscapeText(value, 0);
            return true;
        case XNT_DOCTYPE:
            out = value;
            break;
        case XNT_CDATA:
            // Refused here and not split as in x_EncodeCDATASection, because splitting would make
            // two nodes.
            if (value.Find(L"]]>") >= 0)
                return false;
            out = L"<![CDATA[" + value + L"]]>";
            break;
        case XNT_LONE_END_TAG:
            return false;
        default:
            out.Empty();
            return true;
    }
    // The markup must read back as exactly this one node, or the index would go stale.
    TokenPos token(out.GetString(), out.GetLength(), 0);
    NodePos node;
    int scanned = x_ParseNode(token, node);
    // Text that closes its node early, such as "-->" inside a comment, leaves the parser short of
    // the end and fails this test.
    bool whole = token.nNext == out.GetLength();
    if (type == XNT_ELEMENT)
        return scanned == XNT_ELEMENT && whole && (node.nNodeFlags & NF_EMPTY_TAG);
    return scanned == type && whole;
}

// ---------------------------------------------------------------------------------------------
// UTF-8 and UTF-16.

void COXMarkup::EncodeCharUTF8(int code, char* out, int& count) {
    // With a null out the bytes are only counted. count is also the write position and is never
    // reset here, so the caller must set it before the first call.
    auto put = [&](int byte) {
        if (out)
            out[count] = static_cast<char>(byte);
        ++count;
    };
    // The ranges choose the shortest form. U+20AC falls in the third: 0xE0 | 2, 0x80 | 0x02 and
    // 0x80 | 0x2C give E2 82 AC.
    unsigned u = static_cast<unsigned>(code);
    if (u < 0x80) {
        put(u);
    } else if (u < 0x800) {
        put(0xC0 | (u >> 6));
        put(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        put(0xE0 | (u >> 12));
        put(0x80 | ((u >> 6) & 0x3F));
        put(0x80 | (u & 0x3F));
    } else {
        put(0xF0 | ((u >> 18) & 0x07));
        put(0x80 | ((u >> 12) & 0x3F));
        put(0x80 | ((u >> 6) & 0x3F));
        put(0x80 | (u & 0x3F));
    }
}

// Moves the caller's cursor past what it reads. The lead byte tells how many bytes follow, and
// each adds six bits: C3 A9 gives (3 << 6) | 0x29, which is 0xE9.
int COXMarkup::DecodeCharUTF8(const char*& cursor) {
    unsigned char lead = static_cast<unsigned char>(*cursor++);
    if (lead < 0x80)
        return lead;
    int more, code;
    if (!(lead & 0x20)) {
        more = 1;
        code = lead & 0x1F;
    } else if (!(lead & 0x10)) {
        more = 2;
        code = lead & 0x0F;
    } else if (!(lead & 0x08)) {
        more = 3;
        code = lead & 0x07;
    } else {
        return -1;
    }
    while (more--) {
        unsigned char c = static_cast<unsigned char>(*cursor);
        // The cursor stays on the byte that broke the sequence. A terminating null fails this test
        // too, so a cut-off character does not carry the cursor past the end of the string.
        if (!(c & 0x80))
            return -1;
        code = (code << 6) | (c & 0x3F);
        ++cursor;
    }
    return code;
}

void COXMarkup::EncodeCharUTF16(int code, char16_t* out, int& count) {
    if (code < 0x10000) {
        if (out)
            out[count] = static_cast<char16_t>(code);
        ++count;
        return;
    }
    if (out) {
        // U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give D83D. The lower half
        // needs no subtraction, as 0x10000 has its low ten bits clear: 0x200 gives DE00.
        out[count] = static_cast<char16_t>(0xD800 | (((code - 0x10000) >> 10) & 0x3FF));
        out[count + 1] = static_cast<char16_t>(0xDC00 | (code & 0x3FF));
    }
    count += 2;
}

int COXMarkup::DecodeCharUTF16(const char16_t*& cursor) {
    int code = *cursor++;
    if (code >= 0xD800 && code <= 0xDFFF) {
        // A surrogate right before the terminator has no partner; the cursor is left on the
        // terminator and not moved past it.
        if (!*cursor)
            return -1;
        code = (((code & 0x3FF) << 10) | (*cursor & 0x3FF)) + 0x10000;
        ++cursor;
    }
    return code;
}

// Meant to be called twice: with a null out it returns the number of wide characters needed, and
// with a buffer it returns the number of bytes consumed. Both passes take the same path, so the
// count fits the second one. The buffer's size is not checked.
int COXMarkup::UTF8To16(wchar_t* out, const char* in, int length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
    const unsigned char* end = p + (length > 0 ? length : 0);
    int units = 0;
    auto put = [&](long code) {
        if (out)
            out[units] = static_cast<wchar_t>(code);
        ++units;
    };
    // A zero byte ends the conversion even when length goes on beyond it.
    while (p < end && *p) {
        unsigned char lead = *p;
        if (lead < 0x80) {
            put(lead);
            ++p;
            continue;
        }
        // Leads of two to four bytes; a stray continuation byte or F8-FF is one bad byte.
        int more = lead >= 0xC0 && lead < 0xE0   ? 1
                   : lead >= 0xE0 && lead < 0xF0 ? 2
                   : lead >= 0xF0 && lead < 0xF8 ? 3
                                                 : 0;
        if (!more) {
            put('?');
            ++p;
            continue;
        }
        // The shift drops the length marks of the lead: the mask is 0x1F for one following byte,
        // 0x0F for two and 0x07 for three.
        long code = lead & (0x3F >> more);
        int k = 1;
        for (; k <= more; ++k) {
            // The input ends inside a character. Nothing is written or counted for it, and with a
            // buffer the result is the offset where that character starts.
            if (p + k >= end)
                return out ? static_cast<int>(p - reinterpret_cast<const unsigned char*>(in)) : units;
            if ((p[k] & 0xC0) != 0x80)
                break;
            code = (code << 6) | (p[k] & 0x3F);
        }
        if (k <= more) {  // cut short by a byte that is no continuation: that byte is read next
            put('?');
            // k is the index of the offending byte, so E2 82 41 yields one '?' and then 'A'.
            p += k;
            continue;
        }
        static const long kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // Catches sequences that are well-formed but not valid: C0 80 decodes to 0, below the
        // two-byte minimum of 0x80, and becomes '?', as do surrogates and codes above 0x10FFFF.
        put(code >= kMinimum[more] && IsScalar(code) ? code : '?');
        p += more + 1;
    }
    return out ? static_cast<int>(p - reinterpret_cast<const unsigned char*>(in)) : units;
}

// The input is read up to its terminating null; length is the capacity of out in bytes and is
// ignored when out is null and bytes are only counted.
int COXMarkup::UTF16To8(char* out, const wchar_t* in, int length) {
    int bytes = 0;
    if (!in)
        return 0;
    for (const wchar_t* p = in; *p; ++p) {
        // wchar_t may be signed, and going through its unsigned type keeps a high value from
        // turning negative.
        long code = static_cast<long>(static_cast<std::make_unsigned_t<wchar_t>>(*p));
        if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            code = (((code & 0x3FF) << 10) | (p[1] & 0x3FF)) + 0x10000;
            ++p;
        } else if (!IsScalar(code)) {
            code = '?';
        }
        int size = 0;
        // The size is measured before writing, so a full buffer ends between two characters and
        // never inside one.
        EncodeCharUTF8(static_cast<int>(code), nullptr, size);
        if (out) {
            if (bytes + size > length)
                break;
            EncodeCharUTF8(static_cast<int>(code), out, bytes);
        } else {
            bytes += size;
        }
    }
    // The terminator is written only if there is room, and it is not part of the returned count.
    if (out && bytes < length)
        out[bytes] = 0;
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Files.

bool COXMarkup::ReadTextFile(MCD_CSTR path, CString& text, CString* message, int* /*flags*/) {
    auto fail = [&](int error) {
        if (message)
            *message = SystemErrorText(error);
        return false;
    };
    if (!path.pcsz)
        return fail(ENOENT);
    int fd = ::open(ToFsPath(CString(path.pcsz)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    std::string bytes;
    struct stat info {};
    // The size is only a hint for reserving memory. The loop below reads until the end, so a file
    // that grows or reports no size is still read whole.
    if (::fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size < INT_MAX)
        bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, because close may change errno.
            int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (got == 0)
            break;
        // The conversion takes its length as an int, so larger files are refused before the sizes
        // are narrowed.
        if (bytes.size() + static_cast<size_t>(got) >= static_cast<size_t>(INT_MAX)) {
            ::close(fd);
            return fail(EFBIG);
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);

    const int size = static_cast<int>(bytes.size());
    const int units = UTF8To16(nullptr, bytes.data(), size);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    UTF8To16(wide.data(), bytes.data(), size);
    // text is assigned only here, so a failed read leaves the caller's string as it was.
    text = CString(std::move(wide));
    if (message)
        *message = FormatText(L"%s%d bytes to %d wide chars", L"", size, units);
    return true;
}

// The contents go to a temporary file that replaces the target only after every step has
// succeeded, so a failed write leaves the old file in place.
bool COXMarkup::WriteTextFile(MCD_CSTR path, CString& text, CString* message, int* /*flags*/) {
    auto fail = [&](int error) {
        if (message)
            *message = SystemErrorText(error);
        return false;
    };
    if (!path.pcsz || !*path.pcsz)
        return fail(ENOENT);
    std::filesystem::path target = ToFsPath(CString(path.pcsz));
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) {
        // Replace the file the link names, not the link.
        std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }

    // A new file beside the target, with the target's permissions when it exists. Its name is
    // short, so that any valid target name leaves room for it; like mkstemp, but created with
    // mode 0666 less the umask, as a plain new file would be.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = (folder / TemporaryName()).native();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name that is already taken is worth another try; another error, such as a missing
        // folder, would come back each time.
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777);

    // The first call counts the bytes. The buffer gets one more for the terminator, which is not
    // written to the file.
    const int byteCount = UTF16To8(nullptr, text.GetString(), 0);
    std::string bytes(static_cast<size_t>(byteCount) + 1, '\0');
    UTF16To8(bytes.data(), text.GetString(), byteCount + 1);
    int error = 0;
    for (size_t done = 0; done < static_cast<size_t>(byteCount) && !error;) {
        // write may accept only part of the data, so the loop goes on from done; an interrupted
        // call changes nothing and is repeated.
        ssize_t wrote = ::write(fd, bytes.data() + done, byteCount - done);
        if (wrote < 0 && errno != EINTR)
            error = errno;
        else if (wrote > 0)
            done += static_cast<size_t>(wrote);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    // The temporary file lies in the target's folder because rename cannot move a file between
    // file systems.
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return fail(error);
    }
    if (message)
        *message = FormatText(L"%d wide chars to %s%d bytes", text.GetLength(), L"", byteCount);
    return true;
}

CString COXMarkup::GetDeclaredEncoding(MCD_CSTR text) {
    if (!text.pcsz)
        return CString();
    const wchar_t* lt = std::wcschr(text.pcsz, L'<');
    // The first '<' of the text must begin the declaration. lt[1] can always be read, as it is at
    // worst the terminator.
    if (!lt || lt[1] != '?')
        return CString();
    const wchar_t* close = std::wcsstr(lt, L"?>");
    if (!close)
        return CString();
    COXMarkup declaration;
    // Only the piece from "<?" to "?>" is parsed, so the rest of the text need not be well-formed;
    // the 2 takes in the closing mark.
    declaration.SetDoc(CString(lt, static_cast<int>(close - lt) + 2));
    declaration.FindNode();
    return declaration.GetAttrib(L"encoding");
}

bool COXMarkup::Load(MCD_CSTR path) {
    CString text;
    // On failure the current document is kept and m_strError holds the reason.
    if (!ReadTextFile(path, text, &m_strError, &m_nDocFlags))
        return false;
    m_strDoc = std::move(text);
    x_ResetText();
    // By now the old text is gone, so a false result from the parser does not bring the previous
    // document back.
    return x_ParseDoc();
}

bool COXMarkup::Save(MCD_CSTR path) {
    // Must come before the write, which takes its text straight from m_strDoc.
    x_Flatten(false);
    return WriteTextFile(path, m_strDoc, &m_strError, &m_nDocFlags);
}
