// A comma-separated text file read record by record.
#include "OvAppDBAMod/OXCsvFile.h"

#include <fcntl.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/Path.h"

// Splits delimited text into records of fields, pulling bytes from a file descriptor through a
// growing buffer. ReadRecord asks NextLine for one decoded line at a time, more when a quoted
// field spans lines, and EndField moves each finished value into a column slot, where GetField
// finds it until the next ReadRecord empties the slots. NextLine settles the encoding before the
// first line, cuts raw bytes at line ends and has Decode widen them. Open comes before reading;
// the column count and a charset set by name outlive it. Failures show as a 0 result, with the
// reason in m_status.
IMPLEMENT_DYNCREATE(COXCsvFile, CObject)

namespace {

constexpr size_t kReadBytes = 1 << 16;

inline bool IsBlank(wchar_t c) {
    // Printable ASCII is answered without the ICU call, since this runs for nearly every character
    // of a record.
    if (c > 0x20 && c < 0x7F)
        return false;
    return u_isspace(static_cast<UChar32>(c)) != 0;
}

// Strict UTF-8 to wide text into out; false at the first ill-formed sequence.
bool DecodeUtf8(std::string_view bytes, std::wstring& out) {
    out.clear();
    out.reserve(bytes.size() + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        unsigned char b = *p;
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++p;
            continue;
        }
        // extra is the number of continuation bytes, and min the smallest code point that needs
        // this length. C0 and C1 are refused because they could only start overlong forms, and F5
        // upward would pass U+10FFFF.
        int extra;
        char32_t c, min;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E4 B8 AD starts as 4, becomes 0x138, then
            // U+4E2D.
            c = (c << 6) | (p[k] & 0x3F);
        }
        // Catches what the lead byte alone can't: E0 80 80 yields 0, below min 0x800, and ED A0 80
        // yields the surrogate D800.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out += static_cast<wchar_t>(c);
        p += extra + 1;
    }
    return true;
}

// Counts the well-formed and ill-formed UTF-8 sequences of a byte stream fed in stretches, and
// its lines that hold bytes above ASCII: good ones, and bad ones with an ill-formed sequence.
class Utf8Tally {
public:
    // State carries over between calls, so a character split across two stretches still counts as
    // one sequence.
    void Feed(std::string_view bytes) {
        for (const char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            if (m_need) {
                // Only the byte after the lead can have a narrowed range, which rules out overlong
                // forms, surrogates and values past U+10FFFF. The full range returns once that
                // byte has passed.
                if (b >= m_low && b <= m_high) {
                    m_low = 0x80, m_high = 0xBF;
                    if (--m_need == 0)
                        ++m_valid;
                    continue;
                }
                // The sequence broke off; the byte that broke it starts anew.
                Bad();
            }
            if (b < 0x80) {
                // A newline that cuts a sequence short has already gone through Bad, so the fault
                // is charged to the line it ends.
                if (b == '\n')
                    EndLine();
                continue;
            }
            m_high8 = true;
            if (b >= 0xC2 && b <= 0xDF)
                m_need = 1;
            else if (b >= 0xE0 && b <= 0xEF)
                m_need = 2, m_low = b == 0xE0 ? 0xA0 : 0x80, m_high = b == 0xED ? 0x9F : 0xBF;
            else if (b >= 0xF0 && b <= 0xF4)
                m_need = 3, m_low = b == 0xF0 ? 0x90 : 0x80, m_high = b == 0xF4 ? 0x8F : 0xBF;
            else
                Bad();
        }
    }

    // The end of the stream: a sequence it cuts off is ill-formed.
    void Finish() {
        if (m_need)
            Bad();
        // Counts a last line that has no newline; after a final newline the flags are clear and
        // this adds nothing.
        EndLine();
    }

    // UTF-8 apart from a few faults: the well-formed sequences outnumber the ill-formed ones three
    // to one, or the good lines the bad ones.
    bool MostlyUtf8() const { return m_valid >= 3 * m_invalid || m_goodLines >= 3 * m_badLines; }

private:
    void Bad() {
        ++m_invalid;
        m_need = 0;
        m_low = 0x80, m_high = 0xBF;
        m_high8 = m_badLine = true;
    }
    void EndLine() {
        if (m_badLine)
            ++m_badLines;
        else if (m_high8)
            ++m_goodLines;
        m_high8 = m_badLine = false;
    }

    // m_need is how many continuation bytes are still due; m_low and m_high bound the next one.
    int m_need = 0;
    unsigned char m_low = 0x80, m_high = 0xBF;
    bool m_high8 = false, m_badLine = false;
    size_t m_valid = 0, m_invalid = 0, m_goodLines = 0, m_badLines = 0;
};

}  // namespace

COXCsvFile::COXCsvFile() = default;

COXCsvFile::~COXCsvFile() {
    CloseFile();
}

void COXCsvFile::Release() {
    // The object must have been created with new, and no pointer to it may be used afterwards.
    delete this;
}

// Resets only what belongs to the open file. The charset choice, column count and values stay, so
// SetCharset may be called before Open.
void COXCsvFile::CloseFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
    m_bufferPos = 0;
    m_eof = false;
    m_bomChecked = false;
}

int COXCsvFile::Open(const wchar_t* fileName, unsigned int openFlags, CString* error) {
    // The previous file is closed even if the new one then fails to open.
    CloseFile();
    m_openFlags = openFlags;
    const CString file(fileName ? fileName : L"");
    const int fd = file.IsEmpty() ? -1 : ::open(ToFsPath(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // With an empty name open is not called and errno would be stale, so ENOENT stands in.
        const int code = file.IsEmpty() ? ENOENT : errno;
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(code), file, code).GetErrorMessage();
        return 0;
    }
    m_fd = fd;
    m_status = 0;
    return 1;
}

int COXCsvFile::SeekToBegin() {
    if (m_fd >= 0)
        ::lseek(m_fd, 0, SEEK_SET);
    // The descriptor is ahead of what was consumed, so buffered bytes must go along with the seek.
    // The byte-order mark is then examined again, while the column count learned on the first pass
    // still applies.
    m_buffer.clear();
    m_bufferPos = 0;
    m_eof = false;
    m_bomChecked = false;
    return 1;
}

int COXCsvFile::SetCharset(const wchar_t* name) {
    const std::string narrow = CString(name ? name : L"").ToUtf8().str();
    if (narrow.empty() || !IsKnownCharset(narrow.c_str()))
        return 0;
    std::string upper = narrow;
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // Hyphens and case are dropped for comparison only: "utf-16be" becomes "UTF16BE". A plain
    // "UTF-16" is taken as little-endian.
    upper.erase(std::remove(upper.begin(), upper.end(), '-'), upper.end());
    if (upper.rfind("UTF16", 0) == 0) {
        m_encoding = upper.find("BE") != std::string::npos ? Encoding::utf16be : Encoding::utf16le;
    } else if (upper == "UTF8") {
        m_encoding = Encoding::utf8;
    } else {
        m_encoding = Encoding::named;
        // The spelling as given is kept, since this is the name handed to the converter.
        m_charset = narrow;
    }
    m_bomChecked = false;
    m_charsetFixed = true;
    return 1;
}

bool COXCsvFile::FillBuffer() {
    if (m_eof || m_fd < 0) {
        m_eof = true;
        return false;
    }
    if (m_bufferPos > 0) {
        // Moves unread bytes, such as half a UTF-16 unit, to the front so that new bytes join
        // them. Pointers into m_buffer and offsets taken before the call are no longer valid.
        m_buffer.erase(0, m_bufferPos);
        m_bufferPos = 0;
    }
    const size_t old = m_buffer.size();
    m_buffer.resize(old + kReadBytes);
    ssize_t n;
    do {
        n = ::read(m_fd, m_buffer.data() + old, kReadBytes);
    } while (n < 0 && errno == EINTR);
    // A read error ends the data just as the end of the file does; no status is set for it.
    if (n <= 0) {
        m_buffer.resize(old);
        m_eof = true;
        return false;
    }
    m_buffer.resize(old + static_cast<size_t>(n));
    return true;
}

bool COXCsvFile::FileIsMostlyUtf8() {
    Utf8Tally tally;
    tally.Feed(std::string_view(m_buffer).substr(m_bufferPos));
    if (!m_eof && m_fd >= 0) {
        // The rest of the file, read beside the buffer without moving the file position.
        off_t offset = ::lseek(m_fd, 0, SEEK_CUR);
        std::string chunk(kReadBytes, '\0');
        // Where the descriptor can't seek, offset is -1 and the buffered bytes alone decide.
        for (ssize_t n; offset >= 0;) {
            do {
                n = ::pread(m_fd, chunk.data(), chunk.size(), offset);
            } while (n < 0 && errno == EINTR);
            if (n <= 0)
                break;
            tally.Feed(std::string_view(chunk.data(), static_cast<size_t>(n)));
            offset += n;
        }
    }
    tally.Finish();
    return tally.MostlyUtf8();
}

bool COXCsvFile::NextLine(bool& tooLong) {
    tooLong = false;
    if (!m_bomChecked) {
        // One read may return fewer than three bytes, too few to tell the marks apart.
        while (m_buffer.size() - m_bufferPos < 3 && FillBuffer()) {
        }
        std::string_view head(m_buffer.data() + m_bufferPos, m_buffer.size() - m_bufferPos);
        Encoding bom = Encoding::undecided;
        size_t length = 0;
        if (head.substr(0, 3) == "\xEF\xBB\xBF")
            bom = Encoding::utf8, length = 3;
        else if (head.substr(0, 2) == "\xFF\xFE")
            bom = Encoding::utf16le, length = 2;
        else if (head.substr(0, 2) == "\xFE\xFF")
            bom = Encoding::utf16be, length = 2;
        // With a charset set by name, a mark is skipped only if it agrees; otherwise its bytes are
        // decoded as text.
        if (length && (!m_charsetFixed || bom == m_encoding)) {
            m_encoding = bom;
            m_bufferPos += length;
        } else if (!m_charsetFixed) {
            m_encoding = FileIsMostlyUtf8() ? Encoding::mostlyUtf8 : Encoding::ansi;
        }
        m_bomChecked = true;
    }
    const bool wide = m_encoding == Encoding::utf16le || m_encoding == Encoding::utf16be;
    const size_t unit = wide ? 2 : 1;
    // Four bytes is the longest character in UTF-8, UTF-16 and GB18030, so a longer line surely
    // breaks the character limit. A limit of 10 gives 48 bytes.
    const size_t maxBytes = m_recordLimit * 4 + 8;
    m_rawLine.clear();
    bool any = false;
    for (;;) {
        const char* data = m_buffer.data();
        const size_t size = m_buffer.size();
        size_t end = std::string::npos;
        if (!wide) {
            const void* found = std::memchr(data + m_bufferPos, '\n', size - m_bufferPos);
            if (found)
                end = static_cast<size_t>(static_cast<const char*>(found) - data);
        } else {
            const char lf0 = m_encoding == Encoding::utf16le ? '\n' : '\0';
            const char lf1 = m_encoding == Encoding::utf16le ? '\0' : '\n';
            // Steps by whole units: in UTF-16LE, 41 0A 00 4E holds 0A 00 across two characters and
            // is no line end.
            for (size_t i = m_bufferPos; i + 1 < size; i += 2)
                if (data[i] == lf0 && data[i + 1] == lf1) {
                    end = i;
                    break;
                }
        }
        if (end != std::string::npos) {
            if (!tooLong)
                m_rawLine.append(data + m_bufferPos, end - m_bufferPos);
            m_bufferPos = end + unit;
            any = true;
            break;
        }
        // No line end in the buffer: take what it holds (whole units) and read on.
        const size_t take = (size - m_bufferPos) / unit * unit;
        if (take) {
            if (!tooLong)
                m_rawLine.append(data + m_bufferPos, take);
            m_bufferPos += take;
            any = true;
            // Drops the text but keeps consuming to the line end, so memory stays bounded and the
            // next call starts on a fresh line.
            if (m_rawLine.size() > maxBytes) {
                tooLong = true;
                m_rawLine.clear();
            }
        }
        if (!FillBuffer()) {
            if (m_bufferPos < m_buffer.size()) {  // half a unit at the end
                if (!tooLong)
                    m_rawLine.append(m_buffer, m_bufferPos, std::string::npos);
                m_bufferPos = m_buffer.size();
                any = true;
            }
            // Nothing was taken since the last line end, so a file ending in LF yields no extra
            // empty line.
            if (!any)
                return false;
            break;
        }
    }
    // m_line still holds the previous line here, so callers must test tooLong before using it.
    if (tooLong)
        return true;
    // A CR before the LF belongs to the line end.
    if (!wide && !m_rawLine.empty() && m_rawLine.back() == '\r')
        m_rawLine.pop_back();
    else if (wide && m_rawLine.size() >= 2) {
        // Both bytes are compared: 0D 00 is a CR in UTF-16LE, while 0D 4E is U+4E0D and stays.
        const char* last = m_rawLine.data() + m_rawLine.size() - 2;
        if ((m_encoding == Encoding::utf16le && last[0] == '\r' && last[1] == '\0') ||
            (m_encoding == Encoding::utf16be && last[0] == '\0' && last[1] == '\r'))
            m_rawLine.resize(m_rawLine.size() - 2);
    }
    Decode(m_rawLine);
    // ReadRecord relies on this LF to end the record, also on a last line without one. Inside
    // quotes it becomes the field's line break, so CR LF is stored as LF.
    m_line += L'\n';
    return true;
}

void COXCsvFile::Decode(std::string_view bytes) {
    switch (m_encoding) {
        case Encoding::undecided:
        case Encoding::ansi:
            m_line = AnsiToWide(bytes);
            break;
        case Encoding::utf8:
            if (!DecodeUtf8(bytes, m_line))
                m_line = Utf8ToWide(bytes);
            break;
        case Encoding::mostlyUtf8:
            // An ill-formed line is read as GB18030 unless it too is UTF-8 apart from a few faults
            // (a character cut off), which then read as U+FFFD.
            if (!DecodeUtf8(bytes, m_line)) {
                // The line is known to be ill-formed, so the line test is 0 >= 3 and the sequence
                // counts alone decide.
                Utf8Tally tally;
                tally.Feed(bytes);
                tally.Finish();
                m_line = tally.MostlyUtf8() ? Utf8ToWide(bytes) : AnsiToWide(bytes);
            }
            break;
        case Encoding::utf16le:
            m_line = CharsetToWide(bytes, "UTF-16LE");
            break;
        case Encoding::utf16be:
            m_line = CharsetToWide(bytes, "UTF-16BE");
            break;
        case Encoding::named:
            m_line = CharsetToWide(bytes, m_charset.c_str());
            break;
    }
}

// open means the record itself sets the column count. Otherwise a surplus field gives status 6,
// but it is still stored and the count grows with the slots.
void COXCsvFile::EndField(int& c, bool open) {
    if (!open && c == m_columnCount)
        m_status = 6;
    if (c >= m_values.GetSize()) {
        m_values.SetSize(c + 1);
        m_columnCount = c + 1;
    }
    // Blanks still pending here are trailing ones. When blanks are kept, an unquoted "a " keeps
    // its space, while a field with a quoted stretch loses it.
    if (m_keepBlanks && !m_quotedField)
        m_field += m_blanks;
    // Swapping avoids copying the text; the slot's old string is cleared below and reused for the
    // next field.
    m_values[c].m_strValue.str().swap(m_field);
    ++c;
    m_field.clear();
    m_blanks.clear();
    m_quotedField = false;
}

int COXCsvFile::ReadRecord() {
    // A record shorter than the column count thus leaves empty values, not those of the record
    // before.
    for (COXColumnData& slot : m_values)
        slot.m_strValue.Empty();
    m_status = 0;
    m_singleField = 1;
    m_field.clear();
    m_blanks.clear();
    m_quotedField = false;
    int c = 0;
    bool tooLong = false;
    if (!NextLine(tooLong))
        return 0;
    if (tooLong) {
        m_status = 7;
        return 0;
    }
    // Taken before any field is stored, because EndField raises m_columnCount. Tested later, the
    // second field of the first record would count as surplus.
    const bool open = m_columnCount < 1;
    size_t recordChars = m_line.size();
    bool inQuoteAtEnd = false;
    const wchar_t* p = m_line.data();
    const wchar_t* end = p + m_line.size();
    for (bool done = false; !done;) {
        // Needs no bounds check: the line's final LF either ends the loop or is consumed inside
        // quotes, where the next line is fetched.
        const wchar_t ch = *p++;
        if (ch == m_quote) {
            // Blanks before the opening quote pad the field; blanks inside it stay.
            if (!m_field.empty())
                m_field += m_blanks;
            m_blanks.clear();
            m_quotedField = true;
            for (;;) {
                if (p == end) {
                    if (!NextLine(tooLong)) {
                        m_status = 5;
                        inQuoteAtEnd = true;
                        done = true;
                        break;
                    }
                    recordChars += m_line.size();
                    // Checked at each added line, so an unclosed quote can't gather the rest of a
                    // large file in memory.
                    if (tooLong || recordChars > m_recordLimit) {
                        m_status = 7;
                        m_field.clear();
                        return 0;
                    }
                    p = m_line.data();
                    end = p + m_line.size();
                }
                const wchar_t q = *p++;
                // In "a""b" the doubled quote yields one quote character, giving a"b; a quote
                // followed by anything else closes the stretch.
                if (q != m_quote) {
                    m_field += q;
                } else if (p != end && *p == m_quote) {
                    m_field += q;
                    ++p;
                } else {
                    break;
                }
            }
        } else if (ch == m_delimiter) {
            EndField(c, open);
            m_singleField = 0;
        } else if (ch == L'\n') {
            // An empty line ends here with c at 0, so it is a record of one empty field.
            m_singleField = c == 0 ? 1 : 0;
            EndField(c, open);
            done = true;
        } else if (IsBlank(ch)) {
            // Blanks wait in m_blanks until a later character proves them inner: "  a b ," gives
            // "a b". Delimiter and LF are tested earlier, as both could otherwise be taken for
            // ordinary text or white space.
            if (!m_field.empty() || m_keepBlanks)
                m_blanks += ch;
        } else {
            if (!m_blanks.empty()) {
                m_field += m_blanks;
                m_blanks.clear();
            }
            m_field += ch;
        }
    }
    // Stores the text gathered up to the end of the file, so GetField can return it although the
    // read fails.
    if (inQuoteAtEnd && !m_field.empty()) {
        EndField(c, open);
        m_singleField = 0;
    }
    if (open && c > 0)
        m_columnCount = c;
    // Catches lines that pass the byte bound: with a limit of 10, twelve ASCII letters and the LF
    // make 13 characters.
    if (recordChars > m_recordLimit) {
        m_status = 7;
        return 0;
    }
    // At the end of the file the result is also 0, but with status 0, which tells it from a failed
    // record.
    return m_status == 0 ? 1 : 0;
}

int COXCsvFile::IsSingleField() {
    return m_singleField;
}

int COXCsvFile::GetColumnCount() {
    return m_columnCount;
}

int COXCsvFile::GetField(int index, CString& value) {
    value.Empty();
    if (index < 0 || index >= m_values.GetSize()) {
        // Replaces the status of the last ReadRecord, so read that first if it matters.
        m_status = 1;
        return 0;
    }
    value = m_values[index].m_strValue;
    return 1;
}

// Discards the current values. A positive count fixes the width of coming records; 0 or less lets
// the next record set it, as is needed before a file of another layout.
void COXCsvFile::SetColumnCount(int count) {
    m_status = 0;
    m_values.RemoveAll();
    if (count > 0)
        m_values.SetSize(count);
    m_columnCount = count;
}

int COXCsvFile::GetStatus() {
    return m_status;
}
