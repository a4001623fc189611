// The packet buffer and the message framing.
#include "OrvoNetLib/OXPacket.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoNetLib/OXMessage.h"

namespace {

// Stores typed values in a growing byte buffer and turns packets and messages into streams and
// back. Every Put method ends in PutPacketData, which appends at the write position; reads check
// Readable and advance a separate read position, so values must be read in the order they were
// written. Numbers are little-endian whatever the machine. COXMessage adds its header, checksum
// and encryption around the same buffer, using a key that all messages share behind a mutex.
// ToStream writes a leading count word that FromStream does not expect, so the receiver takes it
// off first.
void StoreLe32(char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t LoadLe32(const char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

// Writes the low size bytes of value, lowest first; size must not exceed 8. PutInt(-2) arrives as
// 0xFFFFFFFE and is stored as FE FF FF FF.
template <typename T>
int PutLe(COXPacket& packet, T value, int size) {
    char bytes[8];
    const auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return packet.PutPacketData(bytes, size);
}

std::uint64_t FromLe(const unsigned char* bytes, int size) {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return v;
}

std::mutex& KeyMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the shared key, so callers hold KeyMutex for as long as they use it.
CStringA& KeyText() {
    static CStringA key("tremolavzug");
    return key;
}

}  // namespace

// The copy's write position is the end of the copied bytes, so later puts append there. The read
// position is carried over, and the copy continues reading where the source stands.
COXPacket::COXPacket(const COXPacket& other) {
    if (other.m_nDataLength > 0)
        PutPacketData(other.m_pData, other.m_nDataLength);
    m_nReadPos = other.m_nReadPos;
}

COXPacket& COXPacket::operator=(const COXPacket& other) {
    // Without this test a self-assignment would free the bytes it is about to copy.
    if (this != &other) {
        ReleaseData();
        if (other.m_nDataLength > 0)
            PutPacketData(other.m_pData, other.m_nDataLength);
        m_nReadPos = other.m_nReadPos;
    }
    return *this;
}

COXPacket::~COXPacket() {
    delete[] m_pData;
}

void COXPacket::ReleaseData() {
    delete[] m_pData;
    m_pData = nullptr;
    m_nDataLength = m_nWritePos = m_nReadPos = m_nCapacity = 0;
}

// Makes room for size bytes in total by doubling from 64: a request for 200 goes 64, 128, 256. The
// sum is kept in a long long so that doubling cannot overflow, then capped at INT_MAX, which still
// covers any int size. If the allocation fails, the old buffer and its content stay as they were.
int COXPacket::Reserve(int size) {
    if (size <= m_nCapacity)
        return 1;
    long long capacity = m_nCapacity > 0 ? m_nCapacity : 64;
    while (capacity < size)
        capacity *= 2;
    if (capacity > INT_MAX)
        capacity = INT_MAX;
    char* fresh = new (std::nothrow) char[static_cast<size_t>(capacity)];
    if (!fresh)
        return 0;
    if (m_nDataLength > 0)
        std::memcpy(fresh, m_pData, static_cast<size_t>(m_nDataLength));
    delete[] m_pData;
    m_pData = fresh;
    m_nCapacity = static_cast<int>(capacity);
    return 1;
}

// True when size unread bytes remain. With 10 bytes stored and 8 read, 2 can be read but 4 cannot.
int COXPacket::Readable(int size) const {
    return m_pData && m_nDataLength > 0 && size > 0 && m_nReadPos >= 0 && m_nDataLength - m_nReadPos >= size;
}

int COXPacket::PutPacketData(const void* bytes, int length) {
    // The limit is tested by subtraction because the sum itself could overflow. A length of 0
    // counts as a failure.
    if (!bytes || length <= 0 || m_nWritePos > INT_MAX - length)
        return 0;
    if (!Reserve(m_nWritePos + length))
        return 0;
    std::memcpy(m_pData + m_nWritePos, bytes, static_cast<size_t>(length));
    m_nWritePos += length;
    if (m_nWritePos > m_nDataLength)
        m_nDataLength = m_nWritePos;
    return 1;
}

// Reads everything asked for or nothing; on failure neither the buffer nor the read position
// changes.
int COXPacket::GetPacketData(void* buffer, int length) {
    if (!buffer || !Readable(length))
        return 0;
    std::memcpy(buffer, m_pData + m_nReadPos, static_cast<size_t>(length));
    m_nReadPos += length;
    return 1;
}

int COXPacket::PutInt(int value) {
    return PutLe(*this, static_cast<std::uint32_t>(value), 4);
}

int COXPacket::GetInt(int& value) {
    unsigned char bytes[4];
    if (!GetPacketData(bytes, 4))
        return 0;
    value = static_cast<int>(static_cast<std::uint32_t>(FromLe(bytes, 4)));
    return 1;
}

// Gives 0 for a stored zero and for a failed read alike. Use the overload with a reference where
// the difference matters.
int COXPacket::GetInt() {
    int value = 0;
    GetInt(value);
    return value;
}

int COXPacket::PutFloat(float value) {
    std::uint32_t bits;
    // The bits are copied instead of converted, so the value survives exactly: 1.0f is 0x3F800000
    // and is stored as 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    return PutLe(*this, bits, 4);
}

int COXPacket::GetFloat(float& value) {
    unsigned char bytes[4];
    if (!GetPacketData(bytes, 4))
        return 0;
    const auto bits = static_cast<std::uint32_t>(FromLe(bytes, 4));
    std::memcpy(&value, &bits, 4);
    return 1;
}

float COXPacket::GetFloat() {
    float value = 0;
    GetFloat(value);
    return value;
}

int COXPacket::PutShort(short value) {
    return PutLe(*this, static_cast<std::uint16_t>(value), 2);
}

int COXPacket::GetShort(short& value) {
    unsigned char bytes[2];
    if (!GetPacketData(bytes, 2))
        return 0;
    value = static_cast<short>(static_cast<std::uint16_t>(FromLe(bytes, 2)));
    return 1;
}

int COXPacket::PutChar(char value) {
    return PutPacketData(&value, 1);
}

int COXPacket::GetChar(char& value) {
    return GetPacketData(&value, 1);
}

int COXPacket::PutULONGLONG(std::uint64_t value) {
    return PutLe(*this, value, 8);
}

int COXPacket::GetULONGLONG(std::uint64_t& value) {
    unsigned char bytes[8];
    if (!GetPacketData(bytes, 8))
        return 0;
    value = FromLe(bytes, 8);
    return 1;
}

int COXPacket::PutString(const CString& text) {
    const CStringA bytes = text.ToAnsi();
    // The prefix counts the converted bytes, not the characters of text. "abc" becomes 03 00 00 00
    // 61 62 63.
    PutInt(bytes.GetLength());
    return PutPacketData(bytes.GetString(), bytes.GetLength());
}

int COXPacket::GetString(CString& text) {
    int count = 0;
    if (!GetInt(count) || count < 0)
        return 0;
    if (count == 0) {
        text.Empty();
        return 1;
    }
    // The count comes from the stream, so it is checked against the bytes that are left before it
    // is used as a length.
    if (!Readable(count))
        return 0;
    text = CString::FromAnsi(std::string_view(m_pData + m_nReadPos, static_cast<size_t>(count)));
    m_nReadPos += count;
    return 1;
}

CString COXPacket::GetString() {
    CString text;
    GetString(text);
    return text;
}

// Dates travel as strings, so fractions of a second are not kept. A null date is written as empty
// text.
int COXPacket::PutOleDateTime(const COleDateTime& value) {
    if (value.GetStatus() == COleDateTime::null)
        return PutString(CString());
    if (value.GetStatus() != COleDateTime::valid)
        return PutString(CString(L"Invalid DateTime"));
    return PutString(value.Format(L"%Y-%m-%d %H:%M:%S"));
}

int COXPacket::GetOleDateTime(COleDateTime& value) {
    CString text;
    if (!GetString(text))
        return 0;
    return value.ParseDateTime(text) ? 1 : 0;
}

COleDateTime COXPacket::GetOleDateTime() {
    COleDateTime value;
    GetOleDateTime(value);
    return value;
}

int COXPacket::GetPacketSize() const {
    return m_nDataLength;
}

int COXPacket::ToStream(char* buffer, int& length) {
    if (!m_pData || m_nDataLength <= 0)
        return 0;
    const int needed = m_nDataLength + 4;
    // A caller can ask for the size by passing a null buffer: length then holds the bytes needed,
    // 14 for a payload of 10. An empty packet also answers 0 but leaves length alone.
    if (!buffer || length < needed) {
        length = needed;
        return 0;
    }
    StoreLe32(buffer, static_cast<std::uint32_t>(m_nDataLength));
    std::memcpy(buffer + 4, m_pData, static_cast<size_t>(m_nDataLength));
    length = needed;
    return 1;
}

// Replaces the content with bytes, all of which are taken as payload. A length of 0 succeeds and
// leaves the packet empty.
int COXPacket::FromStream(const char* bytes, int length) {
    ReleaseData();
    if (length < 0 || (!bytes && length > 0))
        return 0;
    if (length == 0)
        return 1;
    if (!PutPacketData(bytes, length)) {
        ReleaseData();
        return 0;
    }
    m_nReadPos = 0;
    return 1;
}

COXMessage::COXMessage() = default;

// Words 1 to 3 are not touched: SetMessageFlag sets the flags, while ToStream fills in the count
// and the checksum.
void COXMessage::SetHeader(int word0, int slotSessionId, int word4, int word5, int word6) {
    m_header[0] = word0;
    m_nSlotSessionId = slotSessionId;
    m_header[4] = word4;
    m_header[5] = word5;
    m_header[6] = word6;
}

int COXMessage::GetHeaderWord(int index) const {
    return index >= 0 && index < 7 ? m_header[index] : 0;
}

void COXMessage::SetMessageKey(const CStringA& key) {
    std::lock_guard<std::mutex> lock(KeyMutex());
    KeyText() = key;
}

CStringA COXMessage::GetMessageKey() {
    std::lock_guard<std::mutex> lock(KeyMutex());
    return KeyText();
}

int COXMessage::GetPacketSize() const {
    return m_nDataLength + 32;
}

std::uint32_t COXMessage::Checksum(const unsigned char* bytes, int length) {
    // The table is built on the first call; initialisation of a local static is thread-safe.
    static const auto table = [] {
        struct Table {
            std::uint32_t t[256];
        } result{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            result.t[i] = c;
        }
        return result;
    }();
    std::uint32_t h = 0;
    // The top byte of h selects the table entry. Entry 0 is 0, so the first four bytes are just
    // shifted in; from the fifth on, the byte pushed out is folded back. For 01 00 00 00 00, h is
    // 0x01000000 after four bytes and becomes entry 1, 0x77073096, after the fifth.
    for (int i = 0; bytes && i < length; ++i)
        h = ((h << 8) | bytes[i]) ^ table.t[h >> 24];
    return h;
}

int COXMessage::ToStream(char* buffer, int& length) {
    const auto* plain = reinterpret_cast<const unsigned char*>(m_pData);
    const int n = m_pData ? m_nDataLength : 0;
    const bool encrypt = (GetMessageFlag() & kFlagEncrypted) && n > 0;
    // Rounds up to whole 8-byte DES blocks. A payload of 13 bytes takes 16 on the stream, so the
    // buffer needs 48 and the count words say 44.
    const int onStream = encrypt ? (n + 7) / 8 * 8 : n;
    if (onStream > INT_MAX - 32)
        return 0;
    const int needed = onStream + 32;
    if (!buffer || length < needed) {
        length = needed;
        return 0;
    }
    // An empty payload has checksum 0. For other payloads without the checksum flag, word 3 goes
    // out as it stands.
    if (n == 0) {
        m_header[3] = 0;
    } else if (GetMessageFlag() & kFlagChecksum) {
        if (encrypt && onStream != n) {
            // The checksum covers the zero-padded payload the reader decrypts.
            unsigned char* padded = new unsigned char[static_cast<size_t>(onStream)]();
            std::memcpy(padded, plain, static_cast<size_t>(n));
            m_header[3] = static_cast<int>(Checksum(padded, onStream));
            delete[] padded;
        } else {
            m_header[3] = static_cast<int>(Checksum(plain, n));
        }
    }
    if (encrypt) {
        const CStringA key = GetMessageKey();
        unsigned char* cipher = nullptr;
        const int written = DataEncrypt::COXDataEncrypt::EncryptDataByDes(
            plain, n, reinterpret_cast<const unsigned char*>(key.GetString()), key.GetLength(), &cipher);
        // The buffer size and count words were worked out from onStream, so a ciphertext of
        // another length cannot be sent. Nothing has been written to buffer yet at this point.
        if (written != onStream || !cipher) {
            delete[] cipher;
            return 0;
        }
        std::memcpy(buffer + 32, cipher, static_cast<size_t>(onStream));
        delete[] cipher;
    } else if (n > 0) {
        std::memcpy(buffer + 32, plain, static_cast<size_t>(n));
    }
    // Set before the header is written, since the same value goes out twice: as the leading count
    // word and as header word 2.
    m_header[2] = onStream + kHeaderSize;
    StoreLe32(buffer, static_cast<std::uint32_t>(m_header[2]));
    for (int i = 0; i < 7; ++i)
        StoreLe32(buffer + 4 + 4 * i, static_cast<std::uint32_t>(m_header[i]));
    length = needed;
    return 1;
}

int COXMessage::FromStream(const char* bytes, int length) {
    ReleaseData();
    if (!bytes || length < kHeaderSize)
        return 0;
    for (int i = 0; i < 7; ++i)
        m_header[i] = static_cast<int>(LoadLe32(bytes + 4 * i));
    const int n = length - kHeaderSize;
    // Word 2 counts header and payload without the leading count word, which is exactly what
    // length has to be here. For the 13-byte encrypted payload both are 44, leaving n at 16.
    if (m_header[2] != length)
        return 0;
    if (n == 0)
        return 1;
    const auto* payload = reinterpret_cast<const unsigned char*>(bytes + kHeaderSize);
    if (GetMessageFlag() & kFlagEncrypted) {
        if (n % 8 != 0)
            return 0;
        const CStringA key = GetMessageKey();
        unsigned char* plain = nullptr;
        const int got = DataEncrypt::COXDataEncrypt::DecryptDataByDes(
            payload, n, reinterpret_cast<const unsigned char*>(key.GetString()), key.GetLength(), &plain);
        // The decrypted block is copied into the packet and then freed on either outcome, so the
        // checks that follow must use m_pData.
        const int ok = got == n && plain && PutPacketData(plain, n);
        delete[] plain;
        if (!ok) {
            ReleaseData();
            return 0;
        }
    } else if (!PutPacketData(payload, n)) {
        ReleaseData();
        return 0;
    }
    // Runs after decryption because the sender's checksum covers the plain payload including its
    // zero padding. A mismatch, as a wrong key would normally cause, empties the packet.
    if ((GetMessageFlag() & kFlagChecksum) &&
        static_cast<int>(Checksum(reinterpret_cast<const unsigned char*>(m_pData), n)) != m_header[3]) {
        ReleaseData();
        return 0;
    }
    m_nReadPos = 0;
    return 1;
}

// Differs from assignment in that reading starts again at the first byte. Passing the message
// itself changes nothing, not even the read position.
void COXMessage::FromMessage(const COXMessage& other) {
    if (this == &other)
        return;
    COXPacket::operator=(other);
    for (int i = 0; i < 7; ++i)
        m_header[i] = other.m_header[i];
    m_nSlotSessionId = other.m_nSlotSessionId;
    m_nReadPos = 0;
}
