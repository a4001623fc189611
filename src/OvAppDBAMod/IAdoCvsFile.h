// IAdoCvsFile: a comma-separated text file read record by record (class id 1039). Used by one
// thread at a time.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class IAdoCvsFile {
public:
    // Closes the file and deletes the object.
    virtual void Release() = 0;
    // Opens the file for reading (the flags are kept, not used). 1, or 0 with the file error's
    // English text in error.
    virtual int Open(const wchar_t* fileName, unsigned int openFlags, CString* error) = 0;
    // Reads the next record into the column values. 1 when it ended with status 0; 0 at the end
    // of the file (status 0) or for a record with a status: 5 the file ended inside a quoted
    // field (the text read is kept), 6 the record had more fields than the column count (read
    // whole, the count raised), 7 the record passed the size bound (the next call starts at
    // the next line). A loop goes on while ReadRecord answers 1 or the status is not 0.
    virtual int ReadRecord() = 0;
    // Back to the start of the file; 1.
    virtual int SeekToBegin() = 0;
    // 1 when the last record held no delimiter (an empty line or a line of one field).
    virtual int IsSingleField() = 0;
    virtual int GetColumnCount() = 0;
    // The value of the column from 0 into value; 1, or 0 with status 1 and value empty outside
    // the columns.
    virtual int GetField(int index, CString& value) = 0;
    // Status 0 and n empty columns. A count below 1 lets the next record set the count.
    virtual void SetColumnCount(int count) = 0;
    // The status of the last operation: 0, 1, 5, 6 or 7 (above).
    virtual int GetStatus() = 0;
    // Fixes the file's encoding by ICU converter name (e.g. "GB18030", "UTF-16LE"); 1, or 0
    // for a name ICU does not know. Without it a byte-order mark decides, else each line is
    // UTF-8 when valid and ANSI otherwise.
    virtual int SetCharset(const wchar_t* name) = 0;

    virtual ~IAdoCvsFile();
};
