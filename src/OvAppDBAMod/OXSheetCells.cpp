// The cells of one worksheet in memory.
#include "OvAppDBAMod/OXSheetCells.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

// Serves std::lower_bound as a row-against-number test, so it is only right while m_rows stays in
// ascending row order, which Place keeps.
bool RowBefore(const COXCellRow& row, int number) {
    return row.row < number;
}

bool CellBefore(const COXCell& cell, int column) {
    return cell.column < column;
}

}  // namespace

// Two binary searches, first for the row and then for the cell in it. The pointer leads into a
// row's vector, so it holds only until a cell or row is added.
const COXCell* COXSheetCells::Find(int row, int column) const {
    if (!InBounds(row, column))
        return nullptr;
    auto r = std::lower_bound(m_rows.begin(), m_rows.end(), row, RowBefore);
    if (r == m_rows.end() || r->row != row)
        return nullptr;
    auto c = std::lower_bound(r->cells.begin(), r->cells.end(), column, CellBefore);
    return c == r->cells.end() || c->column != column ? nullptr : &*c;
}

// Takes the cases At passes on: a new row, a row whose vector is full, or a cell that exists or
// lies before the last one. The bounds test comes first because the column is later narrowed to 16
// bits.
COXCell* COXSheetCells::Place(int row, int column) {
    if (!InBounds(row, column))
        return nullptr;
    m_rangeKnown = false;
    // Readers and writers go row by row and cell by cell: a cell after the last one of the last
    // row is the common case.
    if (!m_rows.empty() && m_rows.back().row == row) {
        std::vector<COXCell>& cells = m_rows.back().cells;
        if (cells.empty() || cells.back().column < column) {
            COXCell& cell = cells.emplace_back();
            cell.column = static_cast<std::uint16_t>(column);
            m_widest = std::max(m_widest, cells.size());
            return &cell;
        }
    }
    // Looks at the last row before searching. With rows 1 and 5, row 9 yields row 5 and the step
    // below moves past it to append; row 3 takes the search, which yields row 5, and is inserted
    // before it.
    auto r = !m_rows.empty() && m_rows.back().row <= row
                 ? m_rows.end() - 1
                 : std::lower_bound(m_rows.begin(), m_rows.end(), row, RowBefore);
    if (r == m_rows.end() || r->row != row) {
        if (r != m_rows.end() && r->row < row)
            ++r;
        r = m_rows.insert(r, COXCellRow{row, {}});
        r->cells.reserve(m_widest);  // as wide as the widest so far, so that filling it moves no cell
    }
    std::vector<COXCell>& cells = r->cells;
    auto c = !cells.empty() && cells.back().column <= column
                 ? cells.end() - 1
                 : std::lower_bound(cells.begin(), cells.end(), column, CellBefore);
    if (c == cells.end() || c->column != column) {
        if (c != cells.end() && c->column < column)
            ++c;
        COXCell cell;
        cell.column = static_cast<std::uint16_t>(column);
        c = cells.insert(c, cell);
        m_widest = std::max(m_widest, cells.size());
    }
    return &*c;
}

bool COXSheetCells::SetText(int row, int column, std::wstring_view text) {
    COXCell* cell = At(row, column);
    if (!cell)
        return false;
    // The old text is counted as garbage before the new one is added, and the cell is empty if
    // growing the store throws.
    Forget(*cell);
    const size_t offset = m_used;
    // Room may move the store: its start is read after.
    char* room = Room(text.size() * 4);
    m_used = static_cast<size_t>(WriteWideAsUtf8(room, text) - m_text.data);
    Stored(*cell, offset);
    // Set after Stored, which may compact the store but moves no cell, so the reference is still
    // good. SetTextUtf8 leaves the flag false, as Forget set it.
    cell->asIs = COXSheetText::IsCellAsIs(text);
    return true;
}

bool COXSheetCells::SetTextUtf8(int row, int column, std::string_view utf8) {
    COXCell* cell = At(row, column);
    if (!cell)
        return false;
    Forget(*cell);
    const size_t offset = m_used;
    char* room = Room(utf8.size());  // also the zero byte's, for an empty text
    if (!utf8.empty())
        std::memcpy(room, utf8.data(), utf8.size());
    m_used += utf8.size();
    Stored(*cell, offset);
    return true;
}

COXSheetCells::Store::Store(const Store& other) {
    if (!other.size)
        return;
    data = static_cast<char*>(std::malloc(other.size));
    if (!data)
        throw std::bad_alloc();
    std::memcpy(data, other.data, other.size);
    size = other.size;
}

void COXSheetCells::Grow(size_t bytes) {
    // The store grows by doubling, so that a text is written in place with no zero-fill of its own.
    const size_t size = std::max(m_text.size * 2, m_used + bytes + 1);
    char* grown = static_cast<char*>(std::realloc(m_text.data, size));
    // A failed realloc keeps the old block, so m_text is changed only after this test.
    if (!grown)
        throw std::bad_alloc();
    m_text.data = grown;
    m_text.size = size;
}

void COXSheetCells::Stored(COXCell& cell, size_t offset) {
    cell.kind = COXCell::text;
    cell.length = static_cast<unsigned int>(m_used - offset);
    cell.offset = offset;
    m_text.data[m_used++] = '\0';
    // Runs after the cell has its kind, length and offset, so that Compact carries the new text
    // over too. Below 64 KB of garbage nothing is moved; with 200,000 bytes used, it takes more
    // than 100,000 of garbage.
    if (m_garbage > (1u << 16) && m_garbage > m_used / 2)
        Compact();
}

void COXSheetCells::Forget(COXCell& cell) {
    if (cell.kind == COXCell::text)
        m_garbage += cell.length + 1;
    cell.kind = COXCell::empty;
    cell.asIs = false;
    cell.length = 0;
    // The value shares its memory with the offset, so this also wipes where the text was.
    cell.value = 0;
}

void COXSheetCells::Compact() {
    size_t live = 0;
    for (const COXCellRow& row : m_rows)
        for (const COXCell& cell : row.cells)
            if (cell.kind == COXCell::text)
                live += cell.length + 1;
    Store kept;
    // At least one byte, so that malloc is not asked for zero and null means failure alone. It is
    // tested before any offset changes, which leaves the sheet whole when it throws.
    kept.size = std::max<size_t>(live, 1);
    kept.data = static_cast<char*>(std::malloc(kept.size));
    if (!kept.data)
        throw std::bad_alloc();
    size_t used = 0;
    for (COXCellRow& row : m_rows)
        for (COXCell& cell : row.cells)
            if (cell.kind == COXCell::text) {
                std::memcpy(kept.data + used, m_text.data + cell.offset, cell.length + 1);
                cell.offset = used;
                used += cell.length + 1;
            }
    m_text = std::move(kept);
    m_used = used;
    m_garbage = 0;
}

bool COXSheetCells::SetNumber(int row, int column, double value) {
    if (!std::isfinite(value))
        return false;
    return SetKind(row, column, COXCell::number, value);
}

bool COXSheetCells::SetDate(int row, int column, double serial) {
    if (!std::isfinite(serial))
        return false;
    return SetKind(row, column, COXCell::date, serial);
}

bool COXSheetCells::SetInteger(int row, int column, int value) {
    return SetKind(row, column, COXCell::integer, value);
}

bool COXSheetCells::SetKind(int row, int column, COXCell::Kind kind, double value) {
    COXCell* cell = At(row, column);
    if (!cell)
        return false;
    Forget(*cell);
    cell->kind = kind;
    cell->value = value;
    return true;
}

bool COXSheetCells::Clear(int row, int column) {
    if (!InBounds(row, column))
        return false;
    // Looks first, since At alone would make a cell just to empty it. The cleared cell stays in
    // its row with kind empty, and UsedRange passes over it.
    if (Find(row, column)) {
        COXCell* cell = At(row, column);
        Forget(*cell);
    }
    return true;
}

COXSheetCells::Range COXSheetCells::UsedRange() const {
    if (m_rangeKnown)
        return m_range;
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    // Columns count from 1, so 0 can stand for none found. Cells at row 2, column 3 and row 5,
    // column 2 give first row 2, first column 2, 4 rows and 2 columns.
    for (const COXCellRow& row : m_rows) {
        int first = 0, last = 0;
        for (const COXCell& cell : row.cells)
            if (cell.kind != COXCell::empty) {
                if (!first)
                    first = cell.column;
                last = cell.column;
            }
        if (!first)
            continue;
        if (!firstRow)
            firstRow = row.row;
        lastRow = row.row;
        firstColumn = firstColumn ? std::min(firstColumn, first) : first;
        lastColumn = std::max(lastColumn, last);
    }
    m_range = Range();
    if (firstRow) {
        m_range.firstRow = firstRow;
        m_range.firstColumn = firstColumn;
        m_range.rows = lastRow - firstRow + 1;
        m_range.columns = lastColumn - firstColumn + 1;
    }
    m_rangeKnown = true;
    return m_range;
}
