// COXDbReader: a row reader over a database reader (IDataReader), forward only. The database
// reader belongs to the caller and outlives this object. Not copyable; one thread at a time.
#pragma once

#include "OrvoCmnDll/markup/OXRowReader.h"

class COXDbReader : public COXRowReader<IIDbReader> {
public:
    // No database reader; at the end.
    COXDbReader();
    ~COXDbReader() override;

    // Keeps the reader and moves to its first row; 0 for null (then at the end), else 1.
    int InitFromDB(IDataReader* reader) override;
    // Does nothing: a database reader cannot go back.
    void Reset() override {}
    int MoveNext() override;
    // Nothing for a null bag, without a reader or at the end (the bag keeps its pairs); else
    // empties the bag and sets every column's name (upper case) -> value.
    void FillToPropertys(COXObject* bag) override;
    // Empty text at the end; the current row's value of the named column otherwise (a field
    // reads the same any number of times).
    CString GetStringValue(const wchar_t* field) override;

private:
    IDataReader* m_pReader = nullptr;  // not owned
};
