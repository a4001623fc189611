// The one printf-style formatter of the system, with the MSVC conventions:
//  - in a wide format %s and %c take wide text, %S and %C narrow text (ANSI code page);
//    in a narrow format it is the other way round; 'h' forces narrow, 'l' and 'w' wide;
//  - %I64d, %I64u, %I64x (also ll, j, z, I) take 64-bit integers, %I32d 32-bit ones;
//  - %d, %u, %x, %X, %o without a size take the low 32 bits, as a 32-bit int does;
//  - %p prints the address as 16 upper-case hexadecimal digits.
// Arguments are passed type-safely: a string argument prints as text whatever its width, a
// number given to %s prints nothing, a missing argument counts as 0 or empty text, %n is
// ignored and an unknown conversion is copied to the output as it stands.
// Narrow text in a wide format is read as ANSI bytes, and wide text in a narrow format is
// written as ANSI bytes, as MSVC does. Text that is UTF-8 (from libcurl, jsoncpp, SQLite,
// exception texts) goes in as CString::FromUtf8(text), never as the raw bytes.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class CString;
class CStringA;

class FormatArg {
public:
    enum class Kind { None, Int, UInt, Double, Wide, Narrow, Pointer };

    FormatArg() = default;
    template <class T>
    requires std::integral<T> FormatArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Int;
            m_int = static_cast<std::int64_t>(v);
        } else {
            m_kind = Kind::UInt;
            m_uint = static_cast<std::uint64_t>(v);
        }
    }
    template <class T>
    requires std::is_enum_v<T> FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(float v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(long double v) : m_kind(Kind::Double), m_double(static_cast<double>(v)) {}
    FormatArg(const wchar_t* s) : m_kind(Kind::Wide), m_wide(s) {}
    FormatArg(const char* s) : m_kind(Kind::Narrow), m_narrow(s) {}
    FormatArg(const std::wstring& s) : m_kind(Kind::Wide), m_wide(s.c_str()), m_length(s.size()) {}
    FormatArg(const std::string& s) : m_kind(Kind::Narrow), m_narrow(s.c_str()), m_length(s.size()) {}
    FormatArg(const CString& s);   // defined in String.h
    FormatArg(const CStringA& s);  // defined in String.h
    FormatArg(const void* p) : m_kind(Kind::Pointer), m_pointer(p) {}
    FormatArg(std::nullptr_t) : m_kind(Kind::Pointer), m_pointer(nullptr) {}

    Kind kind() const { return m_kind; }
    std::int64_t AsInt() const;
    std::uint64_t AsUInt() const { return static_cast<std::uint64_t>(AsInt()); }
    double AsDouble() const;
    // Text of a string argument (null for a null pointer); length npos means "up to the NUL".
    const wchar_t* Wide() const { return m_wide; }
    const char* Narrow() const { return m_narrow; }
    size_t Length() const { return m_length; }
    const void* Pointer() const { return m_pointer; }

private:
    Kind m_kind = Kind::None;
    union {
        std::int64_t m_int = 0;
        std::uint64_t m_uint;
        double m_double;
        const wchar_t* m_wide;
        const char* m_narrow;
        const void* m_pointer;
    };
    size_t m_length = std::string::npos;
};

std::wstring FormatWide(const wchar_t* format, std::span<const FormatArg> args);
std::string FormatNarrow(const char* format, std::span<const FormatArg> args);

// FormatText(L"%s=%d", name, value) -> std::wstring.
template <class... Args>
std::wstring FormatText(const wchar_t* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return FormatWide(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

// FormatText("%s=%d", name, value) -> std::string (bytes; wide arguments go through the ANSI code page).
template <class... Args>
std::string FormatText(const char* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return FormatNarrow(format, std::span<const FormatArg>(list, sizeof...(Args)));
}
