/*
 * Digs the stored results of formula cells out of a BIFF8 workbook. WorkbookStream copies the
 * whole stream into memory, then ReadXlsFormulaStream walks it with Records in two passes: first
 * the workbook-wide records, which give the sheet offsets, the date base and the styles that show
 * dates, then each worksheet from its offset. The first pass must come first, because a FORMULA
 * record holds a bare number and a style index, and only the collected styles tell a date from a
 * number. Trouble leads to fewer results, not to an error.
 */
#include "OvAppDBAMod/OXXlsFormulas.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/OXXlsxReader.h"

namespace {

constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kBof = 0x0809;
// Not a record type but the version word at the start of a BOF record's data.
constexpr std::uint16_t kBiff8 = 0x0600;

struct GObjectUnref {
    void operator()(void* object) const {
        if (object)
            g_object_unref(object);
    }
};
template <class T>
using GsfPtr = std::unique_ptr<T, GObjectUnref>;

std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// The high half is widened before the shift; as a promoted int it could be shifted into the sign
// bit.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(U16(p)) | (static_cast<std::uint32_t>(U16(p + 2)) << 16);
}

// The "Workbook" stream of the compound file, or empty.
std::string WorkbookStream(const CString& path) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { gsf_init(); });
    GError* error = nullptr;
    GsfPtr<GsfInput> input(gsf_input_stdio_new(ToFsPath(path).c_str(), &error));
    if (error)
        g_error_free(error);
    if (!input)
        return {};
    // GLib expects a null error pointer on entry, so the variable is reset before its second use.
    error = nullptr;
    GsfPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &error));
    if (error)
        g_error_free(error);
    if (!ole)
        return {};
    GsfPtr<GsfInput> stream(gsf_infile_child_by_name(ole.get(), "Workbook"));
    if (!stream)
        return {};
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size <= 0 || size > (gsf_off_t(1) << 31))
        return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!gsf_input_read(stream.get(), static_cast<size_t>(size), reinterpret_cast<guint8*>(bytes.data())))
        return {};
    return bytes;
}

// The records of the stream, one at a time; data points into the stream.
class Records {
public:
    explicit Records(const std::string& stream, size_t at = 0)
        : m_data(reinterpret_cast<const unsigned char*>(stream.data())), m_size(stream.size()), m_at(at) {}
    // A record is a four-byte head (type, then data length) and its data: 0A 00 00 00 is type
    // 0x000A without data and moves m_at on by 4. The tests subtract from m_size instead of adding
    // to m_at, so a start beyond the end, as a damaged sheet offset can give, answers false.
    bool Next() {
        if (m_at > m_size || m_size - m_at < 4)
            return false;
        type = U16(m_data + m_at);
        length = U16(m_data + m_at + 2);
        if (m_size - m_at - 4 < length)
            return false;
        data = m_data + m_at + 4;
        m_at += 4 + length;
        return true;
    }
    // The next record's type without moving on; 0 at the end.
    std::uint16_t PeekType() const { return m_size - std::min(m_at, m_size) >= 4 ? U16(m_data + m_at) : 0; }

    std::uint16_t type = 0;
    std::uint16_t length = 0;
    const unsigned char* data = nullptr;

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_at;
};

// Characters of a BIFF8 string: compressed ones are the low bytes of UTF-16 code units.
void AppendChars(std::u16string& out, const unsigned char* p, size_t count, bool wide) {
    for (size_t i = 0; i < count; ++i)
        out.push_back(wide ? static_cast<char16_t>(U16(p + 2 * i)) : static_cast<char16_t>(p[i]));
}

std::string Utf16ToUtf8(const std::u16string& text) {
    return WideToUtf8(Utf16ToWide(text));
}

// A string of a record: count (one or two bytes), a flags byte, then the characters; false when
// it does not fit. Rich-text runs and extended data are skipped over.
bool ReadString(const unsigned char* p, size_t size, bool shortCount, std::u16string& out,
                size_t* used = nullptr) {
    // The count and the flags byte make up the head. In the short form a count of 3 needs 2 + 3 =
    // 5 bytes when compressed and 2 + 6 = 8 when wide. Nothing is appended to out unless all
    // characters fit.
    const size_t head = shortCount ? 2 : 3;
    if (size < head)
        return false;
    const size_t count = shortCount ? p[0] : U16(p);
    const unsigned char flags = p[head - 1];
    size_t at = head;
    if (flags & 0x08)
        at += 2;
    if (flags & 0x04)
        at += 4;
    const size_t bytes = count * ((flags & 1) ? 2 : 1);
    if (at > size || size - at < bytes)
        return false;
    AppendChars(out, p + at, count, flags & 1);
    if (used)
        *used = at + bytes;
    return true;
}

// The text of a STRING record and the CONTINUE records after it (each continuation starts with
// a flags byte of its own); false when it is damaged.
bool ReadResultText(Records& records, std::u16string& out) {
    if (records.length < 3)
        return false;
    size_t left = U16(records.data);
    bool wide = records.data[2] & 1;
    const unsigned char* p = records.data + 3;
    size_t size = records.length - 3u;
    for (;;) {
        // left counts characters, not bytes: with 10 left and 12 wide bytes here, 6 are taken and
        // 4 must come from the next CONTINUE record, which may be compressed instead.
        const size_t take = std::min(left, size / (wide ? 2 : 1));
        AppendChars(out, p, take, wide);
        left -= take;
        if (!left)
            return true;
        // Peeking first leaves a record of another type unread, so a text cut short does not
        // swallow the next formula.
        if (records.PeekType() != kContinue || !records.Next() || records.length < 1)
            return false;
        wide = records.data[0] & 1;
        p = records.data + 1;
        size = records.length - 1u;
    }
}

struct Sheet {
    size_t offset = 0;
    std::string name;
};

}  // namespace

std::vector<COXXlsFormulaSheet> ReadXlsFormulaResults(const CString& path) {
    return ReadXlsFormulaStream(WorkbookStream(path));
}

std::vector<COXXlsFormulaSheet> ReadXlsFormulaStream(const std::string& stream) {
    std::vector<COXXlsFormulaSheet> out;
    Records globals(stream);
    if (!globals.Next() || globals.type != kBof || globals.length < 4 || U16(globals.data) != kBiff8)
        return out;
    std::vector<Sheet> sheets;
    std::map<std::uint16_t, bool> dateFormats;
    std::vector<bool> dateStyles;
    double dateShift = 0;  // a workbook counting from 1904 is 1,462 days behind
    while (globals.Next() && globals.type != kEof) {
        switch (globals.type) {
            case kDateMode:
                dateShift = globals.length >= 2 && U16(globals.data) == 1 ? 1462 : 0;
                break;
            case kFilePass:
                return out;  // encrypted: FreeXL refuses it
            case kBoundSheet: {
                std::u16string name;
                // The sheet's offset fills the first four bytes and the name starts at byte 6; 8
                // is that start plus the string's two-byte head.
                if (globals.length >= 8 && globals.data[5] == 0 &&  // a worksheet
                    ReadString(globals.data + 6, globals.length - 6u, true, name))
                    sheets.push_back({U32(globals.data), Utf16ToUtf8(name)});
                break;
            }
            case kFormat: {
                std::u16string code;
                if (globals.length >= 2 && ReadString(globals.data + 2, globals.length - 2u, false, code))
                    dateFormats[U16(globals.data)] = IsDateFormatCode(Utf16ToWide(code));
                break;
            }
            case kXf:
                if (globals.length >= 4) {
                    // An XF record carries no index of its own: a cell's style number is the
                    // position in dateStyles. The format is looked up as the XF arrives, so FORMAT
                    // records must precede it; they win over the built-in numbering.
                    const std::uint16_t format = U16(globals.data + 2);
                    const auto found = dateFormats.find(format);
                    dateStyles.push_back(found != dateFormats.end() ? found->second
                                                                    : IsBuiltInDateFormat(format));
                }
                break;
            default:
                break;
        }
    }
    for (const Sheet& sheet : sheets) {
        COXXlsFormulaSheet results;
        results.name = sheet.name;
        // An offset that does not lead to a BOF record drops this sheet from the result; the
        // others are still read.
        Records records(stream, sheet.offset);
        if (!records.Next() || records.type != kBof)
            continue;
        while (records.Next() && records.type != kEof) {
            // Row, column and style take two bytes each and the result eight, 14 in all.
            if (records.type != kFormula || records.length < 14)
                continue;
            const int row = U16(records.data) + 1, column = U16(records.data + 2) + 1;
            const std::uint16_t style = U16(records.data + 4);
            const unsigned char* value = records.data + 6;
            // 0xFFFF in the top two bytes marks a result that is not a number; as a double it
            // would be a NaN, so no finite number is mistaken for it. The first byte then tells
            // the kind.
            if (U16(value + 6) != 0xFFFF) {
                double number = 0;
                std::memcpy(&number, value, sizeof number);
                // A workbook counting from 1904 stores 1904-01-01 as 0, which becomes 1462 here.
                // Plain numbers must stay unshifted.
                if (style < dateStyles.size() && dateStyles[style])
                    results.cells.SetDate(row, column, number + dateShift);
                else
                    results.cells.SetNumber(row, column, number);
                continue;
            }
            switch (value[0]) {
                case 0: {  // text, in the STRING record after shared or array formula records
                    // Stops before the next FORMULA or EOF record instead of consuming it, so a
                    // text result without its STRING record leaves just this cell unset.
                    // PeekType's 0 at the end of the stream stops the search too.
                    while (records.PeekType() != kString && records.PeekType() != 0 &&
                           records.PeekType() != kFormula && records.PeekType() != kEof && records.Next()) {
                    }
                    std::u16string text;
                    // Converted only after all parts are joined, so a surrogate pair split over
                    // two records stays whole.
                    if (records.PeekType() == kString && records.Next() && ReadResultText(records, text))
                        results.cells.SetTextUtf8(row, column, Utf16ToUtf8(text));
                    break;
                }
                case 1:
                    results.cells.SetKind(row, column, COXCell::boolean, value[2] ? 1 : 0);
                    break;
                case 2:
                    results.cells.SetKind(row, column, COXCell::error);
                    break;
                default:  // an empty text
                    break;
            }
        }
        out.push_back(std::move(results));
    }
    return out;
}
