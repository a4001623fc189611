// COXDBRecordReader: the forward reader ExecuteReader hands out, over exactly one engine result
// chosen at creation (a SQLite cursor or a stored MariaDB result, each in a back end of its own).
// Owned by the caller, who ends it with Release; it must not outlive its connection. Values and
// names are wide text decoded from the engine's UTF-8 (ANSI for bytes that are not UTF-8).
// Used by one thread at a time.
#pragma once

#include <memory>

#include "OvAppDBAMod/IDataReader.h"
#include "OvAppDBAMod/IDbRowSink.h"

class COXDBRecordReader : public IDataReader {
public:
    // One engine result. Indexes reach it only within 0 .. FieldCount() - 1 and values only
    // while a row is current.
    class Backend {
    public:
        virtual ~Backend();
        // first: the first call, which only confirms that a current row exists. 1 when a row is
        // current afterwards.
        virtual int MoveNext(bool first) = 0;
        virtual int FieldCount() = 0;
        virtual int RecordCount() = 0;
        virtual CString FieldName(int index) = 0;
        virtual CString FieldValue(int index) = 0;
        virtual CString FieldValue(const wchar_t* name) = 0;
        // The value at index, which the back end may give up: a later read of it may be empty.
        virtual CString TakeFieldValue(int index) { return FieldValue(index); }
        // The value at index written into out (its room kept where the back end can); the same
        // giving up as TakeFieldValue.
        virtual void ReadFieldValue(int index, CString& out) { out = TakeFieldValue(index); }
        // The value at index as the engine holds it (IDbRow::Raw); 0 where the back end hands none.
        virtual int RawValue(int index, DbRawValue& out) {
            (void)index, (void)out;
            return 0;
        }
    };

    explicit COXDBRecordReader(std::unique_ptr<Backend> backend);
    COXDBRecordReader(const COXDBRecordReader&) = delete;
    COXDBRecordReader& operator=(const COXDBRecordReader&) = delete;

    CString GetValue(const wchar_t* name) override;
    CString GetValue(int index) override;
    CString GetFieldValue(const wchar_t* name) override;
    CString GetFieldValue(int index) override;
    // The current row's value at index, moved out where the back end holds it: for a reader
    // that reads each value once.
    CString TakeFieldValue(int index);
    // The same into out, for a reader that refills the bags of rows it read before.
    void ReadFieldValue(int index, CString& out);
    // The current row's value at index as the engine holds it; 0 when the back end hands none.
    int ReadRawValue(int index, DbRawValue& out);
    int GetRecordCount() override;
    int GetFieldCount() override;
    CString GetFieldName(int index) override;
    int MoveNext() override;
    void Release() override;
    ~COXDBRecordReader() override;

private:
    bool InRange(int index) { return index >= 0 && index < GetFieldCount(); }

    std::unique_ptr<Backend> m_backend;
    int m_fieldCount = -1;  // -1 until asked
    bool m_firstRow = true;
    bool m_current = false;
};
