// The cells of one worksheet in memory.
#include "OvAppDBAMod/OXSheetCells.h"

#include <algorithm>
#include <cmath>

#include "OrvoPlatform/core/CodePage.h"

COXCell* COXSheetCells::At(int row, int column) {
    if (!InBounds(row, column))
        return nullptr;
    if (row > static_cast<int>(m_rows.size()))
        m_rows.resize(static_cast<size_t>(row));
    std::vector<COXCell>& cells = m_rows[row - 1];
    if (column > static_cast<int>(cells.size())) {
        // A new row is made as wide as the widest so far, so that filling it moves no cell.
        if (cells.empty())
            cells.reserve(static_cast<size_t>(std::max(column, m_widest)));
        cells.resize(static_cast<size_t>(column));
        m_widest = std::max(m_widest, column);
    }
    m_rangeKnown = false;
    return &cells[column - 1];
}

bool COXSheetCells::SetText(int row, int column, std::wstring_view text) {
    COXCell* cell = At(row, column);
    if (!cell)
        return false;
    Forget(*cell);
    const size_t offset = m_text.size();
    AppendWideAsUtf8(m_text, text);
    Stored(*cell, offset);
    return true;
}

bool COXSheetCells::SetTextUtf8(int row, int column, std::string_view utf8) {
    COXCell* cell = At(row, column);
    if (!cell)
        return false;
    Forget(*cell);
    const size_t offset = m_text.size();
    m_text.append(utf8);
    Stored(*cell, offset);
    return true;
}

void COXSheetCells::Stored(COXCell& cell, size_t offset) {
    cell.kind = COXCell::text;
    cell.length = static_cast<unsigned int>(m_text.size() - offset);
    cell.offset = offset;
    m_text += '\0';
    if (m_garbage > (1u << 16) && m_garbage > m_text.size() / 2)
        Compact();
}

void COXSheetCells::Forget(COXCell& cell) {
    if (cell.kind == COXCell::text)
        m_garbage += cell.length + 1;
    cell.kind = COXCell::empty;
    cell.length = 0;
    cell.value = 0;
}

void COXSheetCells::Compact() {
    std::string kept;
    kept.reserve(m_text.size() - m_garbage);
    for (std::vector<COXCell>& cells : m_rows)
        for (COXCell& cell : cells)
            if (cell.kind == COXCell::text) {
                const size_t offset = kept.size();
                kept.append(m_text, cell.offset, cell.length + 1);
                cell.offset = offset;
            }
    m_text.swap(kept);
    m_garbage = 0;
}

bool COXSheetCells::SetNumber(int row, int column, double value) {
    if (!std::isfinite(value))
        return false;
    return SetKind(row, column, COXCell::number, value);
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
    if (Find(row, column)) {
        COXCell* cell = At(row, column);
        Forget(*cell);
        cell->kind = COXCell::empty;
    }
    return true;
}

COXSheetCells::Range COXSheetCells::UsedRange() const {
    if (m_rangeKnown)
        return m_range;
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const std::vector<COXCell>& cells = m_rows[r];
        int first = 0, last = 0;
        for (size_t c = 0; c < cells.size(); ++c)
            if (cells[c].kind != COXCell::empty) {
                if (!first)
                    first = static_cast<int>(c) + 1;
                last = static_cast<int>(c) + 1;
            }
        if (!first)
            continue;
        const int row = static_cast<int>(r) + 1;
        if (!firstRow)
            firstRow = row;
        lastRow = row;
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
