// The cells of one worksheet in memory.
#include "OvAppDBAMod/OXSheetCells.h"

#include <algorithm>
#include <cmath>

COXCell* COXSheetCells::At(int row, int column) {
    if (!InBounds(row, column))
        return nullptr;
    if (row > static_cast<int>(m_rows.size()))
        m_rows.resize(static_cast<size_t>(row));
    std::vector<COXCell>& cells = m_rows[row - 1];
    if (column > static_cast<int>(cells.size()))
        cells.resize(static_cast<size_t>(column));
    m_rangeKnown = false;
    return &cells[column - 1];
}

bool COXSheetCells::SetText(int row, int column, CString text) {
    COXCell* cell = At(row, column);
    if (!cell)
        return false;
    cell->kind = COXCell::text;
    cell->str = std::move(text);
    return true;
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
    cell->kind = kind;
    cell->value = value;
    cell->str.Empty();
    return true;
}

bool COXSheetCells::Clear(int row, int column) {
    if (!InBounds(row, column))
        return false;
    if (Find(row, column)) {
        COXCell* cell = At(row, column);
        cell->kind = COXCell::empty;
        cell->str = CString();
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
