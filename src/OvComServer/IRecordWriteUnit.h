// IRecordWriteUnit: one write transaction of the application database around several record
// operations of the calling thread (a duplicate check and its insert, a record and its attachment
// rows), so that they are stored together or not at all and no other writer, in this process or
// another, comes between the check and the insert.
#pragma once

#include "OrvoPlatform/core/String.h"

class IRecordWriteUnit {
public:
    // Opens the unit on this thread, or joins the one already open (units nest). On SQLite the
    // transaction takes the write lock at once (BEGIN IMMEDIATE). 1, or 0 with the reason in error;
    // a 0 needs no EndWriteUnit.
    virtual int BeginWriteUnit(CString* error) = 0;
    // Ends what BeginWriteUnit opened. A nested end with commit 0 dooms the whole unit; the
    // outermost end commits (when nothing doomed it) or rolls back. 1 when committed.
    virtual int EndWriteUnit(int commit, CString* error) = 0;
    // 1 while this thread is inside a unit of this object.
    virtual int InWriteUnit() = 0;

protected:
    ~IRecordWriteUnit() = default;
};
