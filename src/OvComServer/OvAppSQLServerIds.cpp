// COvAppSQLServer: record ids from SYSDBFLOWID, in blocks.
//
// SYSDBFLOWID holds, per table and field (upper-cased), the next id nobody has reserved. A block
// is reserved by moving that mark forward with a conditional UPDATE bound to the value read (or,
// for a missing row, an INSERT made only while the row is still missing); when the statement
// changes no row another process moved the mark first, and the allocation reads it again. On
// SQLite, inside a write unit, a usable mark (a whole number of at least 1) is read and moved by
// two statements kept for the unit's connection; a missing, empty or unusable mark takes the
// statements by their text.
#include <climits>
#include <cstdint>
#include <string_view>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXGuards.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/ThreadLocal.h"
#include "OvComServer/OvAppSQLServer.h"
#include "OvComServer/OvComServer.h"

namespace {

// Reads of a mark that other processes keep moving before ours lands.
constexpr int kMaxTries = 100;

const wchar_t kReadMark[] = L"SELECT MAXRECDID FROM SYSDBFLOWID WHERE TABLENAME=? AND FIELDNAME=?";
// MariaDB: inside a transaction a plain read would keep seeing its first snapshot of the mark.
const wchar_t kReadMarkLocked[] =
    L"SELECT MAXRECDID FROM SYSDBFLOWID WHERE TABLENAME=? AND FIELDNAME=? FOR UPDATE";
const wchar_t kInsertMark[] =
    L"INSERT INTO SYSDBFLOWID(MAXRECDID,TABLENAME,FIELDNAME) SELECT ?,?,? FROM "
    L"(SELECT COUNT(*) AS N FROM SYSDBFLOWID WHERE TABLENAME=? AND FIELDNAME=?) c WHERE c.N=0";
const wchar_t kUpdateMark[] =
    L"UPDATE SYSDBFLOWID SET MAXRECDID=? WHERE TABLENAME=? AND FIELDNAME=? AND MAXRECDID=?";
const wchar_t kUpdateNullMark[] =
    L"UPDATE SYSDBFLOWID SET MAXRECDID=? WHERE TABLENAME=? AND FIELDNAME=? AND MAXRECDID IS NULL";

// The mark's table and column, as the kept move's declared type is asked by them.
constexpr std::wstring_view kMarkTable = L"SYSDBFLOWID";
constexpr std::wstring_view kMarkColumn = L"MAXRECDID";

// The decimal digits of value, with its sign, written at the end of room.
template <class Char>
std::basic_string_view<Char> DigitsOf(int value, Char (&room)[12]) {
    Char* const end = room + 12;
    Char* start = end;
    unsigned rest = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        *--start = static_cast<Char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (value < 0)
        *--start = static_cast<Char>('-');
    return std::basic_string_view<Char>(start, static_cast<size_t>(end - start));
}

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

// The names of this thread's last call as given, checked already, upper-cased and joined into the
// block key: an add asks for the same table's ids record after record.
struct CheckedNames {
    CString table, field;
    CString upperTable, upperField, key;
};
thread_local CheckedNames t_lastNames;
// Set while a call of this thread uses t_lastNames: a call inside it keeps names of its own.
thread_local bool t_namesInUse = false;
struct NamesInUse {
    explicit NamesInUse(bool held) : held(held) {
        if (held)
            t_namesInUse = true;
    }
    ~NamesInUse() {
        if (held)
            t_namesInUse = false;
    }
    NamesInUse(const NamesInUse&) = delete;
    NamesInUse& operator=(const NamesInUse&) = delete;
    bool held;
};

}  // namespace

int COvAppSQLServer::GetNextRecordID(const wchar_t* table, const wchar_t* field, CString* error, int block) {
    try {
        const wchar_t* const givenTable = table ? table : L"";
        const wchar_t* const givenField = field ? field : L"";
        CheckedNames nested;
        CheckedNames& names = t_namesInUse ? nested : ThreadOwn(t_lastNames);
        const NamesInUse inUse(&names == &t_lastNames);
        if (names.table != givenTable || names.field != givenField || names.key.IsEmpty()) {
            CString tableName(givenTable);
            CString fieldName(givenField);
            if (!COXStringHelper::IsSQLName(tableName) ||
                (!fieldName.IsEmpty() && !COXStringHelper::IsSQLName(fieldName))) {
                CString text = LoadModuleString(L"ID_SQLSERVER_INVALIDNAME", L"无效的表名或字段名") + L": [" +
                               tableName + L"].[" + fieldName + L"]";
                SetError(error, text);
                g_AppLogger.LogError(L"GetNextRecordID: %s", text);
                return -1;
            }
            names = CheckedNames{};
            names.upperTable = tableName;
            names.upperTable.MakeUpper();
            names.upperField = fieldName;
            names.upperField.MakeUpper();
            // U+0001 between the names, so that ("AB", "C") and ("A", "BC") keep blocks of their own.
            CString key = names.upperTable;
            key += L'\x01';
            key += names.upperField;
            names.table = std::move(tableName);
            names.field = std::move(fieldName);
            names.key = std::move(key);
        }
        const CString& tableName = names.table;
        const CString& fieldName = names.field;
        const CString& upperTable = names.upperTable;
        const CString& upperField = names.upperField;
        const CString& key = names.key;

        // The mark moves inside a write unit (the caller's, or one of its own), so that a thread
        // holding the id lock never waits for the database's write lock held by a unit.
        const bool own = !InWriteUnit();
        const int blockSize = block ? 20 : 1;
        int id = -1;
        int outcome = 0;
        // Inside the caller's unit the block held is looked for and the mark moved under one hold
        // of the id lock; a unit of its own is begun without it.
        CString failure;
        bool allocated = false;
        {
            _OX_MUTX_GUARD guard(m_idLock);
            auto found = m_idBlocks.find(key);
            if (found != m_idBlocks.end() && found->second.nNextID > 0 &&
                found->second.nNextID < found->second.nTempMaxID)
                return found->second.nNextID++;
            if (!own) {
                for (int attempt = 0; attempt < kMaxTries && outcome == 0; ++attempt)
                    outcome = AllocateOnce(tableName, fieldName, upperTable, upperField, key, blockSize, &id,
                                           &failure, &found);
                allocated = true;
            }
        }
        for (int round = 0;; ++round) {
            if (!allocated) {
                if (own && !BeginWriteUnit(error))
                    return -1;
                failure.Empty();
                outcome = 0;
                _OX_MUTX_GUARD guard(m_idLock);
                for (int attempt = 0; attempt < kMaxTries && outcome == 0; ++attempt)
                    outcome = AllocateOnce(tableName, fieldName, upperTable, upperField, key, blockSize, &id,
                                           &failure);
            }
            allocated = false;
            if (outcome < 0)
                SetError(error, failure);
            // Two writers making the same new mark can meet in a deadlock, and MariaDB then rolls
            // the whole unit back and asks for it again ("try restarting transaction"): a unit of
            // our own is taken again, where the first record of a new sheet was lost.
            if (own && outcome < 0 && round + 1 < kMaxTries &&
                failure.Find(L"try restarting transaction") >= 0) {
                EndWriteUnit(false, nullptr);
                continue;
            }
            break;
        }
        if (own && !EndWriteUnit(outcome > 0, outcome > 0 ? error : nullptr) && outcome > 0)
            return -1;
        if (outcome > 0)
            return id;
        if (outcome < 0)
            return -1;
        CString text =
            LoadModuleString(L"ID_SQLSERVER_IDMARKBUSY", L"记录编号被其他进程持续占用,请稍后重试") + L": " +
            tableName + L"." + fieldName;
        SetError(error, text);
        g_AppLogger.LogError(L"GetNextRecordID: %s", text);
        return -1;
    } catch (...) {
        g_AppLogger.LogError(L"GetNextRecordID take place unknown error.");
        return -1;
    }
}

int COvAppSQLServer::AllocateOnce(const CString& table, const CString& field, const CString& upperTable,
                                  const CString& upperField, const CString& key, int blockSize, int* id,
                                  CString* error, const std::map<CString, TableFlowID>::iterator* known) {
    int engine = -1;
    {
        _OX_MUTX_GUARD pool(m_poolLock);
        engine = m_info.DatabaseType;
    }
    // A block handed out here never goes backwards, whatever another writer stored.
    auto found = known ? *known : m_idBlocks.find(key);
    int floor = found == m_idBlocks.end() ? 0 : found->second.nTempMaxID;
    const MarkStatements kept = engine == 4 ? UnitMarkStatements() : MarkStatements{};
    // The conditional move from stored to mark: 1 moved, 0 the mark was not stored (another writer
    // moved it), -1 a failure (logged, with its text in error; the caller drops the block).
    auto move = [&](int stored, int mark) {
        CString text;
        int affected = 0;
        int done = 0;
        const std::wstring_view tableName = upperTable.str(), fieldName = upperField.str();
        if (kept.write && (tableName.size() + fieldName.size()) * 4 <= 256) {
            // Both ids are at least 1: their digits written in place, and the names' UTF-8 beside,
            // no text made for them.
            char markDigits[12];
            char storedDigits[12];
            char names[256];
            char* const tableEnd = WriteWideAsUtf8(names, tableName);
            char* const fieldEnd = WriteWideAsUtf8(tableEnd, fieldName);
            const std::string_view values[] = {
                DigitsOf(mark, markDigits), std::string_view(names, static_cast<size_t>(tableEnd - names)),
                std::string_view(tableEnd, static_cast<size_t>(fieldEnd - tableEnd)),
                DigitsOf(stored, storedDigits)};
            // The two marks bound as integers, where the column stores them as such.
            const std::uint64_t wholes = kept.write->ColumnTakesWholes(kMarkTable, kMarkColumn) ? 0b1001 : 0;
            done = kept.write->ExecuteUtf8(values, &text, &affected, wholes);
        } else if (kept.write) {
            wchar_t markDigits[12];
            wchar_t storedDigits[12];
            const std::wstring_view values[] = {DigitsOf(mark, markDigits), tableName, fieldName,
                                                DigitsOf(stored, storedDigits)};
            done = kept.write->Execute(values, &text, &affected);
        } else {
            CStringArray values;
            values.Add(COXStringHelper::toString(mark));
            values.Add(upperTable);
            values.Add(upperField);
            values.Add(COXStringHelper::toString(stored));
            done = ExecuteSQL(kUpdateMark, values, -1, &text, &affected);
        }
        if (done)
            return affected < 1 ? 0 : 1;
        SetError(error, text);
        g_AppLogger.LogError(L"GetNextRecordID of %s.%s: the id mark cannot be written: %s", table, field,
                             text);
        return -1;
    };
    // The mark this service stored last is most often still the stored one: then the conditional
    // move alone takes the block, and a mark another writer moved is read below.
    int moved = 0;
    int first = 0;
    if (floor >= 1 && floor < INT_MAX - blockSize) {
        moved = move(floor, floor + blockSize);
        first = floor;
    }
    if (moved == 0 && kept.read) {
        // A usable mark read by the kept statement, as below without the row bag.
        const std::wstring_view names[] = {upperTable.str(), upperField.str()};
        long long stored = 0;
        if (kept.read->ReadInteger(names, &stored, error) == 0)
            return -1;
        if (stored >= 1 && stored < INT_MAX - blockSize) {
            first = static_cast<int>(stored) < floor ? floor : static_cast<int>(stored);
            moved = move(static_cast<int>(stored), first + blockSize);
            if (moved == 0)
                return 0;
        }
    }
    if (moved < 0) {
        m_idBlocks.erase(key);
        return -1;
    }
    if (moved > 0) {
        // The entry found above stays where it was: nothing between took it out.
        TableFlowID& reserved = found != m_idBlocks.end() ? found->second : m_idBlocks[key];
        reserved.nNextID = first + 1;
        reserved.nTempMaxID = first + blockSize;
        *id = first;
        return 1;
    }

    CStringArray names;
    names.Add(upperTable);
    names.Add(upperField);
    COXObject row;
    CString text;
    if (!ReadQueryRecord(engine == 3 ? kReadMarkLocked : kReadMark, names, &row, -1, &text)) {
        SetError(error, text);
        return -1;
    }
    CString stored;
    bool hasRow = row.Lookup(L"MAXRECDID", stored) != 0;
    int storedValue = hasRow ? COXStringHelper::ParseINT(stored) : 0;

    int next = hasRow && storedValue >= 1 ? storedValue : FirstIDOf(table, field);
    if (next < floor)
        next = floor;
    int mark = next + blockSize;

    CStringArray values;
    values.Add(COXStringHelper::toString(mark));
    values.Add(upperTable);
    values.Add(upperField);
    const wchar_t* sql = kUpdateMark;
    if (!hasRow) {
        sql = kInsertMark;
        values.Add(upperTable);
        values.Add(upperField);
    } else if (stored.IsEmpty()) {
        sql = kUpdateNullMark;
    } else {
        values.Add(stored);
    }
    int affected = 0;
    if (!ExecuteSQL(sql, values, -1, &text, &affected)) {
        // An insert that lost to another writer's: read that one. Not after a deadlock: MySQL has
        // rolled the whole unit back then (the caller's work and locks with it), so the unit fails
        // and is taken again by whoever opened it.
        COXObject again;
        CString dropped;
        if (!hasRow && text.Find(L"Deadlock found") < 0 &&
            ReadQueryRecord(kReadMark, names, &again, -1, nullptr) && again.Lookup(L"MAXRECDID", dropped))
            return 0;
        m_idBlocks.erase(key);
        SetError(error, text);
        g_AppLogger.LogError(L"GetNextRecordID of %s.%s: the id mark cannot be written: %s", table, field,
                             text);
        return -1;
    }
    if (affected < 1)
        return 0;
    TableFlowID& reserved = m_idBlocks[key];
    reserved.nNextID = next + 1;
    reserved.nTempMaxID = mark;
    *id = next;
    return 1;
}

int COvAppSQLServer::FirstIDOf(const CString& table, const CString& field) {
    if (field.IsEmpty())
        return 1;
    // The names passed the name check; they keep the caller's case, which MySQL tells apart.
    CString sql;
    sql.Format(L"SELECT MAX(%s) AS MAXRECDID FROM %s", field, table);
    COXObject row;
    if (!ReadQueryRecord(sql, &row, -1, nullptr))
        return 1;
    return COXStringHelper::ParseINT(row.GetValue(L"MAXRECDID")) + 1;
}

int COvAppSQLServer::MoveIdMarkPastStored(const CString& table, const CString& field, CString* error) {
    // Inside the caller's unit this only nests in it, so the move stands or falls with the record.
    if (!BeginWriteUnit(error))
        return 0;
    int moved = 0;
    {
        _OX_MUTX_GUARD guard(m_idLock);
        CString upperTable = table;
        upperTable.MakeUpper();
        CString upperField = field;
        upperField.MakeUpper();
        const CString next = COXStringHelper::toString(FirstIDOf(table, field));
        CStringArray values;
        values.Add(next);
        values.Add(upperTable);
        values.Add(upperField);
        values.Add(next);
        moved = ExecuteSQL(
            L"UPDATE SYSDBFLOWID SET MAXRECDID=? WHERE TABLENAME=? AND FIELDNAME=? AND "
            L"(MAXRECDID IS NULL OR MAXRECDID<?)",
            values, -1, error, nullptr);
        m_idBlocks.erase(upperTable + L'\x01' + upperField);
        if (moved)
            g_AppLogger.LogWarn(
                L"GetNextRecordID of %s.%s: the id mark stood behind stored rows; moved to %s", table, field,
                next);
    }
    return EndWriteUnit(moved, error) && moved;
}
