// COXPacket: a growable byte buffer with typed appends and reads in the x86 representation
// (little-endian integers, IEEE 754 floats, texts as a 32-bit byte count and ANSI bytes), and
// its length-prefixed stream form (a 4-byte little-endian count n, then the n bytes).
//
// Puts answer 1 on success and 0 on failure; gets answer 1 and advance the read position, or
// answer 0 and leave value and position unchanged (GetString consumes its count word first).
// The buffer grows by doubling its capacity; GetPacketSize is the byte count. Copies copy the
// bytes. Not thread-safe: a packet belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/String.h"

class COXPacket {
public:
    COXPacket() = default;
    COXPacket(const COXPacket& other);
    COXPacket& operator=(const COXPacket& other);
    virtual ~COXPacket();

    int PutPacketData(const void* bytes, int length);
    int GetPacketData(void* buffer, int length);

    int PutInt(int value);
    int GetInt(int& value);
    int GetInt();
    int PutFloat(float value);
    int GetFloat(float& value);
    float GetFloat();
    int PutShort(short value);
    int GetShort(short& value);
    int PutChar(char value);
    int GetChar(char& value);
    int PutULONGLONG(std::uint64_t value);
    int GetULONGLONG(std::uint64_t& value);
    // An empty text writes the count 0 and answers 0.
    int PutString(const CString& text);
    // A negative count, or a count larger than the bytes left, answers 0 (nothing allocated).
    int GetString(CString& text);
    CString GetString();
    template <typename... Args>
    int PutStringEx(const wchar_t* format, const Args&... args) {
        return PutString(CString(FormatText(format, args...)));
    }
    // As "%Y-%m-%d %H:%M:%S"; a null date-time is the empty text, an invalid one
    // "Invalid DateTime".
    int PutOleDateTime(const COleDateTime& value);
    int GetOleDateTime(COleDateTime& value);
    COleDateTime GetOleDateTime();

    void Rewind() { m_nReadPos = 0; }
    const char* GetData() const { return m_pData; }

    // The number of bytes the packet holds.
    virtual int GetPacketSize() const;
    // Writes the stream into buffer, whose size is length. Answers 1 with the stream's size in
    // length; answers 0 and writes nothing when the packet is empty, or when buffer is null or
    // smaller than the stream (then length is the size needed).
    virtual int ToStream(char* buffer, int& length);
    // Replaces the bytes with a copy of the stream's data part (without its count word).
    virtual int FromStream(const char* bytes, int length);

protected:
    void ReleaseData();
    // Makes room for at least size bytes, keeping the content; 0 when it cannot.
    int Reserve(int size);
    int Readable(int size) const;

    char* m_pData = nullptr;
    int m_nDataLength = 0;
    int m_nWritePos = 0;
    int m_nReadPos = 0;
    int m_nCapacity = 0;
};
