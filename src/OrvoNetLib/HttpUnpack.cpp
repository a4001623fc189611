// The zlib layer behind the response unpacking.
#include "OrvoNetLib/HttpUnpack.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "OrvoPlatform/core/Path.h"

namespace {

// Unpacks gzip, zlib and raw deflate data with zlib, from memory to a string or from file to file.
// The three memory functions differ in the window bits they pass to InflateData, which runs a new
// Inflater for each gzip member and lets InflateAll push the output into a sink. GUnzipFile has a
// loop of its own, since its input arrives in chunks and a member may end inside one. In both
// paths the sink enforces the size limit, over all members together, and a limit of 0 or less
// means none.
constexpr int kGzipBits = 16 + MAX_WBITS;
constexpr int kZlibBits = MAX_WBITS;
// zlib takes the format from the window bits: 16 added demands a gzip wrapper, the plain value a
// zlib header, and a negative value means bare deflate data with no header or checksum.
constexpr int kRawBits = -MAX_WBITS;
constexpr size_t kOutChunk = 64 * 1024;

// The casts matter: 0x8b in a signed char is negative and would never compare equal.
bool IsGzipStart(std::string_view data) {
    return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f &&
           static_cast<unsigned char>(data[1]) == 0x8b;
}

// An inflate stream that frees itself.
class Inflater {
public:
    // inflateInit2 reads the allocator and input fields of the stream, so m_stream has to be
    // zeroed first; its initializer does that before this body runs.
    explicit Inflater(int windowBits) { m_ok = inflateInit2(&m_stream, windowBits) == Z_OK; }
    ~Inflater() {
        if (m_ok)
            inflateEnd(&m_stream);
    }
    // A copy would call inflateEnd a second time on the same zlib state.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool ok() const { return m_ok; }
    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

// Feeds input to the stream and hands every piece of output to sink, which answers false to
// stop. Returns Z_STREAM_END when the stream ended, another zlib code otherwise; unread is the
// input left behind the end.
template <class Sink>
int InflateAll(Inflater& inflater, std::string_view input, Sink&& sink, std::string_view& unread) {
    z_stream& zs = inflater.stream();
    unsigned char buffer[kOutChunk];
    const auto* next = reinterpret_cast<const unsigned char*>(input.data());
    size_t left = input.size();
    int rc = Z_OK;
    while (true) {
        if (zs.avail_in == 0 && left > 0) {
            // avail_in is only a uInt, so larger input goes in by pieces of at most 1 GiB.
            uInt take = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
            zs.next_in = const_cast<unsigned char*>(next);
            zs.avail_in = take;
            next += take;
            left -= take;
        }
        zs.next_out = buffer;
        zs.avail_out = sizeof(buffer);
        rc = inflate(&zs, Z_NO_FLUSH);
        size_t produced = sizeof(buffer) - zs.avail_out;
        // Z_ERRNO only marks that the sink stopped the run; the sink's owner knows the reason.
        if (produced > 0 && !sink(reinterpret_cast<const char*>(buffer), produced))
            return Z_ERRNO;
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR means that inflate could make no progress. With a fresh output buffer and no
        // input left, the end of the stream is missing.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && left == 0)
            return Z_BUF_ERROR;  // cut short
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return rc;
    }
    // The pieces lie side by side in input, so what zlib left of the present one and what was not
    // yet fed form one view. If the stream ends after 80 of 100 bytes, unread holds the last 20.
    unread = std::string_view(reinterpret_cast<const char*>(zs.next_in), zs.avail_in + left);
    return Z_STREAM_END;
}

// Room for the unpacked bytes of gzip data, from the size its trailer states, within what
// deflate can reach from the input and within limit.
size_t GzipReserve(std::string_view data, long long limit) {
    // A gzip member has at least a 10-byte header and an 8-byte trailer.
    if (data.size() < 18)
        return 0;
    const auto* tail = reinterpret_cast<const unsigned char*>(data.data() + data.size() - 4);
    // The size is stored low byte first: 00 00 01 00 gives 65536. It is modulo 4 GiB and covers
    // the last member only, so it serves as a hint and the string still grows as needed.
    unsigned long long stated =
        tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<unsigned long long>(tail[3]) << 24;
    // Deflate expands at most about 1032 times, so 1000 bytes of input reserve no more than
    // 1,032,000, whatever the trailer states. The next line caps the reserve at 64 MiB.
    stated = std::min<unsigned long long>(stated, data.size() * 1032ull);
    stated = std::min<unsigned long long>(stated, 64ull << 20);
    if (limit > 0)
        stated = std::min<unsigned long long>(stated, static_cast<unsigned long long>(limit));
    return static_cast<size_t>(stated);
}

// On any result but Ok, out may hold the part unpacked so far. Empty input counts as not packed.
UnpackResult InflateData(std::string_view data, std::string& out, long long limit, int windowBits) {
    out.clear();
    if (data.empty())
        return UnpackResult::NotPacked;
    if (windowBits == kGzipBits)
        out.reserve(GzipReserve(data, limit));
    bool tooLarge = false;
    auto sink = [&](const char* bytes, size_t length) {
        // Checked before the append, so out never passes the limit: with limit 100 and 90 bytes in
        // out, a piece of 20 is refused whole.
        if (limit > 0 && static_cast<long long>(out.size() + length) > limit) {
            tooLarge = true;
            return false;
        }
        out.append(bytes, length);
        return true;
    };
    std::string_view input = data;
    do {
        // Each member is a complete stream with its own header and checksum, hence a new stream
        // per round.
        Inflater inflater(windowBits);
        if (!inflater.ok())
            return UnpackResult::NotPacked;
        std::string_view unread;
        if (InflateAll(inflater, input, sink, unread) != Z_STREAM_END)
            return tooLarge ? UnpackResult::TooLarge : UnpackResult::NotPacked;
        input = unread;
        // Another gzip member may follow; anything else behind the end is ignored.
    } while (windowBits == kGzipBits && IsGzipStart(input));
    return UnpackResult::Ok;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

namespace HttpUnpack {

// The start is tested first, so data that is not gzip leaves out untouched.
UnpackResult GUnzipData(std::string_view data, std::string& out, long long limit) {
    if (!IsGzipStart(data))
        return UnpackResult::NotPacked;
    return InflateData(data, out, limit, kGzipBits);
}

UnpackResult Uncompress(std::string_view data, std::string& out, long long limit) {
    return InflateData(data, out, limit, kZlibBits);
}

UnpackResult InflateRaw(std::string_view data, std::string& out, long long limit) {
    return InflateData(data, out, limit, kRawBits);
}

UnpackResult GUnzipFile(const CString& source, const CString& target, long long limit, CString& error) {
    FilePtr in(std::fopen(ToFsPath(source).c_str(), "rb"));
    if (!in) {
        error.Format(L"cannot open %s", source.GetString());
        return UnpackResult::NotPacked;
    }
    FilePtr out(std::fopen(ToFsPath(target).c_str(), "wb"));
    if (!out) {
        error.Format(L"cannot create %s", target.GetString());
        return UnpackResult::NotPacked;
    }
    auto fail = [&](UnpackResult result, const wchar_t* reason) {
        // The file is closed before it is removed, because Windows does not delete a file that is
        // open this way. The error code overload keeps a failed removal from throwing.
        out.reset();
        std::error_code ec;
        std::filesystem::remove(ToFsPath(target), ec);
        error = reason;
        return result;
    };

    long long written = 0;
    bool tooLarge = false, writeFailed = false;
    auto sink = [&](const char* bytes, size_t length) {
        if (limit > 0 && written + static_cast<long long>(length) > limit) {
            tooLarge = true;
            return false;
        }
        if (std::fwrite(bytes, 1, length, out.get()) != length) {
            writeFailed = true;
            return false;
        }
        written += static_cast<long long>(length);
        return true;
    };

    std::unique_ptr<Inflater> inflater;
    std::string pending;  // input read but not yet taken by a stream
    std::string chunk(kOutChunk, '\0');
    bool atEnd = false, sawMember = false;
    while (true) {
        // Tops up pending to less than two chunks, which also keeps its size well within zlib's
        // uInt count.
        if (!atEnd && pending.size() < kOutChunk) {
            size_t n = std::fread(chunk.data(), 1, chunk.size(), in.get());
            if (n == 0)
                atEnd = true;
            pending.append(chunk.data(), n);
        }
        if (!inflater) {
            // A chunk may end between the two bytes that mark a member, so one byte alone decides
            // nothing until the file has ended.
            if (pending.size() < 2 && !atEnd)
                continue;
            if (!IsGzipStart(pending)) {
                if (!sawMember)
                    return fail(UnpackResult::NotPacked, L"not gzip data");
                break;  // what follows the last member is ignored
            }
            inflater = std::make_unique<Inflater>(kGzipBits);
            if (!inflater->ok())
                return fail(UnpackResult::NotPacked, L"zlib cannot start");
            sawMember = true;
        }
        z_stream& zs = inflater->stream();
        // Set anew each round, since the append and the erase can move the bytes of pending.
        zs.next_in = reinterpret_cast<unsigned char*>(pending.data());
        zs.avail_in = static_cast<uInt>(pending.size());
        unsigned char buffer[kOutChunk];
        int rc;
        do {
            zs.next_out = buffer;
            zs.avail_out = sizeof(buffer);
            rc = inflate(&zs, Z_NO_FLUSH);
            size_t produced = sizeof(buffer) - zs.avail_out;
            if (produced > 0 && !sink(reinterpret_cast<const char*>(buffer), produced))
                return fail(tooLarge ? UnpackResult::TooLarge : UnpackResult::NotPacked,
                            tooLarge ? L"unpacked data passes the size limit" : L"cannot write");
        } while (rc == Z_OK && zs.avail_out == 0);
        // Drops what zlib consumed: with 1000 bytes pending and 200 in avail_in, the first 800 go
        // and the rest starts the next round or member.
        pending.erase(0, pending.size() - zs.avail_in);
        if (rc == Z_STREAM_END) {
            inflater.reset();  // a further member may follow
            if (pending.empty() && atEnd)
                break;
            continue;
        }
        // Z_BUF_ERROR is no damage here, just a call that found nothing to do; the next round
        // brings more input or finds the data cut short.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return fail(UnpackResult::NotPacked, L"broken gzip data");
        if (atEnd && pending.empty())
            return fail(UnpackResult::NotPacked, L"gzip data cut short");
    }
    // Every way out with the target written comes here: data the stream buffer still holds is
    // written by the close, and a failed close is a failed unpack.
    const bool closed = std::fclose(out.release()) == 0;
    if (writeFailed || !closed)
        return fail(UnpackResult::NotPacked, L"cannot write");
    return UnpackResult::Ok;
}

}  // namespace HttpUnpack
