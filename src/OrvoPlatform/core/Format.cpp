/*
 * Turns a printf-style format and a list of typed arguments into text, with the same templates for
 * wide and narrow formats. FormatImpl walks the format, copies plain characters and gives each '%'
 * part to ParseConversion, which fills a Conversion that PutConversion then renders. One ArgReader
 * serves the whole call, so '*' widths, '*' precisions and values are taken strictly in the order
 * of the format. Numbers go through snprintf with a rebuilt format, while strings and characters
 * are padded here. Out collects the result and converts text to the output's character type.
 */
#include "OrvoPlatform/core/Format.h"

#include <cstdio>
#include <cwchar>

#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/NumberLocale.h"

// A double loses its fraction, so 2.9 gives 2. An unsigned value above the signed range turns
// negative here, but AsUInt casts it back to the same bits. Text and missing arguments give 0.
std::int64_t FormatArg::AsInt() const {
    switch (m_kind) {
        case Kind::Int:
            return m_int;
        case Kind::UInt:
            return static_cast<std::int64_t>(m_uint);
        case Kind::Double:
            return static_cast<std::int64_t>(m_double);
        case Kind::Pointer:
            return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(m_pointer));
        default:
            return 0;
    }
}

// Integers are converted, so 3 given to %f prints 3.000000; text, pointers and missing arguments
// give 0.
double FormatArg::AsDouble() const {
    switch (m_kind) {
        case Kind::Double:
            return m_double;
        case Kind::Int:
            return static_cast<double>(m_int);
        case Kind::UInt:
            return static_cast<double>(m_uint);
        default:
            return 0.0;
    }
}

namespace {

enum class Size { Default, Short, Char, Long32, Long64, ForceNarrow, ForceWide };

// -1 in width or precision means "not given", which differs from 0: "%.0f" prints no decimals,
// while "%f" prints six.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    Size size = Size::Default;
    char type = 0;
};

// Output adaptors: wide output widens ASCII and takes wide text as is; narrow output takes
// bytes as is and encodes wide text in the ANSI code page.
template <class Ch>
struct Out;

template <>
struct Out<wchar_t> {
    std::wstring text;
    // Widens byte by byte, which is right only for ASCII such as the digits from snprintf; other
    // narrow text must go through Narrow.
    void Ascii(const char* s, size_t n) { text.append(s, s + n); }
    void Char(wchar_t c) { text.push_back(c); }
    void Wide(std::wstring_view s) { text.append(s); }
    void Narrow(std::string_view s) { text.append(AnsiToWide(s)); }
};

template <>
struct Out<char> {
    std::string text;
    void Ascii(const char* s, size_t n) { text.append(s, n); }
    void Char(char c) { text.push_back(c); }
    void Wide(std::wstring_view s) { text.append(WideToAnsi(s)); }
    void Narrow(std::string_view s) { text.append(s); }
};

// Stops adding digits once the value reaches 100000 but still consumes them, so n cannot overflow:
// "1234567" gives 123456. Without any digit the answer is 0, which makes "%.f" mean precision 0.
template <class Ch>
int ReadNumber(const Ch*& p) {
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 100000)
            n = n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

class ArgReader {
public:
    explicit ArgReader(std::span<const FormatArg> args) : m_args(args) {}
    const FormatArg& Next() {
        // Static, so the reference handed out for a missing argument stays valid after the call.
        static const FormatArg none{};
        return m_next < m_args.size() ? m_args[m_next++] : none;
    }

private:
    std::span<const FormatArg> m_args;
    size_t m_next = 0;
};

// Parses the part after '%' up to and including the conversion letter; false when no letter
// follows (the text is then copied as it stands).
template <class Ch>
bool ParseConversion(const Ch*& p, Conversion& conv, ArgReader& args) {
    // A leading '0' is taken as a flag, so "%08d" gives flag '0' and width 8.
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0')
        conv.flags.push_back(static_cast<char>(*p++));
    if (*p == '*') {
        ++p;
        conv.width = static_cast<int>(args.Next().AsInt());
        // A negative '*' width means left-aligned, as in C: -8 becomes the '-' flag and width 8.
        if (conv.width < 0) {
            conv.flags.push_back('-');
            conv.width = -conv.width;
        }
    } else if (*p >= '0' && *p <= '9') {
        conv.width = ReadNumber(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++p;
            // A negative value here has the effect of no precision, since the code that uses it
            // tests for >= 0.
            conv.precision = static_cast<int>(args.Next().AsInt());
        } else {
            conv.precision = ReadNumber(p);
        }
    }
    // The longer prefixes must be tested before the single letters; otherwise "%I64d" would stop
    // at 'I' and take '6' as the conversion letter. Each test reads the next character only when
    // the previous one matched, so it does not run past the terminating NUL.
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
        conv.size = Size::Long64, p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
        conv.size = Size::Long32, p += 3;
    } else if (p[0] == 'l' && p[1] == 'l') {
        conv.size = Size::Long64, p += 2;
    } else if (p[0] == 'h' && p[1] == 'h') {
        conv.size = Size::Char, p += 2;
    } else if (*p == 'I' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'q' || *p == 'L') {
        conv.size = Size::Long64, ++p;
    } else if (*p == 'l') {
        // 'l' means 64-bit for integers (a Linux long) and wide for strings.
        conv.size = Size::ForceWide, ++p;
    } else if (*p == 'w') {
        conv.size = Size::ForceWide, ++p;
    } else if (*p == 'h') {
        conv.size = Size::Short, ++p;
    }
    // p stays on the NUL, so the caller's loop ends after copying the unfinished part.
    if (*p == 0)
        return false;
    conv.type = static_cast<char>(*p++);
    return true;
}

// Writes '*' values out as digits, so snprintf needs just one argument: "%*d" with 6 becomes
// "%6lld". The size letters of the original format are replaced by length, which must match the
// type of the value passed to PutNumber.
std::string NumberFormat(const Conversion& conv, const char* length, char type) {
    std::string f = "%" + conv.flags;
    if (conv.width >= 0)
        f += std::to_string(conv.width);
    if (conv.precision >= 0)
        f += "." + std::to_string(conv.precision);
    f += length;
    f.push_back(type);
    return f;
}

template <class Ch>
void PutNumber(Out<Ch>& out, const std::string& format, auto value) {
    char buffer[512];
    // snprintf answers the full length without the NUL, even when the buffer is too short. Up to
    // 511 characters fit; "%600d" answers 600 and takes the second pass below with 601 bytes.
    int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.Ascii(buffer, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    out.Ascii(big.data(), static_cast<size_t>(n));
}

// The length comes separately because narrow text can have more bytes than characters. Width 6
// with length 3 gives three blanks, on the right with the '-' flag; text longer than the width is
// not cut. The '0' flag has no effect here.
template <class Ch, class Text>
void PutPadded(Out<Ch>& out, const Conversion& conv, const Text& text, size_t length,
               void (Out<Ch>::*put)(std::basic_string_view<typename Text::value_type>)) {
    bool left = conv.flags.find('-') != std::string::npos;
    size_t pad = conv.width > 0 && static_cast<size_t>(conv.width) > length ? conv.width - length : 0;
    if (!left)
        for (size_t i = 0; i < pad; ++i)
            out.Char(' ');
    (out.*put)(text);
    if (left)
        for (size_t i = 0; i < pad; ++i)
            out.Char(' ');
}

// The kind of the argument decides how it is read, not the letter or size, so %s and %S act alike.
// Null text prints as "(null)", and so does any argument of kind Pointer. A missing argument
// prints only the padding.
template <class Ch>
void PutString(Out<Ch>& out, const Conversion& conv, const FormatArg& arg) {
    if (arg.kind() == FormatArg::Kind::Wide || arg.kind() == FormatArg::Kind::Pointer) {
        std::wstring_view s = L"(null)";
        // A known length is used as it is, so text from a string object keeps embedded NULs; npos
        // measures up to the first one.
        if (arg.kind() == FormatArg::Kind::Wide && arg.Wide())
            s = arg.Length() == std::string::npos ? std::wstring_view(arg.Wide())
                                                  : std::wstring_view(arg.Wide(), arg.Length());
        if (conv.precision >= 0 && static_cast<size_t>(conv.precision) < s.size())
            s = s.substr(0, conv.precision);
        PutPadded(out, conv, s, s.size(), &Out<Ch>::Wide);
    } else if (arg.kind() == FormatArg::Kind::Narrow) {
        std::string_view s = "(null)";
        if (arg.Narrow())
            s = arg.Length() == std::string::npos ? std::string_view(arg.Narrow())
                                                  : std::string_view(arg.Narrow(), arg.Length());
        // Precision counts bytes here, before decoding, but wide characters in the branch above.
        if (conv.precision >= 0 && static_cast<size_t>(conv.precision) < s.size())
            s = s.substr(0, conv.precision);
        // Width counts characters; for narrow text count them after decoding.
        size_t chars = sizeof(Ch) == 1 ? s.size() : AnsiToWide(s).size();
        PutPadded(out, conv, s, chars, &Out<Ch>::Narrow);
    } else if (arg.kind() == FormatArg::Kind::None) {
        PutPadded(out, conv, std::wstring_view(), 0, &Out<Ch>::Wide);
    }
    // A number given for %s prints nothing.
}

template <class Ch>
void PutChar(Out<Ch>& out, const Conversion& conv, const FormatArg& arg, bool wide) {
    std::int64_t v = arg.AsInt();
    if (wide) {
        wchar_t c = static_cast<wchar_t>(v);
        // The view has an explicit length of 1, so a zero character is written too instead of
        // ending the text.
        PutPadded(out, conv, std::wstring_view(&c, 1), 1, &Out<Ch>::Wide);
    } else {
        char c = static_cast<char>(v);
        PutPadded(out, conv, std::string_view(&c, 1), 1, &Out<Ch>::Narrow);
    }
}

// Each known conversion takes exactly one argument, after those that '*' has already taken. A new
// case must do the same, or the later arguments shift.
template <class Ch>
void PutConversion(Out<Ch>& out, const Conversion& conv, ArgReader& args) {
    constexpr bool wideFormat = sizeof(Ch) != 1;
    switch (conv.type) {
        case 'd':
        case 'i': {
            std::int64_t v = args.Next().AsInt();
            switch (conv.size) {
                case Size::Long64:
                case Size::ForceWide:
                    break;
                case Size::Short:
                    v = static_cast<short>(v);
                    break;
                case Size::Char:
                    v = static_cast<signed char>(v);
                    break;
                default:
                    // Without a 64-bit size only the low 32 bits count: 4294967297 prints as 1
                    // with %d and in full with %I64d.
                    v = static_cast<std::int32_t>(v);
                    break;
            }
            // The value is a long long again after any narrowing, so the length is "ll" for every
            // size.
            PutNumber(out, NumberFormat(conv, "ll", conv.type), static_cast<long long>(v));
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            std::uint64_t v = args.Next().AsUInt();
            switch (conv.size) {
                case Size::Long64:
                case Size::ForceWide:
                    break;
                case Size::Short:
                    v = static_cast<unsigned short>(v);
                    break;
                case Size::Char:
                    v = static_cast<unsigned char>(v);
                    break;
                default:
                    // Drops the sign extension of a negative argument: -1 with %x prints ffffffff,
                    // and sixteen f's with %llx.
                    v = static_cast<std::uint32_t>(v);
                    break;
            }
            PutNumber(out, NumberFormat(conv, "ll", conv.type), static_cast<unsigned long long>(v));
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            // Stored, logged and sent numbers keep a point under any number locale.
            const ScopedCNumbers point;
            PutNumber(out, NumberFormat(conv, "", conv.type), args.Next().AsDouble());
            break;
        }
        case 'p': {
            // A fresh Conversion, so flags, width and precision from the format are ignored; the
            // value 255 prints as 00000000000000FF.
            Conversion p;
            p.flags = "0";
            p.width = 16;
            PutNumber(out, NumberFormat(p, "ll", 'X'), static_cast<unsigned long long>(args.Next().AsUInt()));
            break;
        }
        case 'c':
        case 'C': {
            // True for %c in a wide format and %C in a narrow one; the 'h', 'l' and 'w' sizes
            // below override it.
            bool wide = (conv.type == 'c') == wideFormat;
            if (conv.size == Size::Short)
                wide = false;
            if (conv.size == Size::ForceWide)
                wide = true;
            PutChar(out, conv, args.Next(), wide);
            break;
        }
        case 's':
        case 'S':
            PutString(out, conv, args.Next());
            break;
        case 'n':
            // Takes the argument so that later ones stay in step, but writes nothing through it.
            args.Next();
            break;
        default:
            break;
    }
}

template <class Ch>
std::basic_string<Ch> FormatImpl(const Ch* format, std::span<const FormatArg> list) {
    Out<Ch> out;
    if (!format)
        return {};
    ArgReader args(list);
    const Ch* p = format;
    while (*p) {
        if (*p != '%') {
            out.Char(*p++);
            continue;
        }
        // Only an immediate "%%" gives a percent sign; "%5%" reaches the unknown-letter branch and
        // is copied whole.
        if (p[1] == '%') {
            out.Char('%');
            p += 2;
            continue;
        }
        const Ch* start = p++;
        Conversion conv;
        bool complete = ParseConversion(p, conv, args);
        static constexpr std::string_view known = "diuxXoeEfFgGaApcCsSn";
        // Copies from the '%' up to where parsing stopped, so "%5y" comes out as "%5y". No value
        // is taken for it, though arguments read for a '*' stay used.
        if (!complete || known.find(conv.type) == std::string_view::npos) {
            out.text.append(start, p);
            continue;
        }
        PutConversion(out, conv, args);
    }
    // The text is a member of out, not a local variable itself, so without the move it would be
    // copied.
    return std::move(out.text);
}

}  // namespace

std::wstring FormatWide(const wchar_t* format, std::span<const FormatArg> args) {
    return FormatImpl(format, args);
}

std::string FormatNarrow(const char* format, std::span<const FormatArg> args) {
    return FormatImpl(format, args);
}
