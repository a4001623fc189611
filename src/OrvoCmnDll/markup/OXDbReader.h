// COXDbReader: a row reader over a database reader (IDataReader), forward only. The database
// reader belongs to the caller and outlives this object. Not copyable; one thread at a time.
#pragma once

#include "OrvoCmnDll/markup/IReader.h"
#include "OrvoPlatform/core/Object.h"

class COXDbReader : public IIDbReader, public CObject {
public:
    // No database reader; at the end.
    COXDbReader();
    COXDbReader(const COXDbReader&) = delete;
    COXDbReader& operator=(const COXDbReader&) = delete;
    ~COXDbReader() override;

    // Keeps the reader and moves to its first row; 0 for null, else 1.
    int InitFromDB(IDataReader* reader) override;
    // Does nothing: a database reader cannot go back.
    void Reset() override {}
    // 1 without a database reader or when no row is current.
    int End() override;
    int MoveNext() override;
    // Destroys this object, not the database reader.
    void Release() override;
    // Nothing for a null bag, without a reader or at the end (the bag keeps its pairs); else
    // empties the bag and sets every column's name (upper case) -> value.
    void FillToPropertys(COXObject* bag) override;
    // Empty text or 0 at the end; the current row's value of the named column otherwise.
    CString GetStringValue(const wchar_t* field) override;
    int GetBoolValue(const wchar_t* field) override;
    int GetIntValue(const wchar_t* field) override;  // leading decimal number, saturating
    double GetDoubleValue(const wchar_t* field) override;
    float GetFloatValue(const wchar_t* field) override;

private:
    IDataReader* m_pReader = nullptr;  // not owned
    int m_bEnd = 1;
};
