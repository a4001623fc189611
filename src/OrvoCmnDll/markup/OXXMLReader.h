// COXXMLReader: a row reader over a list element of a COXMarkup document. In list mode every
// child element of the list element (whatever its name) is a row; otherwise the list element
// itself is the one row. A row's fields are its child elements, named by their keys (escaped
// as KeyToTagName writes them).
//
// The reader moves the caller's document and puts it back, on destruction, where it found it;
// the caller must not move the document while the reader is in use. Field lookups in a row
// continue after the field found last: read fields in the order they are written. Two saved
// positions named "CXMLReader_<n>" and "CXMLReader_<n>_Root" (n from a process-wide counter)
// stay in the document until its next parse. Not copyable; one thread at a time.
#pragma once

#include "OrvoCmnDll/markup/OXRowReader.h"

class COXXMLReader : public COXRowReader<IIXMLReader> {
public:
    // Saves the document's position, then InitFromXMLNode(document, listName). A null document
    // gives a reader that is at its end for ever.
    COXXMLReader(COXMarkup* document, const wchar_t* listName, int listMode);
    // Returns the document to the position saved at construction.
    ~COXXMLReader() override;

    // 0 for a null document. Otherwise looks for the child element listName under the
    // document's main element and, when found, enters it and goes to the first row; 1 either way.
    int InitFromXMLNode(COXMarkup* document, const wchar_t* listName) override;
    void Reset() override;
    // 0 at the end, outside list mode or without the list element.
    int MoveNext() override;
    // Empties the bag, then sets key -> data for every field of the current row.
    void FillToPropertys(COXObject* bag) override;
    // The data of the next field of that name in the current row (see above); empty text when
    // there is none or at the end.
    CString GetStringValue(const wchar_t* field) override;

private:
    COXMarkup* m_pXML = nullptr;  // not owned
    int m_nListMode;
    int m_bFound = 0;
    CString m_strSavedPos;
    CString m_strListPos;
};
