/*
 * Makes one database connection usable from several threads: an operation takes the accessor's
 * lock, calls the connection's method of the same purpose and turns an exception into that
 * operation's failure answer. Prepared statements are handed out in a wrapper that takes the same
 * lock for its runs, so they never overlap a direct operation. The accessor lists its live
 * wrappers without owning them; its destructor cuts their link to it, and the caller still has to
 * release them. The record writes do one step more, finding the record's template before the lock
 * is taken.
 */
#include "OvAppDBAMod/OXDataAccessor.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNCREATE(COXDataAccessor, CObject)

namespace {

// Runs one forwarded operation under the accessor's lock; an exception that escapes the
// connection answers failure.
template <class Result, class Call>
Result Guarded(CCriticalSection& lock, Result failure, Call call) {
    // Declared outside the try, so the lock is still held while the answer is built and is let go
    // only on the way out, after a success or a caught exception alike.
    ScopedLock<CCriticalSection> hold(lock);
    try {
        // Result is deduced from the failure argument and not from the call, so the call's answer
        // must convert to that type.
        return call();
    } catch (...) {
        // Nothing is written to the caller's error text here: after an exception it holds whatever
        // the connection had put there before.
        return failure;
    }
}

// The form for calls with no answer; an exception ends the call and the caller is not told of it.
template <class Call>
void GuardedVoid(CCriticalSection& lock, Call call) {
    ScopedLock<CCriticalSection> hold(lock);
    try {
        call();
    } catch (...) {
    }
}

}  // namespace

// A statement of the accessor's connection: each run takes the accessor's lock, as every
// operation of the accessor does. Once the accessor is gone its runs fail (the connection's
// statement was finalised and detached with the connection) and a release touches no lock.
class COXDataAccessor::KeptStatement final : public IDbStatement {
public:
    // Takes over the statement, but only Release gives it back: the destructor leaves it alone,
    // which PrepareStatement relies on when it fails halfway.
    KeptStatement(COXDataAccessor& owner, IDbStatement* statement)
        : m_owner(&owner), m_statement(statement) {}
    void Release() override {
        if (COXDataAccessor* const owner = m_owner) {
            // The lock is needed because releasing the statement also takes it off the
            // connection's own list. Clang's thread safety analysis looks at a lambda as a
            // function of its own and cannot see the lock held by GuardedVoid, hence the
            // attribute.
            GuardedVoid(owner->m_lock, [&]() NO_THREAD_SAFETY_ANALYSIS {
                // Off the list before the object is deleted, or the accessor's destructor would
                // call Detach on freed memory.
                std::erase(owner->m_kept, this);
                m_statement->Release();
            });
        } else {
            // The detached statement has no connection left to take itself off, so its Release
            // only deletes it.
            m_statement->Release();
        }
        delete this;
    }
    int Execute(std::span<const std::wstring_view> values, CString* error, int* affected) override {
        return Run([&] { return m_statement->Execute(values, error, affected); });
    }
    int Execute(const CStringArray& values, CString* error, int* affected) override {
        return Run([&] { return m_statement->Execute(values, error, affected); });
    }
    // The value is written only when the answer is 1. A query that runs but finds no row also
    // answers 1 and stores 0, so 0 can mean either a stored zero or no row.
    int ReadInteger(std::span<const std::wstring_view> values, long long* value, CString* error) override {
        return Run([&] { return m_statement->ReadInteger(values, value, error); });
    }
    // Bit i of wholes asks for value i to be bound as an integer. With wholes 5 (binary 101)
    // values 0 and 2 are candidates: "42" is bound as the integer 42, while "042" stays text
    // because of its leading 0. Values from index 64 on are always text, and engines other than
    // SQLite ignore wholes.
    int ExecuteUtf8(std::span<const std::string_view> values, CString* error, int* affected,
                    std::uint64_t wholes) override {
        return Run([&] { return m_statement->ExecuteUtf8(values, error, affected, wholes); });
    }
    // Takes no wholes, so on SQLite the values are bound as text.
    int ReadIntegerUtf8(std::span<const std::string_view> values, long long* value, CString* error) override {
        return Run([&] { return m_statement->ReadIntegerUtf8(values, value, error); });
    }
    // Answers 1 for a declared type such as INTEGER or DECIMAL(10,2) and 0 for VARCHAR(20). 0 also
    // stands for another engine, a closed connection or a failed lookup, so in doubt the caller
    // keeps to text.
    int ColumnTakesWholes(std::wstring_view table, std::wstring_view column) override {
        return Run([&] { return m_statement->ColumnTakesWholes(table, column); });
    }
    // The accessor is being destroyed.
    void Detach() { m_owner = nullptr; }

private:
    template <class Call>
    int Run(Call call) {
        // Without an owner there is no lock to take; the call goes to the detached statement,
        // whose runs answer 0 and report that the connection is closed.
        return m_owner ? Guarded(m_owner->m_lock, 0, call) : call();
    }

    COXDataAccessor* m_owner;
    IDbStatement* const m_statement;
};

COXDataAccessor::~COXDataAccessor() {
    // Waits for an operation in progress on another thread. The members, the connection and this
    // lock among them, are destroyed only after the body has ended and the lock is let go.
    ScopedLock<CCriticalSection> hold(m_lock);
    for (KeptStatement* statement : m_kept)
        statement->Detach();
}

IDbStatement* COXDataAccessor::PrepareStatement(const wchar_t* sql) {
    // The cast makes Result a statement pointer; a bare nullptr would deduce std::nullptr_t, to
    // which the lambda's answer does not convert.
    return Guarded(m_lock, static_cast<IDbStatement*>(nullptr),
                   [&]() NO_THREAD_SAFETY_ANALYSIS -> IDbStatement* {
                       IDbStatement* const statement = m_connection.PrepareStatement(sql);
                       if (!statement)
                           return nullptr;
                       // Guarded would catch the exception too, but could not release the
                       // statement; this inner try does so while the lock is still held.
                       try {
                           auto kept = std::make_unique<KeptStatement>(*this, statement);
                           // Listed while the unique_ptr still owns the wrapper: if the list
                           // cannot grow, the wrapper is deleted unlisted and the handler below
                           // releases the statement once.
                           m_kept.push_back(kept.get());
                           return kept.release();
                       } catch (...) {
                           statement->Release();
                           return nullptr;
                       }
                   });
}

// The accessor deletes itself, so it must have been made with new and must not be touched
// afterwards.
void COXDataAccessor::Release() {
    try {
        delete this;
    } catch (...) {
        // Deleting closes the connection; nothing is left to undo.
    }
}

void COXDataAccessor::SetLogSQL(int logSQL) {
    GuardedVoid(m_lock, [&]() NO_THREAD_SAFETY_ANALYSIS { m_connection.SetLogSQL(logSQL); });
}

// Failure is -1 here, not the 0 most operations answer.
int COXDataAccessor::GetDBType() {
    return Guarded(m_lock, -1, [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.GetDBType(); });
}

void COXDataAccessor::GetConnInfo(DBCONNINFO& info) {
    GuardedVoid(m_lock, [&]() NO_THREAD_SAFETY_ANALYSIS { m_connection.GetConnInfo(info); });
}

void COXDataAccessor::SetConnInfo(const DBCONNINFO& info) {
    GuardedVoid(m_lock, [&]() NO_THREAD_SAFETY_ANALYSIS { m_connection.SetConnInfo(info); });
}

int COXDataAccessor::Connect(CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.Connect(error); });
}

// Answers 1 even when closing threw. Statements handed out earlier stay listed: the connection
// finalises them, and their next run prepares them again.
int COXDataAccessor::Close() {
    GuardedVoid(m_lock, [&]() NO_THREAD_SAFETY_ANALYSIS { m_connection.Close(); });
    return 1;
}

void COXDataAccessor::SetProxy(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password) {
    GuardedVoid(m_lock,
                [&]() NO_THREAD_SAFETY_ANALYSIS { m_connection.SetProxy(host, port, user, password); });
}

// An exception answers 0 as well, so 0 alone does not prove the table empty.
int COXDataAccessor::GetTableRecordCount(const wchar_t* table, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.GetTableRecordCount(table, error);
    });
}

// Kept statements run under the same lock, so none of them is in the middle of a run while the
// table is dropped.
int COXDataAccessor::DropTable(const wchar_t* table, CString* error) {
    return Guarded(m_lock, 0,
                   [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.DropTable(table, error); });
}

int COXDataAccessor::CreateTable(const wchar_t* sql, CString* error) {
    return Guarded(m_lock, 0,
                   [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.CreateTable(sql, error); });
}

int COXDataAccessor::GetDataBaseTables(CStringArray* names, CString* error) {
    return Guarded(m_lock, 0,
                   [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.GetDataBaseTables(names, error); });
}

int COXDataAccessor::DropColumn(const wchar_t* table, const wchar_t* field, CString* error) {
    return Guarded(m_lock, 0,
                   [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.DropColumn(table, field, error); });
}

// 0 is also the answer to an exception, so it does not prove that the field is missing.
int COXDataAccessor::IsTableHasField(const wchar_t* table, const wchar_t* field, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.IsTableHasField(table, field, error);
    });
}

int COXDataAccessor::GetTableIndexes(const wchar_t* table, COXRecordSet* indexes, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.GetTableIndexes(table, indexes, error);
    });
}

int COXDataAccessor::CreateColumnIndex(const wchar_t* table, const wchar_t* field, const wchar_t* key,
                                       CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.CreateColumnIndex(table, field, key, error);
    });
}

int COXDataAccessor::GetTableFields(const wchar_t* table, CArray<COXField*>* fields, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.GetTableFields(table, fields, error);
    });
}

int COXDataAccessor::RenameTable(const wchar_t* oldName, const wchar_t* newName, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.RenameTable(oldName, newName, error);
    });
}

int COXDataAccessor::AddColumn(const wchar_t* table, const wchar_t* field, int fieldType, int size,
                               CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.AddColumn(table, field, fieldType, size, error);
    });
}

int COXDataAccessor::ChangeColumn(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField,
                                  int fieldType, int size, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ChangeColumn(table, oldField, newField, fieldType, size, error);
    });
}

int COXDataAccessor::GetQueryRecordCount(const wchar_t* sql, CString* error) {
    return Guarded(m_lock, 0,
                   [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.GetQueryRecordCount(sql, error); });
}

// One hold of the lock covers the whole list, so no other thread's operation on this accessor
// falls between two statements, as it could between separate ExecuteSQL calls.
int COXDataAccessor::ExecuteSQLs(CStringArray* statements, CString* error, int transaction) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ExecuteSQLs(statements, error, transaction);
    });
}

int COXDataAccessor::ExecuteBatchSQL(CArray<EXESQLITEM*>* items, CString* error, int transaction) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ExecuteBatchSQL(items, error, transaction);
    });
}

int COXDataAccessor::ExecuteSQL(const wchar_t* sql, CString* error, int* affected) {
    return Guarded(m_lock, 0,
                   [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.ExecuteSQL(sql, error, affected); });
}

int COXDataAccessor::GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, char** data,
                               int* size, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.GetDBBlob(table, field, where, data, size, error);
    });
}

int COXDataAccessor::SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where,
                               const void* data, int size, int rawBytes, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.SetDBBlob(table, field, where, data, size, rawBytes, error);
    });
}

// The items are read under one hold of the lock and share the single out.
int COXDataAccessor::ReadBatchSQLRecord(CArray<EXESQLITEM*>* items, COXObject* out, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ReadBatchSQLRecord(items, out, error);
    });
}

int COXDataAccessor::ReadRecord(const wchar_t* sql, COXObject* out, CString* error) {
    return Guarded(m_lock, 0,
                   [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.ReadRecord(sql, out, error); });
}

int COXDataAccessor::ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ReadQueryRecords(sql, out, error);
    });
}

int COXDataAccessor::ReadColumn(const wchar_t* sql, CStringArray* out, CString* error) {
    return Guarded(m_lock, 0,
                   [&]() NO_THREAD_SAFETY_ANALYSIS { return m_connection.ReadColumn(sql, out, error); });
}

// Failure is -1. Threads sharing this accessor get their IDs one after the other; the lock does
// not reach other connections to the same database.
int COXDataAccessor::GetNextID(const wchar_t* table, const wchar_t* field, CString* error, int block) {
    return Guarded(m_lock, -1, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.GetNextID(table, field, error, block);
    });
}

// The page and the counts come from one hold of the lock, so another thread's write through this
// accessor cannot fall between them.
int COXDataAccessor::ReadRecords(const wchar_t* sql, COXRecordSet* out, int* page, int pageSize,
                                 int* pageCount, int* recordCount, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ReadRecords(sql, out, page, pageSize, pageCount, recordCount, error);
    });
}

// The record writes look their template up before they take the lock (see COXDBConnection),
// where the connection's checks would: a write the checks refuse first looks nothing up.
int COXDataAccessor::AddResRecord(int resId, int* recordId, COXObject* values, CString* error) {
    // The tests run left to right, so a null values is never read. With resId 0 or no values the
    // template stays null, and the connection is still called to give the refusal. The values are
    // counted before the lock is taken, so no other thread may be changing them.
    IResObject* resObject =
        resId >= 1 && values && values->GetCount() > 0 ? COXDBConnection::FindResTemplate(resId) : nullptr;
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.AddResRecord(resObject, resId, recordId, values, error);
    });
}

int COXDataAccessor::UpdateResRecord(int resId, int recordId, COXObject* values, CString* error) {
    // As in AddResRecord, with the record's id tested too: resId 3 with recordId 0 looks nothing
    // up.
    IResObject* resObject = resId >= 1 && recordId >= 1 && values && values->GetCount() > 0
                                ? COXDBConnection::FindResTemplate(resId)
                                : nullptr;
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.UpdateResRecord(resObject, resId, recordId, values, error);
    });
}

int COXDataAccessor::DeleteResRecord(int resId, int recordId, CString* error) {
    // Looked up for any resId, without the tests of the add and the update.
    IResObject* resObject = COXDBConnection::FindResTemplate(resId);
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.DeleteResRecord(resObject, resId, recordId, error);
    });
}

// A prepared statement on an engine other than SQLite ends in this same connection call, with its
// values copied into an array.
int COXDataAccessor::ExecuteSQL(const wchar_t* sql, const CStringArray& values, CString* error,
                                int* affected) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ExecuteSQL(sql, values, error, affected);
    });
}

int COXDataAccessor::ReadRecord(const wchar_t* sql, const CStringArray& values, COXObject* out,
                                CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ReadRecord(sql, values, out, error);
    });
}

int COXDataAccessor::ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out,
                                      CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ReadQueryRecords(sql, values, out, error);
    });
}

// No argument is tested here: null pointers, the page and its size reach the connection as given.
int COXDataAccessor::ReadRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int* page,
                                 int pageSize, int* pageCount, int* recordCount, CString* error) {
    return Guarded(m_lock, 0, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return m_connection.ReadRecords(sql, values, out, page, pageSize, pageCount, recordCount, error);
    });
}
