/*
 * Stores numbers and strings in a byte vector and reads them back in the same order. Everything
 * passes through Write, which appends at the end, or Read, which advances m_read, so the checks of
 * mode and remaining bytes sit in those two alone. Strings add a length prefix that also tells the
 * character size, and loading follows that prefix rather than the type of the target. Failures are
 * thrown as CArchiveException.
 */
#include "OrvoPlatform/core/Archive.h"

#include <cstring>
#include <string>

#include "OrvoPlatform/core/CodePage.h"

namespace {

const wchar_t* CauseText(CArchiveException::Cause cause) {
    switch (cause) {
        case CArchiveException::none:
            return L"No error occurred.";
        case CArchiveException::readOnly:
            return L"Tried to write into an archive opened for loading.";
        case CArchiveException::endOfFile:
            return L"Reached end of archive while reading.";
        case CArchiveException::writeOnly:
            return L"Tried to read from an archive opened for storing.";
        case CArchiveException::badIndex:
            return L"Invalid archive format.";
        default:
            return L"Unspecified archive error.";
    }
}

}  // namespace

CArchiveException::CArchiveException(Cause cause) : CException(CauseText(cause)), m_cause(cause) {}
CArchiveException::~CArchiveException() = default;

CArchive::CArchive(std::vector<BYTE>& buffer, Mode mode) : m_buffer(buffer), m_mode(mode) {}

void CArchive::Write(const void* data, size_t size) {
    if (!IsStoring())
        throw CArchiveException(CArchiveException::readOnly);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
}

void CArchive::Read(void* data, size_t size) {
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
    if (size > GetRemaining())
        throw CArchiveException(CArchiveException::endOfFile);
    // An empty string reads into an empty vector, whose data() may be null, so memcpy is not
    // called for size 0.
    if (size > 0)
        std::memcpy(data, m_buffer.data() + m_read, size);
    m_read += size;
}

template <class T>
CArchive& CArchive::WriteLittle(T value) {
    BYTE bytes[sizeof(T)];
    // Shifting instead of copying memory makes the result independent of the host's byte order:
    // WORD 0x1234 is stored as 34 12.
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    Write(bytes, sizeof(T));
    return *this;
}

template <class T>
CArchive& CArchive::ReadLittle(T& value) {
    BYTE bytes[sizeof(T)];
    Read(bytes, sizeof(T));
    T result = 0;
    // The byte is widened to T before the shift, since a ULONGLONG needs shifts of up to 56 bits.
    // The caller's value is set only after Read has succeeded.
    for (size_t i = 0; i < sizeof(T); ++i)
        result |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    value = result;
    return *this;
}

CArchive& CArchive::operator<<(BYTE value) {
    return WriteLittle(value);
}
CArchive& CArchive::operator<<(WORD value) {
    return WriteLittle(value);
}
CArchive& CArchive::operator<<(DWORD value) {
    return WriteLittle(value);
}
CArchive& CArchive::operator<<(ULONGLONG value) {
    return WriteLittle(value);
}
CArchive& CArchive::operator>>(BYTE& value) {
    return ReadLittle(value);
}
CArchive& CArchive::operator>>(WORD& value) {
    return ReadLittle(value);
}
CArchive& CArchive::operator>>(DWORD& value) {
    return ReadLittle(value);
}
CArchive& CArchive::operator>>(ULONGLONG& value) {
    return ReadLittle(value);
}

// The largest value of each width announces the next wider one, so 300 is stored as FF 2C 01.
// Length 0xFFFE also skips the 16-bit form, where it would be read as the UTF-16 marker.
void CArchive::WriteStringLength(ULONGLONG length, bool unicode) {
    if (unicode)
        *this << BYTE(0xFF) << WORD(0xFFFE);
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << BYTE(0xFF) << static_cast<WORD>(length);
    } else if (length < 0xFFFFFFFF) {
        *this << BYTE(0xFF) << WORD(0xFFFF) << static_cast<DWORD>(length);
    } else {
        *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(0xFFFFFFFF) << length;
    }
}

// Mirrors WriteStringLength. Called directly, it does not rewind when the prefix is cut short;
// ReadStringBytes does that for the string operators.
ULONGLONG CArchive::ReadStringLength(int& charSize) {
    charSize = 1;
    BYTE byteLength;
    *this >> byteLength;
    if (byteLength < 0xFF)
        return byteLength;
    WORD wordLength;
    *this >> wordLength;
    // After the marker the length starts again at one byte: FF FE FF 05 means five UTF-16 units.
    if (wordLength == 0xFFFE) {
        charSize = 2;
        *this >> byteLength;
        if (byteLength < 0xFF)
            return byteLength;
        *this >> wordLength;
    }
    if (wordLength < 0xFFFF)
        return wordLength;
    DWORD dwordLength;
    *this >> dwordLength;
    if (dwordLength < 0xFFFFFFFF)
        return dwordLength;
    ULONGLONG longLength;
    *this >> longLength;
    return longLength;
}

std::vector<BYTE> CArchive::ReadStringBytes(int& charSize) {
    // A string cut short consumes nothing; its length is checked before anything is allocated.
    size_t start = m_read;
    try {
        ULONGLONG length = ReadStringLength(charSize);
        // Dividing the bytes left avoids the overflow that multiplying a huge stored length could
        // cause. With 10 bytes left and charSize 2, up to 5 units pass.
        if (length > GetRemaining() / static_cast<size_t>(charSize))
            throw CArchiveException(CArchiveException::endOfFile);
        std::vector<BYTE> bytes(static_cast<size_t>(length) * charSize);
        Read(bytes.data(), bytes.size());
        return bytes;
    } catch (const CArchiveException&) {
        // Goes back to before the prefix, not just before the characters.
        m_read = start;
        throw;
    }
}

namespace {

// Expects an even number of bytes, which ReadStringBytes ensures for charSize 2. The low byte
// comes first: AC 20 gives U+20AC.
std::wstring Utf16LeToWide(const std::vector<BYTE>& bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return Utf16ToWide(units);
}

}  // namespace

CArchive& CArchive::operator<<(const CStringA& text) {
    WriteStringLength(static_cast<ULONGLONG>(text.GetLength()), false);
    Write(text.GetString(), static_cast<size_t>(text.GetLength()));
    return *this;
}

CArchive& CArchive::operator<<(const CString& text) {
    // Converted before the prefix is written because the length counts units, not wide characters:
    // U+1F600 is one wide character but counts as 2.
    std::u16string units = WideToUtf16(text.view());
    WriteStringLength(units.size(), true);
    for (char16_t unit : units)
        *this << static_cast<WORD>(unit);
    return *this;
}

CArchive& CArchive::operator>>(CStringA& text) {
    int charSize = 1;
    std::vector<BYTE> bytes = ReadStringBytes(charSize);
    if (charSize == 2)
        text = CString(Utf16LeToWide(bytes)).ToAnsi();
    else
        text = CStringA(std::string(bytes.begin(), bytes.end()));
    return *this;
}

CArchive& CArchive::operator>>(CString& text) {
    int charSize = 1;
    std::vector<BYTE> bytes = ReadStringBytes(charSize);
    if (charSize == 2)
        text = CString(Utf16LeToWide(bytes));
    else
        text = CString::FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return *this;
}
