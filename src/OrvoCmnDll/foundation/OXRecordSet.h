// COXRecordSet: the in-memory table of the system, rows as property bags plus the column
// descriptors a reader knows, with a cursor for forward reading. The set owns every row it
// holds, also rows added through the array's own Add, InsertAt or SetAtGrow, and deletes them
// when it is emptied or destroyed. Not copyable; used by one thread at a time.
//
// CStringArrayArray: an owning array of string arrays.
#pragma once

#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"

using COXFieldArray = CArray<COXField, COXField&>;

class COXRecordSet : public CArray<COXObject*, COXObject*> {
public:
    COXRecordSet();
    COXRecordSet(const COXRecordSet&) = delete;
    COXRecordSet& operator=(const COXRecordSet&) = delete;
    // Destroys the column descriptors and deletes every row.
    ~COXRecordSet() override;

    int GetCount() const;
    int GetRecordCount() const;
    // Row index; an index outside 0..count-1 raises CInvalidArgException.
    COXObject* GetAt(int index) const;
    // Deletes every row and empties the array; no row is current afterwards. Columns stay.
    void RemoveAll();

    // The column descriptors, for reading and for adding columns.
    COXFieldArray* GetFields();
    int GetFieldsCount() const;
    // The name of column index; empty text when the index is out of range.
    CString GetFieldName(int index);
    void RemoveAllFields();

    // Nonzero when no row is current.
    int IsEOF() const;
    // Moves to the next row and returns 1; at the last row no row is current any more and 0
    // comes back (the cursor stays).
    int NextRecord();
    // The value of name in the current row, read with the row's operator[] (a name the row
    // lacks is added to it with empty text); empty text when no row is current.
    CString GetFieldValue(CString name);
    // The value of column index's name in the current row; empty text when no row is current
    // or the index is out of range (the row is then not changed).
    CString GetFieldValue(int index);

    // ---- XML forms (OXRecordSetXml.cpp). The full form is a "ROOT" document holding "FIELD"
    // (one "FIELD_ITEM" per column, its descriptor's pairs) and "RECORD" (one "RECORD_ITEM" per
    // row, its pairs), both always written; the rows-only form lacks "FIELD". Keys that cannot
    // stand as tag names are written as KeyToTagName writes them.

    // Appends a row filled from a bag's XML form (COXStringHelper::ParseProperty; a parse error
    // is logged and the row stays empty); returns its index.
    int AddRecord(const wchar_t* xml);
    CString ToXML();
    // Replaces columns and rows from the full form; row 0 is then current when there is one.
    // Text that does not load: 0, the document's error in *error (when error is not null) and
    // an empty set. Otherwise 1; a missing "FIELD" or "RECORD" gives no columns or no rows.
    int InitFromXML(const wchar_t* xml, CString* error);
    // The rows-only form; empty text without rows.
    CString RecordsToXML();
    // Replaces the rows (not the columns) from a document holding a "RECORD" list, whether or
    // not it is well-formed; row 0 is then current when there is one. 0 for empty text (the
    // rows unchanged), else 1.
    int RecordsFormXML(const wchar_t* xml);

protected:
    // After a refill: the cursor goes to 0 and the first row, if any, becomes current.
    void ResetCursor();

private:
    COXFieldArray m_arrFields;
    int m_nCursor = 0;
    COXObject* m_pCurRecord = nullptr;
};

class CStringArrayArray : public CArray<CStringArray*, CStringArray*> {
public:
    CStringArrayArray();
    CStringArrayArray(const CStringArrayArray&) = delete;
    CStringArrayArray& operator=(const CStringArrayArray&) = delete;
    ~CStringArrayArray() override;

    // Deletes every string array, from the last to the first, then empties the array.
    void RemoveAll();
};
