// IDbRowSink: the taker of a streamed read (IDbConnection::ReadRows), handed the result's column
// names once and then each row in turn as IDbRow, without a record bag a row. A row and the texts
// it hands out are valid only during the call that hands it over. Used by one thread.
#pragma once

#include <string_view>
#include <vector>

#include "OrvoPlatform/core/String.h"

// A value as the engine holds it, where the engine hands it without a conversion.
struct DbRawValue {
    // 0 null or empty, 1 an integer, 2 UTF-8 text, 3 a real number (whose digits Text gives)
    int kind = 0;
    long long integer = 0;
    double real = 0;
    // Kind 2: the engine's bytes, a null byte after them.
    std::string_view text;
};

class IDbRow {
public:
    virtual ~IDbRow() = default;
    virtual int Count() = 0;
    // 1 with the value at index as the engine holds it (an integer only where the record readers
    // would write its digits); 0 when the engine hands none, then Text gives it.
    virtual int Raw(int index, DbRawValue& out) = 0;
    // The value at index as the record readers write it into a row's bag.
    virtual void Text(int index, CString& out) = 0;
};

class IDbRowSink {
public:
    virtual ~IDbRowSink() = default;
    // The result's column names, once before the first row; 0 ends the read.
    virtual int Columns(const std::vector<CString>& names) = 0;
    // One row; 0 ends the read (a read so ended has succeeded).
    virtual int Row(IDbRow& row) = 0;
};
