// CRecordEditRows: the record edit list's rules without a window: which card fields get rows,
// closed fields, committed values, stored column widths, default values and row moves.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;

namespace RecordEditList {

class CRecordEditRows {
public:
    // Static text fields (117) get no row.
    static bool HasRow(int inputType) { return inputType != 117; }
    // A stored column width (user setting text) replaces the given one when it is 1-499.
    static int ColumnWidth(const CString& stored, int given);
    // The value a commit stores and the text the row shows; 0 for types that store nothing.
    // The check box stores its text's truth value as "1" or "0".
    static bool CommitValue(int inputType, const CString& text, const CString& appFolder, CString& value,
                            CString& shown);
    // Whether loading the card rows writes a field's default into the record: only for a new
    // record (instance id below 1) or a field the record lacks, so a loaded record keeps its values.
    static bool TakesDefault(const COXObject& record, const CString& fieldName);
    // The row the editor's move code (message 1457) goes to: 0, 3 and 5 the next row, 1, 2 and 4
    // the previous one; 0 when there is none (the current row then stays unselected).
    static bool MoveRow(int code, int row, int rowCount, int& toRow);

    // Closed field names (compared with case).
    void SetFieldEditClosed(const CString& name, bool closed);
    bool IsFieldEditClosed(const CString& name) const;

private:
    CMapStringToString m_closed;
};

}  // namespace RecordEditList
