// COXXMLResult: the result document of a call: a root element "ROOT" holding, in the order
// added, single values, property bags and lists of rows, one element per line with CR LF after
// each. A bag is an element holding one child per pair (key -> value); a list is an element
// holding one "<list>_ITEM" element per row, or, with the list flag off, the first row's pairs
// directly. Keys that cannot stand as tag names are written in the escaped form of KeyToTagName.
//
// Every fill starts at the current level and returns to it, so fills and root values follow
// each other in any order. Not copyable; one thread at a time.
#pragma once

#include <memory>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXMarkup;
class COXObject;
class COXRecordSet;
class IDataReader;

class COXXMLResult {
public:
    // An empty "ROOT", positioned inside it.
    COXXMLResult();
    COXXMLResult(const COXXMLResult&) = delete;
    COXXMLResult& operator=(const COXXMLResult&) = delete;
    virtual ~COXXMLResult();

    // Appends name -> value as the last element of the current level (the root).
    void AddRootParam(const wchar_t* name, const wchar_t* value);
    // The bag as the element name holding its pairs; 1, or 0 for a null bag (nothing written).
    int FillWithProp(COXObject* bag, const wchar_t* name);
    // The rows as the list name; a null row gives an empty item. Returns 1.
    int FillWithProps(CArray<COXObject*, COXObject*>& rows, const wchar_t* name, int list);
    // The same over a record set; returns the number of rows written in list mode, else 1.
    int FillWithProps(COXRecordSet& rows, const wchar_t* name, int list);
    // The rows of a database reader (not released) as the list name, each column named by its
    // name in upper case. List mode: every row; returns the row count. Otherwise: the first
    // row's columns, then every key already in fillFromRow takes that row's value of the column
    // of its name, then extra's pairs are appended; returns 1. A null reader: 0, nothing written.
    int FillWithSQLReader(IDataReader* reader, const wchar_t* name, int list, COXObject* fillFromRow,
                          COXObject* extra);

    // The document text.
    CString GetDoc() const;
    // The document text moved out, without a copy; the document is empty afterwards.
    CString TakeDoc();

private:
    // key -> value as the next element of the current level, the key escaped when it must be.
    void AddPair(const CString& key, const CString& value);
    // The pairs of a bag as children of the current level.
    void AddPairs(const COXObject& bag);
    // The list element with one item per row (list) or the first row's pairs; the row count.
    int AddRows(const CArray<COXObject*, COXObject*>& rows, const wchar_t* name, int list);
    // The current row's columns as children of the current level.
    void AddColumns(IDataReader& reader);

    std::unique_ptr<COXMarkup> m_pXML;
};
