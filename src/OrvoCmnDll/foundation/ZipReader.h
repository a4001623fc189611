// CZipReader: one zip archive opened for reading single entries into memory, over libzip. Where
// CZipFile packs and unpacks whole files, this reads the parts of a package (an .xlsx workbook)
// without touching the disk. Entry names are UTF-8 and are found without regard to ASCII case,
// as the package format asks. Not thread-safe: one thread at a time uses an instance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "OrvoPlatform/core/String.h"

struct zip;
struct zip_file;

class CZipReader {
public:
    // The bound of the bytes one ReadEntry takes, unless SetEntryLimit names another.
    static constexpr std::uint64_t kDefaultEntryLimit = 128ull << 20;

    CZipReader();
    ~CZipReader();
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    // Opens the archive at the path, or the archive held in bytes (kept by the reader), closing
    // any archive open before. false with a text in error (when given) for a file that is no zip
    // archive, is cut short or cannot be read.
    bool Open(const CString& path, CString* error = nullptr);
    bool OpenBytes(std::string bytes, CString* error = nullptr);
    void Close();
    bool IsOpen() const { return m_archive != nullptr; }

    void SetEntryLimit(std::uint64_t bytes) { m_limit = bytes; }
    std::uint64_t GetEntryLimit() const { return m_limit; }

    // True when the archive holds an entry of that name (any ASCII case).
    bool HasEntry(std::string_view name) const;
    // The entry's bytes into bytes. The bound is counted while reading, whatever the entry's
    // header claims: going over it fails. false with a text naming the entry for a missing,
    // damaged or encrypted entry or one over the bound; bytes is then empty.
    bool ReadEntry(std::string_view name, std::string& bytes, CString* error = nullptr) const;
    // The last count bytes of the entry (all of a shorter one) into tail, the whole entry read
    // through in pieces with no bound; false as ReadEntry fails. A deflated entry must inflate to
    // its stream's end and to the length its header gives; its checksum is not computed (a writer
    // checking the file it has just made). Other entries are read with their checksum checked.
    bool ReadEntryTail(std::string_view name, size_t count, std::string& tail,
                       CString* error = nullptr) const;
    // The entry's length as its central directory gives it; false for a missing entry.
    bool EntrySize(std::string_view name, std::uint64_t& size) const;
    // The entry's first count bytes (all of a shorter one) into head, inflating no more of it
    // than they need; no checksum is checked. false as ReadEntry fails.
    bool ReadEntryHead(std::string_view name, size_t count, std::string& head,
                       CString* error = nullptr) const;
    // True when the last ReadEntry failed for going over the bound.
    bool LastReadOverLimit() const { return m_overLimit; }

private:
    bool Index(CString* error);
    // The entry opened with libzip's flags (0, or ZIP_FL_COMPRESSED for its stored bytes); null
    // when it is missing or cannot be opened, with the reason in error when one is given. The
    // caller closes it (zip_fclose).
    zip_file* OpenEntry(std::string_view name, unsigned flags, CString* error) const;
    // True with the entry's lengths, inflated and stored, when it is plainly deflated (not
    // encrypted) and its header gives both.
    bool PlainlyDeflated(std::string_view name, std::uint64_t& size, std::uint64_t& packed) const;
    // The tail of a plainly deflated entry that inflates whole to the lengths its header gives,
    // through InflateDeflateTail; false leaves the entry to zlib (InflateTail), which then also
    // says what is wrong.
    bool FastTail(std::string_view name, size_t count, std::string& tail) const;
    // Hands take the entry's header size with an empty piece first, then each piece read; false
    // with the reason for a missing or damaged entry, or (over the bound) when take refuses a piece.
    // 1 with every inflated piece of a deflated entry handed to take; 0 for an entry that is not
    // plainly deflated (or missing), left to ReadPieces; -1 with the reason when it is damaged.
    int InflateTail(std::string_view name, const std::function<void(std::string_view)>& take,
                    CString* error) const;
    bool ReadPieces(std::string_view name, const std::function<bool(std::uint64_t, std::string_view)>& take,
                    CString* error) const;

    zip* m_archive = nullptr;
    std::string m_bytes;                                       // the archive opened from bytes
    std::unordered_map<std::string, std::uint64_t> m_entries;  // lower-case name -> index
    std::uint64_t m_limit = kDefaultEntryLimit;
    mutable bool m_overLimit = false;
};
