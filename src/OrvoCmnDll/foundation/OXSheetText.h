// COXSheetText: a cell's text as a workbook (.xlsx) holds it. Excel keeps at most 32,767 UTF-16
// units in a cell and reads "_xHHHH_" in a text as the UTF-16 unit HHHH; XML cannot hold U+FFFE
// and U+FFFF. The writers of the workbook files and the .xlsx reader share these two sides.
// Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoPlatform/core/String.h"

class COXSheetText {
public:
    static constexpr int kMaxCellText = 32767;

    // The UTF-8 text to hand the workbook library for value: U+FFFE and U+FFFF dropped, an
    // underscore that starts "_xHHHH_" written "_x005F_" so that the text reads back as given
    // (the library escapes the control characters itself), and a text over the cell's limit cut
    // so that it ends with "…" within it (the escapes count as written, a character above U+FFFF
    // as two units). Answers true when the text was cut.
    static bool ToCell(std::wstring_view value, std::string& out);

    // True when ToCell gives the text's plain UTF-8: no U+FFFE or U+FFFF, no "_xHHHH_" and
    // within the cell limit.
    static bool IsCellAsIs(std::wstring_view value);

    // True when UTF-8 text goes to the library as it is, ToCell giving the same bytes: well-formed,
    // within the cell limit, no U+FFFE or U+FFFF and no "_x" (an escape form or not). False
    // leaves the text to ToCell.
    static bool FitsCellAsIs(std::string_view utf8);

    // A workbook reader's description in the user's language: the language package's text of id
    // in section "APPDBAMODULE" (english without a package), each "%s" in turn replaced by the
    // next value (a translated text is never used as a format).
    static CString ReaderText(const wchar_t* id, const wchar_t* english,
                              std::initializer_list<CString> values = {});
    // Each "%s" of text in turn takes the next value, by replacement: a translated text is no
    // format.
    static CString FillIn(const CString& text, std::initializer_list<CString> values);

    // Empty when the .xlsx file at path reads back whole, its worksheets 1..sheets each to its
    // closing tag; else what is wrong. Libraries that write workbooks miss some failed writes
    // (a full disk under their temporary files), so a writer checks its file with this.
    static CString CheckWrittenWorkbook(const CString& path, int sheets);

    // What a writer knows of a sheet whose rows the library wrote into a file of their own and
    // copies into the sheet's part at the end, after the part's head (up to "<sheetData>") and
    // before its footer: the rows' bytes, flushed whole (-1: not known), and a size the library's
    // first write of the part's file covers at least (its buffer).
    struct SheetRows {
        std::int64_t bytes = -1;
        std::size_t firstWrite = 0;
    };
    // As above, by lengths where it can: a sheet whose head ends within the first write is whole
    // when its length is the head's, the rows' and the footer's (footer bytes, 0: not known); a
    // failed write of the library's anywhere leaves it shorter. Any other sheet is read through.
    static CString CheckWrittenWorkbook(const CString& path, const std::vector<SheetRows>& sheets,
                                        std::size_t footer);
    // The footer bytes of sheet 1 of the .xlsx file at path whose rows were rowBytes long: what
    // follows the rows, from "</sheetData>" to "</worksheet>". 0 when the part does not read so.
    static std::size_t SheetFooter(const CString& path, std::int64_t rowBytes);
    // The same of a sheet part's text.
    static std::size_t SheetFooter(std::string_view sheet, std::int64_t rowBytes);

    // The text of a workbook's t element with its "_xHHHH_" escapes read back (a pair of escaped
    // surrogates as one character, a lone one as U+FFFD).
    static CString FromCell(const CString& text);
};
