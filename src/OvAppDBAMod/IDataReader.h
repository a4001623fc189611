// IDataReader: a forward reader over the rows of one query result, made by a database connection.
// Readers of results (the row readers, the result documents) use it and never release it; its
// owner does. Used by one thread at a time.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class IDataReader {
public:
    virtual ~IDataReader();

    // Makes the next row current (the first call makes the first row current); 1 while a row
    // is current, 0 at the end or when the reader holds no result.
    virtual int MoveNext() = 0;
    // The number of columns; 0 when there is no result.
    virtual int GetFieldCount() = 0;
    // The column name at the 0-based index as the engine reports it; empty text out of range.
    virtual CString GetFieldName(int index) = 0;
    // The current row's value as text (dates "%Y-%m-%d %H:%M:%S", a null as empty text); empty
    // text for an index out of range. By name: only for columns the caller knows the result holds.
    virtual CString GetFieldValue(int index) = 0;
    virtual CString GetFieldValue(const wchar_t* name) = 0;
};
