// COXPacket and COXMessage: the stream forms, the checks of received streams and the
// framing of encrypted payloads of any length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OrvoNetLib/OXMessage.h"
#include "OrvoNetLib/OXPacket.h"
#include "common/TimeRatio.h"

namespace {

// Uses the two-step protocol of ToStream: a null buffer makes it return 0 and report the size
// needed, then a buffer of that size is filled and 1 returned.
std::vector<unsigned char> Stream(COXPacket& packet) {
    int length = 0;
    EXPECT_EQ(packet.ToStream(nullptr, length), 0);
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    EXPECT_EQ(packet.ToStream(reinterpret_cast<char*>(bytes.data()), length), 1);
    EXPECT_EQ(static_cast<size_t>(length), bytes.size());
    return bytes;
}

// Reads a little-endian 32-bit value. Offsets count from the start of the full stream, so they are
// 4 higher than the same field's offset in the header alone.
int Word(const std::vector<unsigned char>& bytes, size_t offset) {
    return static_cast<int>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                            static_cast<unsigned>(bytes[offset + 3]) << 24);
}

// The stream without its count word, as the server's framing hands it on.
int Receive(COXMessage& message, const std::vector<unsigned char>& stream) {
    return message.FromStream(reinterpret_cast<const char*>(stream.data()) + 4,
                              static_cast<int>(stream.size()) - 4);
}

TEST(Packet, ValuesStreamInTheirWireForm) {
    COXPacket packet;
    EXPECT_EQ(packet.PutInt(1), 1);
    EXPECT_EQ(packet.PutString(CString(L"ab")), 1);
    EXPECT_EQ(packet.PutChar(7), 1);
    // The leading count is 11 and leaves itself out: 4 bytes for the integer, 4 for the string's
    // own count, 2 for its text and 1 for the char.
    const std::vector<unsigned char> expected = {11, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 7};
    EXPECT_EQ(Stream(packet), expected);

    COXPacket copy(packet);
    COXPacket other;
    other = packet;
    // Appending to the source after copying shows that the copies have their own data: with a
    // shared buffer their size would be 15, not 11.
    packet.PutInt(5);
    for (COXPacket* p : {&copy, &other}) {
        EXPECT_EQ(p->GetPacketSize(), 11);
        EXPECT_EQ(p->GetInt(), 1);
        EXPECT_EQ(p->GetString(), CString(L"ab"));
        char c = 0;
        EXPECT_EQ(p->GetChar(c), 1);
        EXPECT_EQ(c, 7);
        // All 11 bytes have been read, so a further read must report failure.
        EXPECT_EQ(p->GetChar(c), 0);
    }

    COXPacket typed;
    typed.PutShort(-2);
    typed.PutFloat(1.5f);
    typed.PutULONGLONG(0x0102030405060708ull);
    typed.PutOleDateTime(COleDateTime(2024, 2, 29, 13, 5, 9));
    short s = 0;
    std::uint64_t u = 0;
    EXPECT_EQ(typed.GetShort(s), 1);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(typed.GetFloat(), 1.5f);
    EXPECT_EQ(typed.GetULONGLONG(u), 1);
    EXPECT_EQ(u, 0x0102030405060708ull);
    const COleDateTime when = typed.GetOleDateTime();
    EXPECT_EQ(when.Format(L"%Y-%m-%d %H:%M:%S"), CString(L"2024-02-29 13:05:09"));
}

// Each row starts with a 4-byte count. A rejected count is still consumed, leaving the read
// position at 4, while the target string stays untouched. The count 0x7FFFFFFF is the largest int,
// so adding it to the position would overflow instead of exceeding the packet's size.
TEST(Packet, GetStringCounts) {
    struct Row {
        const char* name;
        std::vector<unsigned char> bytes;
        int result;
        int readPosAfter;
    } rows[] = {
        {"count -1", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 0, 4},
        {"count 0", {0, 0, 0, 0}, 1, 4},
        {"count past the end", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}, 0, 4},
        {"count of the bytes left", {2, 0, 0, 0, 'a', 'b'}, 1, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXPacket packet;
        packet.PutPacketData(row.bytes.data(), static_cast<int>(row.bytes.size()));
        CString text(L"before");
        EXPECT_EQ(packet.GetString(text), row.result);
        if (row.result)
            EXPECT_EQ(text.GetLength(), row.readPosAfter - 4);
        else
            EXPECT_EQ(text, CString(L"before"));
        // What is left after the call shows where the read position stands.
        char rest[8];
        // Asks for exactly the bytes that should remain. For "count -1" that is 5 - 4 = 1 byte,
        // which succeeds; for the last row it is 6 - 6 = 0, and a request for nothing returns 0.
        EXPECT_EQ(packet.GetPacketData(rest, static_cast<int>(row.bytes.size()) - row.readPosAfter),
                  row.readPosAfter < static_cast<int>(row.bytes.size()) ? 1 : 0);
    }
}

TEST(Packet, ToStreamIntoTooSmallABuffer) {
    COXPacket packet;
    char buffer[8] = {};
    int length = sizeof buffer;
    EXPECT_EQ(packet.ToStream(buffer, length), 0);  // empty packet
    packet.PutInt(1);
    packet.PutInt(2);
    length = sizeof buffer;
    // The fill pattern would reveal a partial write. Two integers need 4 + 2 * 4 = 12 bytes, so
    // the 8-byte buffer must be refused untouched and length raised to 12.
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(packet.ToStream(buffer, length), 0);
    EXPECT_EQ(length, 12);
    for (char c : buffer)
        EXPECT_EQ(c, 0x55);

    COXMessage message;
    message.PutInt(1);
    // One byte short on purpose: the count word, a 28-byte header and one integer make 4 + 28 + 4
    // = 36.
    length = 35;
    char small[35];
    EXPECT_EQ(message.ToStream(small, length), 0);
    EXPECT_EQ(length, 36);
}

// A message without payload streams as 32 bytes: the count word and seven header words. The length
// 28 appears twice, as the count at offset 0 and inside the header at offset 12.
TEST(Message, StreamsAndChecks) {
    COXMessage empty;
    empty.SetHeader(9, 77, 4, 5, 6);
    std::vector<unsigned char> stream = Stream(empty);
    ASSERT_EQ(stream.size(), 32u);
    EXPECT_EQ(Word(stream, 0), 28);
    EXPECT_EQ(Word(stream, 4), 9);
    EXPECT_EQ(Word(stream, 12), 28);
    EXPECT_EQ(Word(stream, 20), 4);
    EXPECT_EQ(Word(stream, 28), 6);

    struct ChecksumRow {
        const char* text;
        std::uint32_t expected;
    } sums[] = {{"abc", 0x00616263u}, {"123456789", 0x4D3A139Eu}};
    for (const ChecksumRow& row : sums) {
        SCOPED_TRACE(row.text);
        COXMessage message;
        message.SetMessageFlag(COXMessage::kFlagChecksum);
        message.PutPacketData(row.text, static_cast<int>(std::strlen(row.text)));
        stream = Stream(message);
        // The checksum is the header word at stream offset 16. For "abc" it equals the bytes 61 62
        // 63 read as one number, first byte highest.
        EXPECT_EQ(static_cast<std::uint32_t>(Word(stream, 16)), row.expected);

        COXMessage received;
        EXPECT_EQ(Receive(received, stream), 1);
        EXPECT_EQ(received.GetPacketSize() - 32, static_cast<int>(std::strlen(row.text)));
        // The payload starts at index 32, so this flips one bit in its second character. The
        // header still holds the old checksum, and the read must fail.
        stream[33] ^= 1;
        EXPECT_EQ(Receive(received, stream), 0);
        EXPECT_EQ(received.GetPacketSize(), 32);  // a failed read leaves no payload
    }

    COXMessage received;
    std::vector<unsigned char> header(28, 0);
    // One byte less than the header is refused before any field can matter.
    EXPECT_EQ(received.FromStream(reinterpret_cast<const char*>(header.data()), 27), 0);
    // This buffer has no count word, so the header's length field is at offset 8 here, not 12. The
    // value 28 matches the bytes given and is accepted; 29, tried below, promises one byte more
    // than arrived and is refused.
    header[8] = 28;
    EXPECT_EQ(received.FromStream(reinterpret_cast<const char*>(header.data()), 28), 1);
    EXPECT_EQ(received.GetPacketSize(), 32);
    header[8] = 29;
    EXPECT_EQ(received.FromStream(reinterpret_cast<const char*>(header.data()), 28), 0);
}

TEST(Message, EncryptedRoundTrips) {
    struct Row {
        const char* name;
        int length;
        unsigned flags;
    } rows[] = {
        {"16 bytes, encrypted", 16, 1},
        {"16 bytes, encrypted with checksum", 16, 3},
        {"13 bytes, encrypted", 13, 1},
        {"13 bytes, encrypted with checksum", 13, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string payload;
        for (int i = 0; i < row.length; ++i)
            payload += static_cast<char>('A' + i);
        COXMessage message;
        message.SetMessageFlag(row.flags);
        message.SetHeader(1, 2, 3, 4, 5);
        message.PutPacketData(payload.data(), row.length);
        const std::vector<unsigned char> stream = Stream(message);
        // Encrypted payloads are rounded up to blocks of 8: 13 gives 20 / 8 * 8 = 16, and 16 gives
        // 23 / 8 * 8 = 16, so both lengths make a 48-byte stream.
        const int onStream = (row.length + 7) / 8 * 8;
        ASSERT_EQ(stream.size(), static_cast<size_t>(onStream + 32));
        EXPECT_EQ(Word(stream, 0), onStream + 28);
        EXPECT_EQ(Word(stream, 12), onStream + 28);
        EXPECT_NE(std::string(reinterpret_cast<const char*>(stream.data()) + 32, 8), payload.substr(0, 8));

        COXMessage received;
        ASSERT_EQ(Receive(received, stream), 1);
        ASSERT_EQ(received.GetPacketSize() - 32, onStream);
        std::string back(static_cast<size_t>(onStream), '\0');
        received.GetPacketData(back.data(), onStream);
        // The receiver does not learn the original length: a 13-byte payload comes back as 16
        // bytes, the last three zero.
        EXPECT_EQ(back, payload + std::string(static_cast<size_t>(onStream - row.length), '\0'));
        // Word 6 is the last header word and holds the last argument of SetHeader.
        EXPECT_EQ(received.GetHeaderWord(6), 5);
    }
}

TEST(Message, MessageKeyChangesTheCiphertext) {
    COXMessage message;
    message.SetMessageFlag(COXMessage::kFlagEncrypted);
    message.PutPacketData("12345678", 8);
    const std::vector<unsigned char> before = Stream(message);
    // The key is static and so shared by all messages. The same message is streamed again under
    // the new key, which leaves the key as the only difference between the two streams.
    COXMessage::SetMessageKey(CStringA("another key"));
    const std::vector<unsigned char> after = Stream(message);
    COXMessage received;
    EXPECT_EQ(Receive(received, after), 1);
    // Puts back the key that was in force at the start, for the tests that follow and for reading
    // the first stream below. The check above is an EXPECT, so its failure cannot skip this line.
    COXMessage::SetMessageKey(CStringA("tremolavzug"));
    EXPECT_NE(before, after);
    EXPECT_EQ(Receive(received, before), 1);
    char back[8];
    received.GetPacketData(back, 8);
    EXPECT_EQ(std::string(back, 8), "12345678");
}

// Every append used to reallocate the whole buffer, so a packet built value by value took
// quadratic time. Doubling the count must not quadruple the time (a ratio within one run).
TEST(Packet, BuildingByValueIsLinear) {
    const double ratio = test_support::DoublingTimeRatio(
        [](size_t count) {
            COXPacket packet;
            for (size_t i = 0; i < count; ++i)
                packet.PutInt(static_cast<int>(i));
            EXPECT_EQ(packet.GetPacketSize(), static_cast<int>(count * 4));
        },
        500000, 3);
    // Doubling the count gives a ratio near 2 for linear work and near 4 for quadratic work; 3
    // separates them with room for noise.
    EXPECT_LT(ratio, 3.0);
}

}  // namespace
