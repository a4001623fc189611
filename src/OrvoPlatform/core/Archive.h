// CArchive: the class library's archive over a byte buffer in memory, with its little-endian
// numbers and its string form. A string is a length prefix and the characters: one byte when the
// length is below 255; else 0xFF and a 16-bit length when below 0xFFFE; else 0xFF, 0xFFFF and a
// 32-bit length (and 0xFFFFFFFF and a 64-bit length beyond that). A UTF-16 string is marked by
// 0xFF 0xFFFE in front of its length, which counts UTF-16 units.
//
// An archive is used by one thread at a time; the buffer must outlive it.
#pragma once

#include <cstddef>
#include <vector>

#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

// An archive used against its mode, or read past its end.
class CArchiveException : public CException {
public:
    enum Cause { none = 0, genericException, readOnly, endOfFile, writeOnly, badIndex };

    explicit CArchiveException(Cause cause);
    ~CArchiveException() override;

    Cause m_cause;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // Storing appends to buffer; loading reads buffer from its start.
    CArchive(std::vector<BYTE>& buffer, Mode mode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }
    // Bytes left to read.
    size_t GetRemaining() const { return m_buffer.size() - m_read; }

    // Raw bytes. Write throws readOnly on a loading archive. Read throws writeOnly on a storing
    // archive and endOfFile, consuming nothing, when fewer than size bytes are left.
    void Write(const void* data, size_t size);
    void Read(void* data, size_t size);

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(WORD value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(ULONGLONG value);
    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(ULONGLONG& value);

    // The bytes of an 8-bit string.
    CArchive& operator<<(const CStringA& text);
    // A UTF-16 string (marked), characters above U+FFFF as surrogate pairs.
    CArchive& operator<<(const CString& text);
    // Either form; a UTF-16 string is converted to the ANSI code page. A length beyond the bytes
    // left throws endOfFile and leaves text unchanged.
    CArchive& operator>>(CStringA& text);
    // Either form; an 8-bit string is decoded from the ANSI code page.
    CArchive& operator>>(CString& text);

    // The length prefix of a string of length characters.
    void WriteStringLength(ULONGLONG length, bool unicode);
    // Reads a length prefix; charSize becomes 1 for an 8-bit and 2 for a UTF-16 string.
    ULONGLONG ReadStringLength(int& charSize);

private:
    template <class T>
    CArchive& WriteLittle(T value);
    template <class T>
    CArchive& ReadLittle(T& value);
    // Reads a string's bytes after its prefix (length units of charSize bytes).
    std::vector<BYTE> ReadStringBytes(int& charSize);

    std::vector<BYTE>& m_buffer;
    Mode m_mode;
    size_t m_read = 0;
};
