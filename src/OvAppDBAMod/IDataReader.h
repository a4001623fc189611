// IDataReader: a forward reader over the rows of one query result, made by a database connection
// and owned by the caller of ExecuteReader, who ends it with Release. Readers of results (the row
// readers, the result documents) use it and never release it. Used by one thread at a time.
// The reader starts before its first row: MoveNext comes before any value.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class IDataReader {
public:
    // The same as GetFieldValue(name) and GetFieldValue(index).
    virtual CString GetValue(const wchar_t* name) = 0;
    virtual CString GetValue(int index) = 0;
    // The current row's value as text (dates "%Y-%m-%d %H:%M:%S", a null as empty text); empty
    // text for an index out of range or without a current row. By name: columns compare without
    // case; a name the result lacks gives empty text or, on SQLite, raises the wrapper's exception.
    virtual CString GetFieldValue(const wchar_t* name) = 0;
    virtual CString GetFieldValue(int index) = 0;
    // The number of rows. On SQLite the rows are counted by stepping to the end, so nothing is
    // left to read afterwards.
    virtual int GetRecordCount() = 0;
    // The number of columns; 0 when there is no result.
    virtual int GetFieldCount() = 0;
    // The column name at the 0-based index as the engine reports it; empty text out of range.
    virtual CString GetFieldName(int index) = 0;
    // Makes the next row current (the first call makes the first row current); 1 while a row
    // is current, 0 at the end or when the reader holds no result.
    virtual int MoveNext() = 0;
    // Deletes the reader.
    virtual void Release() = 0;

    virtual ~IDataReader();
};
