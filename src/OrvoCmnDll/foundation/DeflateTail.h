// InflateDeflateTail: a raw deflate stream (RFC 1951) inflated in a window of its own for its last
// bytes, every code checked as zlib checks it (no preset dictionary), the lengths counted. It
// takes about half the instructions of zlib's inflate over a workbook's sheet: a code's table
// entry holds its length or distance base and every bit it takes, the symbols are decoded on
// registers while whole words are at hand, and copies move 16 or 8 bytes at a time.
// Internal to the common library; stateless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct DeflateTail {
    bool whole = false;        // ends with its final block, every code valid
    std::string why;           // what is wrong when not whole
    std::uint64_t input = 0;   // compressed bytes up to the final block's end (its last byte counted)
    std::uint64_t output = 0;  // the bytes it inflates to
    std::string tail;          // the last of them, at most the count asked
};

// Inflates the stream read through read(buffer, size) (the bytes read, 0 at its end, -1 on an
// error of the reader, which ends it as not whole) and keeps its last count bytes (at most 32,768).
// Stops at the final block's end or at the first fault; a stream that would inflate past limit
// bytes is not whole either.
DeflateTail InflateDeflateTail(const std::function<std::int64_t(unsigned char*, size_t)>& read,
                               std::uint64_t limit, size_t count);
