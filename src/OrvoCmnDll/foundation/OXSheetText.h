// COXSheetText: a cell's text as a workbook (.xlsx) holds it. Excel keeps at most 32,767 UTF-16
// units in a cell and reads "_xHHHH_" in a text as the UTF-16 unit HHHH; XML cannot hold U+FFFE
// and U+FFFF. The writers of the workbook files and the .xlsx reader share these two sides.
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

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

    // Empty when the .xlsx file at path reads back whole, its worksheets 1..sheets each to its
    // closing tag; else what is wrong. Libraries that write workbooks miss some failed writes
    // (a full disk under their temporary files), so a writer checks its file with this.
    static CString CheckWrittenWorkbook(const CString& path, int sheets);

    // The text of a workbook's t element with its "_xHHHH_" escapes read back (a pair of escaped
    // surrogates as one character, a lone one as U+FFFD).
    static CString FromCell(const CString& text);
};
