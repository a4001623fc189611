// IRecordWriteUnit: one write transaction of the application database around several record
// operations of the calling thread (a duplicate check and its insert, a record and its attachment
// rows), so that they are stored together or not at all and no other writer, in this process or
// another, comes between the check and the insert.
//
// Grouped units let records that arrive faster than the disk commits share one commit: the
// units of several threads run one after another in one transaction (the record group), each in
// a savepoint of its own, and each unit's end waits until its group is committed. A unit that
// fails is undone alone; the others of its group stay.
#pragma once

#include "OrvoPlatform/core/String.h"

class IRecordWriteUnit {
public:
    // Opens the unit on this thread, or joins the one already open (units nest). On SQLite the
    // transaction takes the write lock at once (BEGIN IMMEDIATE). 1, or 0 with the reason in error;
    // a 0 needs no EndWriteUnit.
    virtual int BeginWriteUnit(CString* error) = 0;
    // Opens a grouped unit: it joins the open record group, or opens one. Inside a unit already
    // open on this thread it nests as BeginWriteUnit does. 1, or 0 with the reason in error.
    virtual int BeginGroupedUnit(CString* error) = 0;
    // Ends what BeginWriteUnit or BeginGroupedUnit opened. A nested end with commit 0 dooms the
    // whole unit; the outermost end commits (when nothing doomed it) or rolls back. 1 when
    // committed. The outermost end of a grouped unit waits until its group is committed; it
    // answers -1 when its own work was sound but the group's commit failed, so that nothing of
    // the unit is stored and the caller may store it again (in a unit of its own).
    virtual int EndWriteUnit(int commit, CString* error) = 0;
    // 1 while this thread is inside a unit of this object.
    virtual int InWriteUnit() = 0;

protected:
    ~IRecordWriteUnit() = default;
};
