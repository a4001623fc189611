// The three mail encoders.
#include <cstring>

#include "OrvoNetLib/SmtpBase64Encode.h"
#include "OrvoNetLib/SmtpQEncode.h"
#include "OrvoNetLib/SmtpQPEncode.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHex[] = "0123456789ABCDEF";

// The inverse of kAlphabet; -1 marks a character outside the alphabet, including the padding sign.
int AlphabetIndex(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

void AppendHexByte(std::string& out, unsigned char b) {
    out.push_back('=');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
}

int TextLength(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

}  // namespace

// The new buffer is filled before the old one is freed, so a failed allocation leaves the previous
// result intact. Decoded bytes may contain NULs; ResultSize then gives the true length, not
// strlen.
void CSmtpEncodeResult::SetResult(const std::string& bytes) {
    char* fresh = new char[bytes.size() + 1];
    std::memcpy(fresh, bytes.data(), bytes.size());
    fresh[bytes.size()] = '\0';
    delete[] m_pszResult;
    m_pszResult = fresh;
    m_nResultSize = static_cast<int>(bytes.size());
}

// Appends to out without clearing it. Null or empty input adds nothing.
void CSmtpBase64Encode::AppendEncoded(std::string& out, const unsigned char* bytes, int length, int flags) {
    if (!bytes || length <= 0)
        return;
    // Room for full groups, line breaks and one padded group: 100 bytes reserve 132 + 2 + 4 = 138
    // characters, exactly what they need with line breaks and padding.
    out.reserve(out.size() + static_cast<size_t>(length) / 3 * 4 + length / 57 * 2 + 4);
    int groups = 0;
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
        // 19 groups are 57 input bytes and 76 characters, the MIME line limit. The break follows
        // each full line, even the last, so 57 bytes end with CR LF while 58 end with a short line
        // without one.
        if (++groups == 19) {
            groups = 0;
            if (!(flags & kNoLineBreaks))
                out.append("\r\n");
        }
    }
    // One or two bytes are left over: one gives two characters and "==", two give three characters
    // and "=".
    const int rest = length - i;
    if (rest > 0) {
        const unsigned v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        if (rest == 2)
            out.push_back(kAlphabet[(v >> 6) & 63]);
        if (!(flags & kNoPadding))
            out.append(rest == 2 ? "=" : "==");
    }
}

void CSmtpBase64Encode::Encode(const unsigned char* bytes, int length, int flags) {
    std::string out;
    AppendEncoded(out, bytes, length, flags);
    SetResult(out);
}

void CSmtpBase64Encode::Encode(const char* text, int flags) {
    Encode(reinterpret_cast<const unsigned char*>(text), TextLength(text), flags);
}

// Characters outside the alphabet are skipped, so line breaks do no harm. Padding is skipped in
// the same way and does not end the decoding; the number of characters left in run tells how many
// bytes the tail holds.
void CSmtpBase64Encode::Decode(const char* text, int length) {
    std::string out;
    unsigned v = 0;
    int run = 0;
    for (int i = 0; text && i < length; ++i) {
        const int index = AlphabetIndex(static_cast<unsigned char>(text[i]));
        if (index < 0)
            continue;
        v = (v << 6) | static_cast<unsigned>(index);
        if (++run == 4) {
            out.push_back(static_cast<char>((v >> 16) & 0xFF));
            out.push_back(static_cast<char>((v >> 8) & 0xFF));
            out.push_back(static_cast<char>(v & 0xFF));
            run = 0;
            v = 0;
        }
    }
    // Three characters carry 18 bits, of which the low 2 are filler: "TWE=" gives v 79236, then 77
    // and 97, "Ma". Two carry 12 bits with 4 of filler. A single leftover character holds less
    // than a byte and is dropped.
    if (run == 3) {
        out.push_back(static_cast<char>((v >> 10) & 0xFF));
        out.push_back(static_cast<char>((v >> 2) & 0xFF));
    } else if (run == 2) {
        out.push_back(static_cast<char>((v >> 4) & 0xFF));
    }
    SetResult(out);
}

void CSmtpBase64Encode::Decode(const char* text) {
    Decode(text, TextLength(text));
}

void CSmtpQPEncode::Encode(const unsigned char* bytes, int length, int flags) {
    std::string out;
    int line = 0;
    for (int i = 0; bytes && i < length; ++i) {
        const unsigned char b = bytes[i];
        const size_t before = out.size();
        if ((b >= 33 && b <= 60) || (b >= 62 && b <= 126)) {
            // The extra dot counts towards the line length. A soft break resets line to 0, so a
            // dot that starts any encoded line is doubled.
            if (b == '.' && line == 0 && (flags & kDotStuff))
                out.push_back('.');
            // A blank or tab is kept only below column 64; at 64 it would bring the line to 65 and
            // stand right before the soft break, so it is written as =20 or =09 instead. CR and LF
            // always become =0D and =0A.
            out.push_back(static_cast<char>(b));
        } else if ((b == ' ' || b == '\t') && line < 64) {
            out.push_back(static_cast<char>(b));
        } else {
            AppendHexByte(out, b);
        }
        line += static_cast<int>(out.size() - before);
        // A line has at most 64 characters before the last addition, which adds up to 3, so with
        // the "=" it reaches 68 at most, within the limit of 76.
        if (line >= 65) {
            out.append("=\r\n");
            line = 0;
        }
    }
    if (flags & kTrailingSoftBreak)
        out.append("=\r\n");
    SetResult(out);
}

void CSmtpQPEncode::Encode(const char* text, int flags) {
    Encode(reinterpret_cast<const unsigned char*>(text), TextLength(text), flags);
}

// Produces a single encoded word, whatever its length. A blank becomes =20, and "_" is escaped
// because the Q encoding reads it as a blank; "=" and "?" are escaped because they are the word's
// own syntax. The text "a b" in utf-8 gives =?utf-8?Q?a=20b?=.
void CSmtpQEncode::Encode(const unsigned char* bytes, int length, const char* charset) {
    std::string out = "=?";
    out.append(charset ? charset : "");
    out.append("?Q?");
    for (int i = 0; bytes && i < length; ++i) {
        const unsigned char b = bytes[i];
        if (b >= 33 && b <= 126 && b != '=' && b != '?' && b != '_')
            out.push_back(static_cast<char>(b));
        else
            AppendHexByte(out, b);
    }
    out.append("?=");
    SetResult(out);
}

void CSmtpQEncode::Encode(const char* text, const char* charset) {
    Encode(reinterpret_cast<const unsigned char*>(text), TextLength(text), charset);
}
