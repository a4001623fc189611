// COXSheetCells: the cells of one worksheet in memory, as the workbook readers fill them and the
// writer takes them. Rows and columns count from 1 up to Excel's bounds. Only the cells set take
// room: rows and the cells of a row are kept in order, so a sheet whose cells lie far apart (as
// a hostile file may have them) costs no more than one whose cells touch. Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoPlatform/core/String.h"

struct COXCell {
    // Boolean and error cells are kept apart from empty ones: they belong to the used range,
    // although they read as empty text. A date is a number the workbook shows as a date or a
    // clock time: its serial day number (days since 1899-12-30).
    enum Kind : unsigned char { empty, text, number, integer, boolean, error, date };
    Kind kind = empty;
    bool asIs = false;         // text: goes to a workbook as its UTF-8 is (COXSheetText::IsCellAsIs)
    std::uint16_t column = 0;  // from 1
    std::uint32_t length = 0;  // text: its UTF-8 bytes in the sheet's text store
    union {
        double value = 0;  // number, integer, boolean and date
        size_t offset;     // text: where it starts in the store
    };
};

// One row: its number and its cells in column order.
struct COXCellRow {
    int row = 0;
    std::vector<COXCell> cells;
};

class COXSheetCells {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    static bool InBounds(int row, int column) {
        return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
    }

    // The cell, or null when it was never set or lies outside the bounds.
    const COXCell* Find(int row, int column) const;
    // The cell, made when missing; null outside the bounds. The used range is worked out again.
    COXCell* At(int row, int column) {
        // Readers and writers go row by row and cell by cell: a cell after the last one of the last
        // row, with room in it, is the common case.
        if (!m_rows.empty()) {
            COXCellRow& last = m_rows.back();
            if (last.row == row && !last.cells.empty() && last.cells.back().column < column &&
                column <= kMaxColumns && last.cells.size() < last.cells.capacity()) {
                m_rangeKnown = false;
                COXCell& cell = last.cells.emplace_back();
                cell.column = static_cast<std::uint16_t>(column);
                m_widest = std::max(m_widest, last.cells.size());
                return &cell;
            }
        }
        return Place(row, column);
    }

    // Each false outside the bounds; SetNumber and SetDate also for a value that is not finite.
    bool SetText(int row, int column, std::wstring_view text);
    bool SetTextUtf8(int row, int column, std::string_view utf8);
    bool SetNumber(int row, int column, double value);
    bool SetInteger(int row, int column, int value);
    bool SetDate(int row, int column, double serial);
    bool SetKind(int row, int column, COXCell::Kind kind, double value = 0);
    bool Clear(int row, int column);

    // The smallest rectangle holding every cell that is not empty; A1 with one row and one
    // column when there is none, as Excel reports an empty sheet.
    struct Range {
        int firstRow = 1, firstColumn = 1, rows = 1, columns = 1;
    };
    Range UsedRange() const;

    // The rows that hold cells, in row order.
    const std::vector<COXCellRow>& Rows() const { return m_rows; }
    // The UTF-8 text of a text cell of this sheet, followed in memory by a zero byte (empty for
    // other kinds); valid until the next change.
    std::string_view Utf8(const COXCell& cell) const {
        return cell.kind == COXCell::text ? std::string_view(m_text.data + cell.offset, cell.length)
                                          : std::string_view();
    }
    CString Text(const COXCell& cell) const { return CString::FromUtf8(Utf8(cell)); }

private:
    // Texts live one after the other in one store, as UTF-8 each with a zero byte after it, so that
    // a sheet of a million cells takes no allocation per cell and is written without converting;
    // the space of replaced texts is taken back when it is half the store.
    // At for any cell.
    COXCell* Place(int row, int column);
    void Forget(COXCell& cell);
    void Compact();
    // Room for bytes and a zero byte after the store's used part; the text written there is
    // counted by moving m_used past it.
    char* Room(size_t bytes) {
        if (m_text.size - m_used < bytes + 1)
            Grow(bytes);
        return m_text.data + m_used;
    }
    void Grow(size_t bytes);
    void Stored(COXCell& cell, size_t offset);

    // The store's bytes in a block of the C heap: it grows by realloc, which neither fills the new
    // room nor, for a large block, copies the old.
    struct Store {
        char* data = nullptr;
        size_t size = 0;
        Store() = default;
        Store(const Store& other);
        Store(Store&& other) noexcept : data(other.data), size(other.size) {
            other.data = nullptr, other.size = 0;
        }
        Store& operator=(Store other) noexcept {
            std::swap(data, other.data);
            std::swap(size, other.size);
            return *this;
        }
        ~Store() { std::free(data); }
    };

    std::vector<COXCellRow> m_rows;
    size_t m_widest = 0;
    Store m_text;  // its first m_used bytes hold the texts, the rest is room
    size_t m_used = 0;
    size_t m_garbage = 0;
    mutable Range m_range;
    mutable bool m_rangeKnown = true;
};

// One worksheet read from a workbook file.
struct COXSheetData {
    CString name;
    COXSheetCells cells;
};
