// IReader: a row reader, one interface over the rows of a list element of an XML result
// document (COXXMLReader) and over the rows of a database query (COXDbReader). A loop reads
// while End() is 0, then MoveNext(); Release() destroys the reader. Missing fields and calls
// after the end give empty text or 0. A reader is used by one thread at a time.
// The destructors are defined in the common library, so each type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXMarkup;
class COXObject;
class IDataReader;

class IReader {
public:
    virtual ~IReader();

    // Back to the first row where the source can go back.
    virtual void Reset() = 0;
    // Nonzero when no row is current.
    virtual int End() = 0;
    // The next row; 1 when a row is current.
    virtual int MoveNext() = 0;
    // Destroys the reader.
    virtual void Release() = 0;
    // The current row's fields into the bag (null: nothing).
    virtual void FillToPropertys(COXObject* bag) = 0;
    virtual CString GetStringValue(const wchar_t* field) = 0;
    virtual int GetBoolValue(const wchar_t* field) = 0;
    virtual int GetIntValue(const wchar_t* field) = 0;
    virtual double GetDoubleValue(const wchar_t* field) = 0;
    virtual float GetFloatValue(const wchar_t* field) = 0;
};

class IIXMLReader : public IReader {
public:
    ~IIXMLReader() override;
    // Opens the reader on the list element listName under the document's main element.
    virtual int InitFromXMLNode(COXMarkup* document, const wchar_t* listName) = 0;
};

class IIDbReader : public IReader {
public:
    ~IIDbReader() override;
    // Opens the reader on a database reader, which it does not own.
    virtual int InitFromDB(IDataReader* reader) = 0;
};
