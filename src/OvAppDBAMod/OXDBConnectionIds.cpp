// COXDBConnection: record ids handed out in blocks, with the high-water mark of every
// (table, id column) pair kept in SYSDBFLOWID.
//
// A mark is written before its ids are handed out: a failed read or write of SYSDBFLOWID answers
// -1 and keeps nothing, so ids never come out twice after a restart.
#include <climits>
#include <cstdint>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Number.h"
#include "OvAppDBAMod/OXDBConnection.h"

namespace {

// A text between single quotes in a statement.
CString Quoted(const CString& text) {
    CString inner = text;
    inner.Replace(L"'", L"''");
    return L"'" + inner + L"'";
}

}  // namespace

int COXDBConnection::GetNextID(const wchar_t* table, const wchar_t* field, CString* error, int block) {
    if (m_consumer)
        return m_consumer->GetNextRecordID(table, field, error, block);
    std::lock_guard<std::mutex> guard(m_idLock);
    if (!table || !*table)
        return -1;
    CString key;
    try {
        CString tableName(table), fieldName(field ? field : L"");
        tableName.MakeUpper();
        fieldName.MakeUpper();
        key = tableName + fieldName;
        auto found = m_idBlocks.find(key);
        if (found != m_idBlocks.end() && found->second.nNextID > 0 &&
            found->second.nNextID < found->second.nTempMaxID)
            return found->second.nNextID++;
        return AllocateID(tableName, fieldName, error, block ? 20 : 1);
    } catch (...) {
        m_idBlocks.erase(key);
        if (error)
            error->Empty();
        return -1;
    }
}

int COXDBConnection::AllocateID(const CString& table, const CString& field, CString* error, int blockSize) {
    CString sql;
    sql.Format(L"SELECT MAXRECDID FROM SYSDBFLOWID WHERE TABLENAME=%s AND FIELDNAME=%s", Quoted(table),
               Quoted(field));
    COXObject row;
    if (!ReadRecord(sql, &row, error))
        return -1;
    CString stored;
    bool hasRow = row.Lookup(L"MAXRECDID", stored) != 0;
    int mark = hasRow ? TextToInt(stored) : 0;

    TableFlowID& ids = m_idBlocks[table + field];
    if (mark < ids.nTempMaxID)
        mark = ids.nTempMaxID;

    std::int64_t next = mark;
    if (mark < 1) {
        // No mark yet: continue after the highest id the table holds.
        next = 1;
        COXObject highest;
        if (!field.IsEmpty()) {
            sql.Format(L"SELECT MAX(%s) AS MAXRECDID FROM %s", field, table);
            if (ReadRecord(sql, &highest, nullptr))
                next = static_cast<std::int64_t>(TextToInt(highest.GetValue(L"MAXRECDID"))) + 1;
        }
    }
    if (next > INT_MAX - blockSize) {
        if (error)
            *error = L"No record id left for " + table + L"." + field;
        return -1;
    }
    int id = static_cast<int>(next);
    if (!hasRow)
        sql.Format(L"INSERT INTO SYSDBFLOWID(MAXRECDID,TABLENAME,FIELDNAME) VALUES(%d,%s,%s)", id + blockSize,
                   Quoted(table), Quoted(field));
    else
        sql.Format(L"UPDATE SYSDBFLOWID SET MAXRECDID=%d WHERE TABLENAME=%s AND FIELDNAME=%s", id + blockSize,
                   Quoted(table), Quoted(field));
    if (!ExecuteSQL(sql, error, nullptr)) {
        // The next call reads the mark again.
        m_idBlocks.erase(table + field);
        return -1;
    }
    ids.nNextID = id + 1;
    ids.nTempMaxID = id + blockSize;
    return id;
}
