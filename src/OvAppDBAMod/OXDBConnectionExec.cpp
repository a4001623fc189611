// COXDBConnection: statements without rows, statement lists and batches.
#include <string>
#include <vector>

#include "OrvoPlatform/core/Format.h"
#include "OvAppDBAMod/DBText.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "OvAppDBAMod/OXDBTranscation.h"

// Common frame of the statement methods: connects, runs body, logs and hands out the error. body
// answers nonzero for success and puts its failure message in text; it is not run when connecting
// fails.
int COXDBConnection::RunStatement(const wchar_t* sql, CString* error, DBStatementBody body) {
    if (error)
        error->Empty();
    CString text;
    int ok = 0;
    try {
        if (ConnectOnDemand(text))
            ok = body(text);
    } catch (const std::exception& e) {
        ok = 0;
        // A message already set by the engine call is kept; the exception's text only fills an
        // empty one.
        if (text.IsEmpty())
            text = DBText::FromEngine(e.what());
    } catch (...) {
        ok = 0;
    }
    if (!ok)
        CloseWhenDead();
    OnExecuteSQL(sql, ok, text);
    if (!ok && error)
        *error = text;
    return ok;
}

int COXDBConnection::ExecuteSQL(const wchar_t* sql, CString* error, int* affected) {
    if (!sql || !*sql)
        return 0;
    return RunStatement(sql, error, [&](CString& text) {
        if (m_info.DatabaseType == 4)
            return ExecuteSQLite(sql, text, affected);
        if (m_info.DatabaseType == 3)
            return ExecuteMySql(sql, text, affected);
        if (m_info.DatabaseType == 6)
            return ExecuteWeb(sql, text, affected);
        // ODBC is the fallback here for every kind but 3, 4 and 6, whereas the blob methods test
        // IsOdbcKind and fall back to MySQL.
        return ExecuteOdbc(sql, text, affected);
    });
}

int COXDBConnection::ExecuteSQLs(CStringArray* statements, CString* error, int transaction) {
    if (!statements)
        return 0;
    if (statements->IsEmpty())
        return 1;
    try {
        // Sized once before the loop, because batch holds pointers into it that must stay valid
        // until ExecuteBatchSQL returns.
        std::vector<EXESQLITEM> items(static_cast<size_t>(statements->GetSize()));
        CArray<EXESQLITEM*> batch;
        for (INT_PTR i = 0; i < statements->GetSize(); ++i) {
            items[static_cast<size_t>(i)].SQL = statements->GetAt(i);
            batch.Add(&items[static_cast<size_t>(i)]);
        }
        return ExecuteBatchSQL(&batch, error, transaction);
    } catch (...) {
        if (error)
            *error = L"ExecuteSQLs Unknown Error";
        return 0;
    }
}

int COXDBConnection::ExecuteBatchSQL(CArray<EXESQLITEM*>* items, CString* error, int transaction) {
    if (!items)
        return 0;
    if (m_info.DatabaseType == 6)
        return ExecuteWebBatch(*items, error);
    COXDBTranscation* own = nullptr;
    try {
        // Without the flag own stays null, and this method neither commits nor rolls back.
        if (transaction)
            own = static_cast<COXDBTranscation*>(BeginTransaction());
        for (EXESQLITEM* item : *items) {
            if (!item)
                continue;
            int ok;
            if (item->SQLTYPE == 0) {
                ok = item->VALUES.IsEmpty() ? ExecuteSQL(item->SQL, error, nullptr)
                                            : ExecuteSQL(item->SQL, item->VALUES, error, nullptr);
            } else if (item->SQLTYPE == 1) {
                // LONGTEXT travels as UTF-16LE bytes, the form ReadBatchSQLRecord decodes, and the
                // size passed on is in bytes.
                std::string bytes = DBText::ToUtf16Le(item->LONGTEXT);
                ok = SetDBBlob(item->TABLENAME, item->FIELDNAME, item->WHERE, bytes.data(),
                               static_cast<int>(bytes.size()), item->IsBinary, error);
            } else {
                // Type 2, a read in ReadBatchSQLRecord, is passed over here and is no failure.
                continue;
            }
            // With ContinueOnError the loop goes on after a failure, so the batch can still commit
            // and return 1 while error holds that item's text.
            if (!ok && !item->ContinueOnError) {
                if (own && !own->Rollback())
                    EndTransaction();
                return 0;
            }
        }
        if (own && !own->Commit()) {
            // The commit failed: end the transaction here, so that later statements do not join it.
            CString text = own->LastError();
            if (!own->Rollback())
                EndTransaction();
            if (error)
                *error = text;
            return 0;
        }
        return 1;
    } catch (...) {
        // own is touched only while m_transaction still points to it; otherwise it may no longer
        // be the open transaction.
        if (m_transaction && m_transaction == own && !own->Rollback())
            EndTransaction();
        if (error)
            *error = L"ExecuteBatchSQL Unknown Error";
        return 0;
    }
}

int COXDBConnection::ExecuteWebBatch(CArray<EXESQLITEM*>& items, CString* error) {
    CString text;
    // The remote database takes statements as text: bound values go into their placeholders.
    std::vector<EXESQLITEM> filled;
    // sent keeps pointers into filled, and a reallocation would break them. Each item adds at most
    // one copy, so 5 items with 2 bound ones use 2 of at least 5 reserved places.
    filled.reserve(static_cast<size_t>(items.GetSize()));
    CArray<EXESQLITEM*> sent;
    for (EXESQLITEM* item : items) {
        if (!item || item->SQLTYPE != 0 || item->VALUES.IsEmpty()) {
            sent.Add(item);
            continue;
        }
        filled.push_back(*item);
        filled.back().VALUES.RemoveAll();
        // One statement that cannot be filled ends the call before anything is sent.
        if (!FillPlaceholders(item->SQL, item->VALUES, filled.back().SQL, text)) {
            OnExecuteSQL(item->SQL, 0, text);
            if (error)
                *error = text;
            return 0;
        }
        sent.Add(&filled.back());
    }
    int ok = 0;
    try {
        if (ConnectOnDemand(text))
            ok = m_web.ExecuteBatchSQL(&sent, &text);
    } catch (...) {
        ok = 0;
    }
    if (error)
        *error = text;
    // The remote call gives one result for the whole batch, so each statement is logged with the
    // same ok and text.
    for (EXESQLITEM* item : sent) {
        if (!item)
            continue;
        if (item->SQLTYPE == 0)
            OnExecuteSQL(item->SQL, ok, text);
        else if (item->SQLTYPE == 1)
            OnExecuteSQL(
                FormatText(L"UPDATE %s SET %s=<BLOB> WHERE %s", item->TABLENAME, item->FIELDNAME, item->WHERE)
                    .c_str(),
                ok, text);
    }
    return ok;
}
