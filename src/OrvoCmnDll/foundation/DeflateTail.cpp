// A raw deflate stream inflated for its last bytes.
#include "OrvoCmnDll/foundation/DeflateTail.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned kMaxBits = 15;

// A decoding table of 2^bits entries for codes of at most bits bits, indexed by the next bits of
// the stream: the symbol's payload (value << 16 | kind | extra bits) with the code length added
// to its low byte and set in bits 8-11, so that the low byte is every bit the symbol takes; 0
// where no code starts (an invalid code).
struct HuffmanTable {
    std::vector<std::uint32_t> entries;
    unsigned bits = 0;
    std::uint64_t mask = 0;
};

// The table of the code lengths, false for a set of lengths no inflater takes: too many codes of
// a length, or too few, unless complete is false and there is a single code of one bit.
bool BuildTable(const unsigned char* lengths, unsigned count, bool complete, const std::uint32_t* payloads,
                HuffmanTable& table) {
    unsigned counts[kMaxBits + 1] = {};
    for (unsigned s = 0; s < count; ++s)
        ++counts[lengths[s]];
    counts[0] = 0;
    unsigned longest = kMaxBits;
    while (longest > 0 && counts[longest] == 0)
        --longest;
    if (longest == 0) {  // no code at all: any use of it is invalid
        table.bits = 1;
        table.mask = 1;
        table.entries.assign(2, 0);
        return true;
    }
    int left = 1;
    for (unsigned length = 1; length <= kMaxBits; ++length) {
        left = left * 2 - static_cast<int>(counts[length]);
        if (left < 0)
            return false;
    }
    if (left > 0 && (complete || longest != 1))
        return false;
    unsigned next[kMaxBits + 1] = {};
    unsigned code = 0;
    for (unsigned length = 1; length <= kMaxBits; ++length) {
        code = (code + counts[length - 1]) << 1;
        next[length] = code;
    }
    table.bits = longest;
    table.mask = (std::uint64_t{1} << longest) - 1;
    table.entries.assign(std::size_t{1} << longest, 0);
    for (unsigned s = 0; s < count; ++s) {
        const unsigned length = lengths[s];
        if (length == 0)
            continue;
        unsigned c = next[length]++, reversed = 0;
        for (unsigned b = 0; b < length; ++b, c >>= 1)
            reversed = reversed << 1 | (c & 1);
        for (std::size_t at = reversed; at < table.entries.size(); at += std::size_t{1} << length)
            table.entries[at] = (payloads[s] + length) | length << 8;
    }
    return true;
}

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr unsigned char kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr unsigned char kCodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The kinds of a payload: a literal (or a code length's symbol), the block's end, a length or a
// distance with its extra bits in the low byte; none of them is an invalid symbol.
constexpr std::uint32_t kLiteral = 0x4000, kEnd = 0x2000, kCopy = 0x1000;

struct Payloads {
    std::uint32_t literals[288] = {}, distances[32] = {}, codes[19] = {};
    Payloads() {
        for (unsigned s = 0; s < 256; ++s)
            literals[s] = s << 16 | kLiteral;
        literals[256] = kEnd;
        for (unsigned s = 0; s < 29; ++s)
            literals[257 + s] = std::uint32_t{kLengthBase[s]} << 16 | kCopy | kLengthExtra[s];
        for (unsigned s = 0; s < 30; ++s)
            distances[s] = std::uint32_t{kDistanceBase[s]} << 16 | kCopy | kDistanceExtra[s];
        for (unsigned s = 0; s < 19; ++s)
            codes[s] = s << 16 | kLiteral;
    }
};

const Payloads& ThePayloads() {
    static const Payloads payloads;
    return payloads;
}

struct FixedTables {
    HuffmanTable literals, distances;
    FixedTables() {
        unsigned char lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        BuildTable(lengths, 288, true, ThePayloads().literals, literals);
        std::memset(lengths, 5, 32);
        BuildTable(lengths, 32, true, ThePayloads().distances, distances);
    }
};

// The stream's bits, lowest first, read in pieces into a buffer. Past the stream's end it reads
// zero bytes and counts them, so that a stream that needs them fails.
class BitReader {
public:
    explicit BitReader(const std::function<std::int64_t(unsigned char*, size_t)>& read)
        : m_read(read), m_buffer(kPiece + 8) {}

    // What a decoding loop keeps in registers while whole words are at hand: the bits, their
    // count and the next byte to load.
    struct Hand {
        std::uint64_t bits;
        unsigned count;
        const unsigned char* at;
    };
    // Loads whole words into hand while 8 bytes are left before end: at least 56 bits in hand.
    [[gnu::always_inline]] static bool RefillHand(Hand& hand, const unsigned char* end) {
        if (end - hand.at < 8)
            return false;
        std::uint64_t word;
        std::memcpy(&word, hand.at, 8);
        hand.bits |= word << hand.count;
        hand.at += (63 - hand.count) >> 3;
        hand.count |= 56;
        return true;
    }
    Hand Lend() const { return Hand{m_bits, m_count, m_buffer.data() + m_at}; }
    const unsigned char* End() const { return m_buffer.data() + m_end; }
    void Return(const Hand& hand) {
        const size_t at = static_cast<size_t>(hand.at - m_buffer.data());
        m_loaded += at - m_at;
        m_at = at;
        m_bits = hand.bits;
        m_count = hand.count;
    }

    // At least 56 bits in hand.
    [[gnu::always_inline]] bool Refill() {
        Hand hand = Lend();
        if (RefillHand(hand, End())) {
            Return(hand);
            return true;
        }
        return RefillSlowly();
    }
    std::uint64_t Peek() const { return m_bits; }
    unsigned Count() const { return m_count; }
    void Drop(unsigned bits) {
        m_bits >>= bits;
        m_count -= bits;
    }
    unsigned Take(unsigned bits) {
        const auto value = static_cast<unsigned>(m_bits & ((std::uint64_t{1} << bits) - 1));
        Drop(bits);
        return value;
    }
    // Bits of the stream before the next one.
    std::uint64_t Position() const { return m_loaded * 8 - m_count; }
    // Bits of the stream read so far, without the zeros read past its end.
    std::uint64_t ReadBits() const { return (m_loaded - m_padding) * 8; }
    bool Failed() const { return m_failed; }

private:
    static constexpr size_t kPiece = 65536;

    [[gnu::noinline]] bool RefillSlowly() {
        // Keep what is left, then read on behind it.
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, m_end - m_at);
        m_end -= m_at;
        m_at = 0;
        while (!m_ended && m_end < 8) {
            const std::int64_t n = m_read(m_buffer.data() + m_end, kPiece - m_end);
            if (n < 0) {
                m_failed = true;
                return false;
            }
            m_ended = n == 0;
            m_end += static_cast<size_t>(n);
        }
        if (m_end >= 8)
            return Refill();
        while (m_count <= 56) {
            std::uint64_t byte = 0;
            if (m_at < m_end)
                byte = m_buffer[m_at++];
            else
                ++m_padding;
            m_bits |= byte << m_count;
            m_count += 8;
            ++m_loaded;
        }
        return m_padding <= 8;  // more than a whole word of zeros: the stream ended early
    }

    const std::function<std::int64_t(unsigned char*, size_t)>& m_read;
    std::vector<unsigned char> m_buffer;
    size_t m_at = 0, m_end = 0;
    bool m_ended = false, m_failed = false;
    std::uint64_t m_bits = 0;
    unsigned m_count = 0;
    std::uint64_t m_loaded = 0, m_padding = 0;
};

// The next symbol of the table; false for an invalid code.
[[gnu::always_inline]] inline bool Decode(BitReader& bits, const HuffmanTable& table, unsigned& symbol) {
    const std::uint32_t entry = table.entries[bits.Peek() & table.mask];
    const unsigned length = entry & 0xFF;
    if (length == 0)
        return false;
    bits.Drop(length);
    symbol = entry >> 16;
    return true;
}

}  // namespace

DeflateTail InflateDeflateTail(const std::function<std::int64_t(unsigned char*, size_t)>& read,
                               std::uint64_t limit, size_t count) {
    static const FixedTables fixed;
    const Payloads& payloads = ThePayloads();
    DeflateTail result;
    BitReader bits(read);
    HuffmanTable literals, distances, codes;
    constexpr size_t kKeep = 32768, kSpace = 262144;
    std::vector<char8_t> window(kKeep + kSpace + 32);
    size_t pos = 0;
    const size_t slideAt = kKeep + kSpace - 258;
    auto fault = [&](const char* why) {
        result.why = bits.Failed() ? "it cannot be read" : why;
        return result;
    };
    const char* const early = "its data ends early";
    for (bool last = false; !last;) {
        if (!bits.Refill())
            return fault(early);
        last = bits.Take(1) != 0;
        const unsigned type = bits.Take(2);
        const HuffmanTable* literalTable = &fixed.literals;
        const HuffmanTable* distanceTable = &fixed.distances;
        if (type == 0) {
            bits.Drop(bits.Count() % 8);
            if (!bits.Refill())
                return fault(early);
            const unsigned length = bits.Take(16), complement = bits.Take(16);
            if (length != (~complement & 0xFFFF))
                return fault("a stored block's length does not match its complement");
            for (unsigned left = length; left > 0;) {
                if (!bits.Refill())
                    return fault(early);
                for (unsigned bytes = std::min(left, bits.Count() / 8); bytes > 0; --bytes, --left) {
                    if (pos > slideAt) {
                        std::memmove(window.data(), window.data() + pos - kKeep, kKeep);
                        pos = kKeep;
                    }
                    window[pos++] = static_cast<char8_t>(bits.Take(8));
                }
            }
            result.output += length;
            if (result.output > limit)
                return fault("it inflates past its length");
            continue;
        }
        if (type == 3)
            return fault("a block of an unknown type");
        if (type == 2) {
            const unsigned literalCount = bits.Take(5) + 257, distanceCount = bits.Take(5) + 1;
            const unsigned codeCount = bits.Take(4) + 4;
            if (literalCount > 286 || distanceCount > 30)
                return fault("too many length or distance symbols");
            unsigned char lengths[320] = {};
            for (unsigned i = 0; i < codeCount; ++i) {
                if (bits.Count() < 3 && !bits.Refill())
                    return fault(early);
                lengths[kCodeOrder[i]] = static_cast<unsigned char>(bits.Take(3));
            }
            if (!BuildTable(lengths, 19, true, payloads.codes, codes))
                return fault("invalid code lengths set");
            std::memset(lengths, 0, 19);
            const unsigned total = literalCount + distanceCount;
            for (unsigned i = 0; i < total;) {
                if (!bits.Refill())
                    return fault(early);
                unsigned symbol = 0;
                if (!Decode(bits, codes, symbol))
                    return fault("invalid code lengths set");
                if (symbol < 16) {
                    lengths[i++] = static_cast<unsigned char>(symbol);
                    continue;
                }
                unsigned repeat = 0;
                unsigned char value = 0;
                if (symbol == 16) {
                    if (i == 0)
                        return fault("invalid bit length repeat");
                    value = lengths[i - 1];
                    repeat = 3 + bits.Take(2);
                } else {
                    repeat = symbol == 17 ? 3 + bits.Take(3) : 11 + bits.Take(7);
                }
                if (i + repeat > total)
                    return fault("invalid bit length repeat");
                std::memset(lengths + i, value, repeat);
                i += repeat;
            }
            if (lengths[256] == 0)
                return fault("invalid code -- missing end-of-block");
            if (!BuildTable(lengths, literalCount, false, payloads.literals, literals))
                return fault("invalid literal/lengths set");
            if (!BuildTable(lengths + literalCount, distanceCount, false, payloads.distances, distances))
                return fault("invalid distances set");
            literalTable = &literals;
            distanceTable = &distances;
        }
        const std::uint32_t* const literalEntries = literalTable->entries.data();
        const std::uint32_t* const distanceEntries = distanceTable->entries.data();
        const std::uint64_t literalMask = literalTable->mask, distanceMask = distanceTable->mask;
        // One symbol from the bits in hand (at least 48: 15 + 5 + 15 + 13): 1 for more, 0 at
        // the block's end, -1 with why at a fault. Copies, the most common symbols of a sheet,
        // are tested first; an invalid code has no kind at all.
        std::uint64_t output = result.output;
        const char* why = nullptr;
        auto symbol = [&](BitReader::Hand & hand) __attribute__((always_inline))->int {
            const std::uint32_t entry = literalEntries[hand.bits & literalMask];
            const unsigned taken = entry & 0xFF;
            if (entry & kCopy) {
                const unsigned length =
                    (entry >> 16) + static_cast<unsigned>((hand.bits & ((std::uint64_t{1} << taken) - 1)) >>
                                                          ((entry >> 8) & 0xF));
                hand.bits >>= taken;
                const std::uint32_t far = distanceEntries[hand.bits & distanceMask];
                if (!(far & kCopy)) {
                    why = "invalid distance code";
                    return -1;
                }
                const unsigned farTaken = far & 0xFF;
                const unsigned distance =
                    (far >> 16) + static_cast<unsigned>((hand.bits & ((std::uint64_t{1} << farTaken) - 1)) >>
                                                        ((far >> 8) & 0xF));
                hand.bits >>= farTaken;
                hand.count -= taken + farTaken;
                if (distance > output) {
                    why = "invalid distance too far back";
                    return -1;
                }
                output += length;
                char8_t* to = window.data() + pos;
                const char8_t* from = to - distance;
                pos += length;
                if (distance >= 16) {
                    // Two pieces cover most copies of a sheet; the window has room past its end.
                    std::memcpy(to, from, 16);
                    std::memcpy(to + 16, from + 16, 16);
                    for (unsigned i = 32; i < length; i += 16)
                        std::memcpy(to + i, from + i, 16);
                } else if (distance >= 8) {
                    for (unsigned i = 0; i < length; i += 8)
                        std::memcpy(to + i, from + i, 8);
                } else if (distance == 1) {
                    std::memset(to, static_cast<int>(*from), length);
                } else {
                    for (unsigned i = 0; i < length; ++i)
                        to[i] = from[i];
                }
                return 1;
            }
            hand.bits >>= taken;
            hand.count -= taken;
            if (entry & kLiteral) {
                window[pos++] = static_cast<char8_t>(entry >> 16);
                ++output;
                return 1;
            }
            if (entry & kEnd)
                return 0;
            why = "invalid literal/length code";
            return -1;
        };
        for (int more = 1; more > 0;) {
            // While whole words are at hand and the window has room, on registers alone.
            BitReader::Hand hand = bits.Lend();
            const unsigned char* const end = bits.End();
            while (pos <= slideAt && BitReader::RefillHand(hand, end) && (more = symbol(hand)) > 0) {
            }
            bits.Return(hand);
            result.output = output;
            if (more <= 0)
                break;
            // Near the window's end or the buffer's end: one symbol the careful way.
            if (!bits.Refill())
                return fault(early);
            if (pos > slideAt) {
                std::memmove(window.data(), window.data() + pos - kKeep, kKeep);
                pos = kKeep;
            }
            hand = bits.Lend();
            more = symbol(hand);
            bits.Return(hand);
        }
        result.output = output;
        if (why)
            return fault(why);
        if (result.output > limit)
            return fault("it inflates past its length");
    }
    // The final block's last bit ends the stream; its byte is the stream's last.
    if (bits.Position() > bits.ReadBits())
        return fault(early);
    result.input = (bits.Position() + 7) / 8;
    const size_t kept = std::min({pos, count, kKeep});
    result.tail.assign(reinterpret_cast<const char*>(window.data()) + pos - kept, kept);
    result.whole = true;
    return result;
}
