// COXXlsxWriter: worksheets written as an .xlsx file through libxlsxwriter, in constant-memory
// mode (rows in order, the temporary files beside the target). Texts stay texts and numbers
// numbers (texts as COXSheetText::ToCell gives them), dates numbers shown as "yyyy-mm-dd", or
// "yyyy-mm-dd hh:mm:ss" with a clock time; no other styles are written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OrvoPlatform/core/NumberLocale.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/OXSheetCells.h"

struct lxw_workbook;
struct lxw_worksheet;

class COXXlsxWriter {
public:
    struct Sheet {
        CString name;
        const COXSheetCells* cells;
    };
    // Writes the sheets in order to the path (an empty list writes one empty "Sheet1"). false
    // with a description in error; a file begun is then removed.
    static bool Write(const CString& path, const std::vector<Sheet>& sheets, CString& error);
};

// A new workbook's one sheet handed to the library as its cells are set, while each comes after
// the last one set and goes to the workbook as it is (a text ToCell leaves alone, a number the
// library's 16 digits give back): only the row being set is held, the rows before it lie in the
// library's temporary file. Anything else takes the rows back into cells (TakeBack), from which
// the workbook is then written by COXXlsxWriter::Write. The workbook's parts are Write's.
class COXXlsxStream {
public:
    COXXlsxStream() = default;
    ~COXXlsxStream();  // drops the workbook unwritten
    COXXlsxStream(const COXXlsxStream&) = delete;
    COXXlsxStream& operator=(const COXXlsxStream&) = delete;

    // The workbook of the path with one sheet; false when the library cannot make them.
    bool Begin(const CString& path, const CString& sheet);
    // false, nothing handed, when the cell must be kept in memory instead (see above). The cell
    // lies within the bounds; a text is not empty. Inline, in OXXlsxStreamCells.h.
    inline bool SetText(int row, int column, std::wstring_view text);
    inline bool SetNumber(int row, int column, double value);
    // Whether the cell comes after every cell handed (so it holds nothing yet).
    bool After(int row, int column) const { return row > m_row || (row == m_row && column > m_column); }
    // The cells handed, read back into cells, and the workbook dropped; false with the reason in
    // error when they cannot all be read.
    bool TakeBack(COXSheetCells& cells, CString& error);
    // Writes the workbook to the path of Begin and checks it; false with the reason in error, a
    // file begun removed.
    bool Finish(CString& error);

private:
    // A cell handed as the first of its row, the library writing the row before with "C" numbers:
    // text (UTF-8) when not null, else the number.
    bool InNewRow(int row, int column, const char* text, double value);
    // The library's answer code for the cell handed last: its failure kept.
    void Handed(int code) {
        if (code != 0) [[unlikely]]  // LXW_NO_ERROR
            Failed(code);
    }
    void Failed(int code);
    void Drop();

    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    CString m_path;
    CString m_name;
    std::string m_folder;  // the library keeps a pointer to it
    CNumbersAsC m_numbers;
    std::string m_text;  // a text's UTF-8, room reused
    std::string m_cell;
    int m_row = 0, m_column = 0;  // the cell handed last
    CString m_error;              // the first failed hand-over
};
