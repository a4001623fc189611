// COXDBConnection: readers, paging and the row readers built on them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXRowSpares.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoPlatform/core/Number.h"
#include "OvAppDBAMod/DBStatementCache.h"
#include "OvAppDBAMod/DBText.h"
#include "OvAppDBAMod/IDataReader.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "OvAppDBAMod/OXDBRecordReader.h"
#include "OvAppDBAMod/OXSQLDialect.h"

namespace {

struct ReleaseReader {
    void operator()(IDataReader* reader) const { reader->Release(); }
};
using ReaderPtr = std::unique_ptr<IDataReader, ReleaseReader>;

// True when fields are the columns of those names as FillRecordSet makes them: one descriptor a
// name, in order, holding its name alone.
bool MadeColumns(COXFieldArray& fields, const std::vector<CString>& names) {
    if (fields.GetCount() != static_cast<INT_PTR>(names.size()))
        return false;
    for (INT_PTR i = 0; i < fields.GetCount(); ++i) {
        const COXField& field = fields[i];
        const CString* name = field.Find(L"FIELDNAME");
        if (field.GetCount() != 1 || !name || *name != names[static_cast<size_t>(i)])
            return false;
    }
    return true;
}

// The reader's columns replace out's columns; rows are appended, at most cap of them (cap below
// 0: all).
void FillRecordSet(IDataReader& reader, COXRecordSet& out, int cap) {
    int count = reader.GetFieldCount();
    // The names as the bags store them, made once for every row.
    std::vector<CString> names, keys;
    names.reserve(count);
    keys.reserve(count);
    for (int i = 0; i < count; ++i) {
        names.push_back(reader.GetFieldName(i));
        keys.push_back(COXObject::MakeKey(names.back()));
    }
    // A set read page after page keeps the columns it was given by the page before.
    if (!MadeColumns(*out.GetFields(), names)) {
        out.RemoveAllFields();
        for (const CString& name : names) {
            COXField field;
            field.SetFieldName(name);
            out.GetFields()->Add(field);
        }
    }
    // A row given up before (a page emptied for the next) is refilled: its pairs of these keys
    // take the new values in their room, and the pairs the read does not write go.
    size_t distinct = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        distinct += std::find(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(i), keys[i]) ==
                            keys.begin() + static_cast<std::ptrdiff_t>(i)
                        ? 1
                        : 0;
    std::vector<const CString*> written(keys.size());
    std::vector<const CString*> others;
    // Each value is read once, so a reader that holds its rows hands them over instead of copies.
    auto* own = dynamic_cast<COXDBRecordReader*>(&reader);
    for (int rows = 0; (cap < 0 || rows < cap) && reader.MoveNext(); ++rows) {
        std::unique_ptr<COXObject> record = OXRowSpares::Take();
        if (!record)
            record = std::make_unique<COXObject>();
        CMapStringToString& bag = *record;
        for (int i = 0; i < count; ++i) {
            CString& value = bag[keys[i]];
            written[static_cast<size_t>(i)] = &value;
            if (own)
                own->ReadFieldValue(i, value);
            else
                value = reader.GetFieldValue(i);
        }
        if (static_cast<size_t>(bag.GetCount()) > distinct) {
            others.clear();
            bag.ForEach([&](const CString& key, const CString& value) {
                if (std::find(written.begin(), written.end(), &value) == written.end())
                    others.push_back(&key);
            });
            for (const CString* key : others)
                bag.RemoveKey(*key);
        }
        out.Add(record.get());
        record.release();
    }
}

// The text of an exception that left a reader: the wrapper's message, or empty text.
CString ReaderFailureText(const std::exception_ptr& failure, const wchar_t* otherwise) {
    try {
        std::rethrow_exception(failure);
    } catch (const SQLite3::CppSQLite3Exception& e) {
        return DBText::FromEngine(e.Message());
    } catch (...) {
        return CString(otherwise);
    }
}

}  // namespace

IDataReader* COXDBConnection::ExecuteReader(const wchar_t* sql, CString* error, int page, int pageSize) {
    if (!sql || !*sql)
        return nullptr;
    IDataReader* reader = nullptr;
    // The log shows the statement as the caller gave it, without the page clause.
    RunStatement(sql, error, [&](CString& text) {
        if (m_info.DatabaseType == 6)
            reader = ReaderWeb(sql, page, pageSize, text);
        else if (IsOdbcKind(m_info.DatabaseType))
            reader = ReaderOdbc(sql, page, pageSize, text);
        if (m_info.DatabaseType == 6 || IsOdbcKind(m_info.DatabaseType))
            return reader ? 1 : 0;
        CString statement(sql);
        if (page > 0 && pageSize > 0) {
            // After a closing semicolon the page clause would be a statement of its own, which
            // MySQL refuses and SQLite never runs (the page would be the first page).
            statement.TrimRight(L" \t\r\n;");
            statement.AppendFormat(L" limit %I64d,%d", static_cast<std::int64_t>(pageSize) * (page - 1),
                                   pageSize);
        }
        if (m_info.DatabaseType == 4)
            reader = ReaderSQLite(statement, text);
        else if (m_info.DatabaseType == 3)
            reader = ReaderMySql(statement, text);
        return reader ? 1 : 0;
    });
    return reader;
}

int COXDBConnection::GetQueryRecordCount(const wchar_t* sql, CString* error) {
    int count = 0;
    return CountRecords(sql, count, error) ? count : 0;
}

int COXDBConnection::CountRecords(const wchar_t* sql, int& count, CString* error) {
    count = 0;
    if (!sql || !*sql)
        return 0;
    try {
        // The statement becomes a subquery: a closing semicolon would end it early.
        CString statement(sql);
        statement.TrimRight(L" \t\r\n;");
        int kind = GetDBType();
        if (kind == 1 || kind == 5)
            COXRegExpression::ReplaceString(statement, L"order[\\s]+by[\\s]+.*?(desc|asc|$)", L"");
        statement = COXSQLDialect::CountedStatement(statement, kind);
        CString query;
        query.Format(L"SELECT COUNT(*) AS RECORDCOUNT FROM (%s) cnt", statement);
        return CountPaged(query, nullptr, count, error);
    } catch (...) {
        if (error)
            *error = ReaderFailureText(std::current_exception(), L"The record count failed");
        return 0;
    }
}

namespace {

// A statement whose rows may differ over unchanged records: the clock, random numbers, the
// connection's own counters. Told by its text, erring on the side of counting again.
bool MayVaryUnchanged(const CString& query) {
    CString lower = query;
    lower.MakeLower();
    for (const wchar_t* word : {L"now", L"random", L"current_", L"changes", L"last_insert_rowid", L"date(",
                                L"time(", L"julianday", L"unixepoch", L"strftime"}) {
        if (lower.Find(word) >= 0)
            return true;
    }
    return false;
}

constexpr size_t kKeptCounts = 4;

}  // namespace

int COXDBConnection::CountPaged(const CString& query, const CStringArray* values, int& total,
                                CString* error) {
    total = 0;
    SQLite3::ChangeMark mark;
    const bool keep = m_info.DatabaseType == 4 && !MayVaryUnchanged(query) && m_sqlite.ReadChangeMark(mark);
    auto sameValues = [&](const KeptCount& kept) {
        const INT_PTR count = values ? values->GetSize() : 0;
        if (static_cast<INT_PTR>(kept.values.size()) != count)
            return false;
        for (INT_PTR i = 0; i < count; ++i)
            if (kept.values[static_cast<size_t>(i)] != values->GetAt(i))
                return false;
        return true;
    };
    if (keep) {
        for (auto kept = m_counts.begin(); kept != m_counts.end(); ++kept) {
            if (kept->mark == mark && kept->query == query && sameValues(*kept)) {
                total = kept->total;
                std::rotate(kept, kept + 1, m_counts.end());
                return 1;
            }
        }
    }
    ReaderPtr reader(values ? ExecuteBoundReader(query, *values, error) : ExecuteReader(query, error, 0, 0));
    if (!reader)
        return 0;
    if (!reader->MoveNext()) {
        if (error)
            *error = L"The record count gave no row";
        return 0;
    }
    total = TextToInt(reader->GetFieldValue(L"RECORDCOUNT"));
    reader.reset();
    if (keep) {
        // Entries of an older mark can never be given again.
        std::erase_if(m_counts,
                      [&](const KeptCount& kept) { return kept.mark != mark || kept.query == query; });
        if (m_counts.size() >= kKeptCounts)
            m_counts.erase(m_counts.begin());
        KeptCount kept{query, {}, mark, total};
        for (INT_PTR i = 0; values && i < values->GetSize(); ++i)
            kept.values.push_back(values->GetAt(i));
        m_counts.push_back(std::move(kept));
    }
    return 1;
}

namespace {

// The first row of the reader that open gives into out; 1 also without a row.
template <class Open>
int ReadFirstRow(Open open, COXObject* out, CString* error) {
    if (!out)
        return 0;
    try {
        ReaderPtr reader(open());
        if (!reader)
            return 0;
        if (reader->MoveNext()) {
            int count = reader->GetFieldCount();
            for (int i = 0; i < count; ++i)
                out->SetAt(reader->GetFieldName(i), reader->GetFieldValue(i));
        }
        return 1;
    } catch (...) {
        if (error)
            *error = ReaderFailureText(std::current_exception(), L"");
        return 0;
    }
}

// Every row of the reader that open gives into out.
template <class Open>
int ReadAllRows(Open open, COXRecordSet* out, CString* error) {
    if (!out)
        return 0;
    try {
        ReaderPtr reader(open());
        if (!reader)
            return 0;
        FillRecordSet(*reader, *out, -1);
        return 1;
    } catch (...) {
        if (error)
            *error = ReaderFailureText(std::current_exception(), L"ReadQueryRecords Unknown Error");
        return 0;
    }
}

}  // namespace

int COXDBConnection::ReadRecord(const wchar_t* sql, COXObject* out, CString* error) {
    return ReadFirstRow([&] { return ExecuteReader(sql, error, 0, 0); }, out, error);
}

int COXDBConnection::ReadQueryRecords(const wchar_t* sql, COXRecordSet* out, CString* error) {
    return ReadAllRows([&] { return ExecuteReader(sql, error, 0, 0); }, out, error);
}

int COXDBConnection::ReadColumn(const wchar_t* sql, CStringArray* out, CString* error) {
    if (!out)
        return 0;
    const INT_PTR first = out->GetSize();
    try {
        ReaderPtr reader(ExecuteReader(sql, error, 0, 0));
        if (!reader)
            return 0;
        if (reader->GetFieldCount() > 0) {
            // Each value is moved into the grown array: Add would copy it.
            auto* own = dynamic_cast<COXDBRecordReader*>(reader.get());
            for (INT_PTR row = first; reader->MoveNext(); ++row) {
                out->SetSize(row + 1);
                out->GetData()[row] = own ? own->TakeFieldValue(0) : reader->GetFieldValue(0);
            }
        }
        return 1;
    } catch (...) {
        out->SetSize(first);
        if (error)
            *error = ReaderFailureText(std::current_exception(), L"ReadColumn Unknown Error");
        return 0;
    }
}

int COXDBConnection::ReadRecord(const wchar_t* sql, const CStringArray& values, COXObject* out,
                                CString* error) {
    if (m_info.DatabaseType == 4) {
        // SQLite reads the row from the cached statement, without a reader.
        if (!out || !sql || !*sql)
            return 0;
        return RunStatement(sql, error, [&](CString& text) {
            m_boundValues->Assign(values);
            return ReadRowSQLiteBound(sql, *m_boundValues, *out, text);
        });
    }
    return ReadFirstRow([&] { return ExecuteBoundReader(sql, values, error); }, out, error);
}

int COXDBConnection::ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out,
                                      CString* error) {
    return ReadAllRows([&] { return ExecuteBoundReader(sql, values, error); }, out, error);
}

namespace {

// The current row of a reader, as a streamed read hands it over.
class ReaderRow : public IDbRow {
public:
    ReaderRow(IDataReader& reader, int count)
        : m_reader(reader), m_own(dynamic_cast<COXDBRecordReader*>(&reader)), m_count(count) {}
    int Count() override { return m_count; }
    int Raw(int index, DbRawValue& out) override { return m_own ? m_own->ReadRawValue(index, out) : 0; }
    void Text(int index, CString& out) override {
        if (m_own)
            m_own->ReadFieldValue(index, out);
        else
            out = m_reader.GetFieldValue(index);
    }

private:
    IDataReader& m_reader;
    COXDBRecordReader* m_own;
    int m_count;
};

}  // namespace

int COXDBConnection::ReadRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink,
                              CString* error) {
    try {
        ReaderPtr reader(ExecuteBoundReader(sql, values, error));
        if (!reader)
            return 0;
        const int count = reader->GetFieldCount();
        std::vector<CString> names;
        names.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            names.push_back(reader->GetFieldName(i));
        if (!sink.Columns(names))
            return 1;
        ReaderRow row(*reader, count);
        while (reader->MoveNext())
            if (!sink.Row(row))
                break;
        return 1;
    } catch (...) {
        if (error)
            *error = ReaderFailureText(std::current_exception(), L"ReadRows Unknown Error");
        return 0;
    }
}

int COXDBConnection::ReadRecords(const wchar_t* sql, COXRecordSet* out, int* page, int pageSize,
                                 int* pageCount, int* recordCount, CString* error) {
    if (!out)
        return 0;
    try {
        // Without a count the pages cannot be told: the read fails with the count's text.
        int total = 0;
        if (!CountRecords(sql, total, error))
            return 0;
        int pageNo = page ? *page : 0;
        int pages = 0;
        int cap = -1;
        if (pageSize >= 1) {
            pages = static_cast<int>((static_cast<std::int64_t>(total) + pageSize - 1) / pageSize);
            if (pageNo <= 1)
                pageNo = 1;
            else if (pages > 0 && pageNo >= pages)
                pageNo = pages;
            cap = pageSize;
        }
        if (page)
            *page = pageNo;
        if (recordCount)
            *recordCount = total;
        if (pageCount)
            *pageCount = pages;
        ReaderPtr reader(ExecuteReader(sql, error, pageNo, pageSize));
        if (!reader)
            return 0;
        FillRecordSet(*reader, *out, cap);
        return 1;
    } catch (...) {
        if (error)
            *error = ReaderFailureText(std::current_exception(), L"");
        return 0;
    }
}

int COXDBConnection::ReadRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int* page,
                                 int pageSize, int* pageCount, int* recordCount, CString* error) {
    if (!out || !sql || !*sql)
        return 0;
    // SQLite and MySQL page with a limit clause; the other engines skip the rows before the page.
    int kind = GetDBType();
    bool limitClause = kind == 4 || kind == 3;
    try {
        CString statement(sql);
        statement.TrimRight(L" \t\r\n;");
        CString count;
        count.Format(L"SELECT COUNT(*) AS RECORDCOUNT FROM (%s) cnt",
                     COXSQLDialect::CountedStatement(statement, kind).GetString());
        int total = 0;
        if (!CountPaged(count, &values, total, error))
            return 0;
        int pageNo = page ? *page : 0;
        int pages = 0;
        int cap = -1;
        if (pageSize >= 1) {
            pages = static_cast<int>((static_cast<std::int64_t>(total) + pageSize - 1) / pageSize);
            if (pageNo <= 1)
                pageNo = 1;
            else if (pages > 0 && pageNo >= pages)
                pageNo = pages;
            cap = pageSize;
            if (limitClause)
                statement.AppendFormat(L" limit %I64d,%d", static_cast<std::int64_t>(pageSize) * (pageNo - 1),
                                       pageSize);
        }
        if (page)
            *page = pageNo;
        if (recordCount)
            *recordCount = total;
        if (pageCount)
            *pageCount = pages;
        ReaderPtr reader(ExecuteBoundReader(statement, values, error));
        if (!reader)
            return 0;
        if (!limitClause && cap > 0) {
            for (std::int64_t skip = static_cast<std::int64_t>(pageSize) * (pageNo - 1); skip > 0; --skip) {
                if (!reader->MoveNext())
                    break;
            }
        }
        FillRecordSet(*reader, *out, cap);
        return 1;
    } catch (...) {
        if (error)
            *error = ReaderFailureText(std::current_exception(), L"");
        return 0;
    }
}
