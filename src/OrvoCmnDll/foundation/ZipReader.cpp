// Single entries of a zip archive read into memory, over libzip.
#include "OrvoCmnDll/foundation/ZipReader.h"

#include <functional>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/DeflateTail.h"
#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/Path.h"

namespace {

// Index and the name lookups both pass names through here, so they meet whatever the case. Bytes
// outside A-Z stay as they are: every byte of a non-ASCII UTF-8 character is above 0x7F, so none
// of them is altered.
std::string LowerAscii(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

// The message belongs to the error object, so it is copied into text before zip_error_fini frees
// it.
CString ZipErrorText(int code) {
    zip_error_t detail;
    zip_error_init_with_code(&detail, code);
    CString text = CString::FromUtf8(zip_error_strerror(&detail));
    zip_error_fini(&detail);
    return text;
}

CString DamagedText(const CString& part, const CString& why) {
    return COXSheetText::ReaderText(L"ID_WORKBOOK_PARTDAMAGED", L"the part %s is damaged: %s", {part, why});
}

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryFile = std::unique_ptr<zip_file_t, EntryCloser>;

}  // namespace

CZipReader::CZipReader() = default;

CZipReader::~CZipReader() {
    Close();
}

// Safe to call on a closed reader. The archive is discarded before m_bytes is released, because an
// archive opened by OpenBytes reads from that buffer. The swap gives the memory back, which
// clear() need not do. The entry limit survives for the next archive.
void CZipReader::Close() {
    if (m_archive)
        zip_discard(m_archive);
    m_archive = nullptr;
    m_entries.clear();
    std::string().swap(m_bytes);
}

bool CZipReader::Open(const CString& path, CString* error) {
    Close();
    int code = 0;
    m_archive = zip_open(ToFsPath(path).c_str(), ZIP_RDONLY, &code);
    if (!m_archive) {
        SetError(error, ZipErrorText(code));
        return false;
    }
    return Index(error);
}

bool CZipReader::OpenBytes(std::string bytes, CString* error) {
    Close();
    m_bytes = std::move(bytes);
    zip_error_t detail;
    zip_error_init(&detail);
    // The 0 tells libzip not to free the buffer; it does not copy it either, so m_bytes must stay
    // unchanged until the archive is discarded.
    zip_source_t* source = zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, &detail);
    if (source)
        m_archive = zip_open_from_source(source, ZIP_RDONLY, &detail);
    if (!m_archive) {
        SetError(error, CString::FromUtf8(zip_error_strerror(&detail)));
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        if (source)
            zip_source_free(source);
        zip_error_fini(&detail);
        std::string().swap(m_bytes);
        return false;
    }
    zip_error_fini(&detail);
    return Index(error);
}

// Fills m_entries for the archive just opened; a failure closes the reader again, so it never
// stays open without its index.
bool CZipReader::Index(CString* error) {
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    if (count < 0) {
        SetError(error,
                 COXSheetText::ReaderText(L"ID_WORKBOOK_ZIPLIST", L"the archive's entries cannot be listed"));
        Close();
        return false;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        // ZIP_FL_ENC_GUESS has libzip hand out names as UTF-8, converting those stored in another
        // encoding. With "A.xml" at 0 and "a.xml" at 3, emplace ignores the second, so both
        // spellings lead to index 0.
        const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (name)  // the first entry of a name wins
            m_entries.emplace(LowerAscii(name), static_cast<std::uint64_t>(i));
    }
    return true;
}

bool CZipReader::HasEntry(std::string_view name) const {
    return m_entries.count(LowerAscii(name)) != 0;
}

zip_file* CZipReader::OpenEntry(std::string_view name, unsigned flags, CString* error) const {
    auto found = m_entries.find(LowerAscii(name));
    if (!m_archive || found == m_entries.end()) {
        SetError(error, COXSheetText::ReaderText(L"ID_WORKBOOK_PARTMISSING", L"the part %s is missing",
                                                 {CString::FromUtf8(name)}));
        return nullptr;
    }
    zip_file_t* file = zip_fopen_index(m_archive, found->second, flags);
    if (!file)
        SetError(error, COXSheetText::ReaderText(
                            L"ID_WORKBOOK_PARTUNREADABLE", L"the part %s cannot be read: %s",
                            {CString::FromUtf8(name), CString::FromUtf8(zip_strerror(m_archive))}));
    return file;
}

// The valid mask matters: libzip sets a bit only for a field it knows, and the others must not be
// read. size and packed are written only when the answer is true.
bool CZipReader::PlainlyDeflated(std::string_view name, std::uint64_t& size, std::uint64_t& packed) const {
    auto found = m_entries.find(LowerAscii(name));
    zip_stat_t stat;
    const zip_uint64_t needed =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if (!m_archive || found == m_entries.end() || zip_stat_index(m_archive, found->second, 0, &stat) != 0 ||
        (stat.valid & needed) != needed || stat.comp_method != ZIP_CM_DEFLATE ||
        stat.encryption_method != ZIP_EM_NONE)
        return false;
    size = stat.size;
    packed = stat.comp_size;
    return true;
}

// An empty piece reaches take only in the opening call, since a read of 0 bytes ends the loop;
// callers may rely on that to tell the two apart. A refusal of a later piece is reported as
// exceeding m_limit, so take should refuse one for that reason only.
bool CZipReader::ReadPieces(std::string_view name,
                            const std::function<bool(std::uint64_t, std::string_view)>& take,
                            CString* error) const {
    EntryFile file(OpenEntry(name, 0, error));
    if (!file)
        return false;
    const CString shown = CString::FromUtf8(name);
    // The header's size only sizes the first allocation; the bound counts what is read.
    std::uint64_t size = 0;
    EntrySize(name, size);  // 0 when the header has none
    if (!take(size, std::string_view()))
        return false;
    char buffer[65536];
    // The loop must run until zip_fread gives 0: libzip compares the checksum when the data ends
    // and reports a mismatch as a negative result.
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            SetError(error, DamagedText(shown, CString::FromUtf8(zip_file_strerror(file.get()))));
            return false;
        }
        if (n == 0)
            return true;
        if (!take(size, std::string_view(buffer, static_cast<size_t>(n)))) {
            SetError(error, COXSheetText::ReaderText(L"ID_WORKBOOK_PARTTOOLARGE",
                                                     L"the part %s is larger than %s bytes",
                                                     {shown, CString(std::to_wstring(m_limit))}));
            return false;
        }
    }
}

// Tries the cheapest way first: FastTail, then InflateTail, then ReadPieces. FastTail writes tail
// only on success, and InflateTail hands over nothing when it returns 0, so each next way starts
// with an empty tail.
bool CZipReader::ReadEntryTail(std::string_view name, size_t count, std::string& tail, CString* error) const {
    tail.clear();
    // Keeps the last count bytes seen so far. With count 4 and tail "abcd", the piece "ef" makes
    // "abcdef", cut to "cdef"; the piece "0123456" alone is long enough and replaces it with
    // "3456".
    auto keep = [&](std::string_view piece) {
        if (piece.size() >= count) {
            tail.assign(piece.substr(piece.size() - count));
        } else {
            tail.append(piece);
            if (tail.size() > count)
                tail.erase(0, tail.size() - count);
        }
    };
    if (FastTail(name, count, tail))
        return true;
    int deflated = InflateTail(name, keep, error);
    if (deflated < 0) {
        tail.clear();
        return false;
    }
    if (deflated > 0)
        return true;
    // Stored, another method or encrypted: libzip reads it, checksum and all.
    const bool read = ReadPieces(
        name,
        [&](std::uint64_t, std::string_view piece) {
            keep(piece);
            return true;
        },
        error);
    if (!read)
        tail.clear();
    return read;
}

bool CZipReader::FastTail(std::string_view name, size_t count, std::string& tail) const {
    std::uint64_t size = 0, packed = 0;
    if (count > 32768 || !PlainlyDeflated(name, size, packed))
        return false;
    // No error is passed on, because a failure here only sends the entry to InflateTail, which
    // reports its own.
    EntryFile file(OpenEntry(name, ZIP_FL_COMPRESSED, nullptr));
    if (!file)
        return false;
    DeflateTail read =
        InflateDeflateTail([&](unsigned char* buffer,
                               size_t want) -> std::int64_t { return zip_fread(file.get(), buffer, want); },
                           size, count);
    if (!read.whole || read.output != size || read.input != packed)
        return false;
    tail = std::move(read.tail);
    return true;
}

// Pieces may already have gone to take when damage shows, so on -1 the caller has to throw away
// what it gathered.
int CZipReader::InflateTail(std::string_view name, const std::function<void(std::string_view)>& take,
                            CString* error) const {
    std::uint64_t size = 0, packed = 0;
    if (!PlainlyDeflated(name, size, packed))
        return 0;
    EntryFile file(OpenEntry(name, ZIP_FL_COMPRESSED, error));
    if (!file)
        return -1;
    const CString shown = CString::FromUtf8(name);
    auto damaged = [&](const CString& why) {
        SetError(error, DamagedText(shown, why));
        return -1;
    };
    // Inflated here rather than by libzip: the length and the stream's end are checked, not the
    // checksum, which costs a third of the read.
    z_stream stream{};
    // Negative window bits select a raw deflate stream, without zlib's header and trailer, which
    // is how zip entries are stored.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return damaged(L"no memory to inflate it");
    // Created only after inflateInit2 succeeded, so each return below frees zlib's state.
    std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&stream, inflateEnd);
    std::vector<unsigned char> in(65536), out(262144);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // Input is fetched only once it is used up: inflate may also stop because out is full, and
        // the unread rest must then be kept.
        if (stream.avail_in == 0) {
            const zip_int64_t n = zip_fread(file.get(), in.data(), in.size());
            if (n < 0)
                return damaged(CString::FromUtf8(zip_file_strerror(file.get())));
            if (n == 0)
                return damaged(L"its data ends early");
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(n);
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR is no damage: inflate merely lacked input or room, and the next turn
        // supplies both.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return damaged(CString::FromUtf8(stream.msg ? stream.msg : "not a deflate stream"));
        take(std::string_view(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out));
    }
    // Checking the input too catches bytes left after the stream's end: a stream that ends after
    // 90 of 100 packed bytes is refused even if its output has the right length.
    if (stream.total_out != size || stream.total_in != packed)
        return damaged(L"its length is not the one its header gives");
    return 1;
}

// size is untouched on false, so the 0 that ReadPieces sets beforehand stands.
bool CZipReader::EntrySize(std::string_view name, std::uint64_t& size) const {
    auto found = m_entries.find(LowerAscii(name));
    zip_stat_t stat;
    if (!m_archive || found == m_entries.end() || zip_stat_index(m_archive, found->second, 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return false;
    size = stat.size;
    return true;
}

bool CZipReader::ReadEntryHead(std::string_view name, size_t count, std::string& head, CString* error) const {
    head.clear();
    EntryFile file(OpenEntry(name, 0, error));
    if (!file)
        return false;
    const CString shown = CString::FromUtf8(name);
    // The whole count is allocated at once, even for a shorter entry, and cut to what was read
    // below: count 100 on a 30-byte entry ends with 30.
    head.resize(count);
    size_t have = 0;
    // zip_fread may give less than asked for, so it is called until count bytes are there or the
    // entry ends.
    while (have < count) {
        const zip_int64_t n = zip_fread(file.get(), head.data() + have, count - have);
        if (n < 0) {
            SetError(error, DamagedText(shown, CString::FromUtf8(zip_file_strerror(file.get()))));
            head.clear();
            return false;
        }
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    head.resize(have);
    return true;
}

bool CZipReader::ReadEntry(std::string_view name, std::string& bytes, CString* error) const {
    bytes.clear();
    // Cleared on each call, so a missing or damaged entry does not look like one over the bound.
    m_overLimit = false;
    const bool read = ReadPieces(
        name,
        [&](std::uint64_t size, std::string_view piece) {
            if (piece.empty()) {
                // The header's size is only a claim, so the reservation is capped: a claimed 4 GiB
                // under the default limit reserves 16 MiB, and the string grows from there as data
                // really arrives.
                bytes.reserve(static_cast<size_t>(std::min<std::uint64_t>({size, m_limit, 16u << 20})));
                return true;
            }
            // Tested before appending, so bytes never exceeds the limit, while an entry of exactly
            // that size passes: with a limit of 100000, pieces of 65536 and 34464 fit and one more
            // byte is refused.
            if (bytes.size() + piece.size() > m_limit) {
                m_overLimit = true;
                return false;
            }
            bytes.append(piece);
            return true;
        },
        error);
    if (!read)
        bytes.clear();
    return read;
}
