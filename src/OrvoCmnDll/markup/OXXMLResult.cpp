/*
 * Builds a result document under one "ROOT" element from property bags, row lists or a database
 * reader. The fill methods add a named element, enter it, write the fields through AddPair and
 * leave it again, so successive calls give siblings. In list mode a row gets an element of its
 * own, named after the list with "_ITEM" added.
 */
#include "OrvoCmnDll/markup/OXXMLResult.h"

#include <algorithm>
#include <cwchar>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXXmlName.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvAppDBAMod/IDataReader.h"

COXXMLResult::COXXMLResult() : m_pXML(std::make_unique<COXMarkup>()) {
    m_pXML->AddElem(L"ROOT");
    m_pXML->IntoElem();
}

COXXMLResult::~COXXMLResult() = default;

void COXXMLResult::AddRootParam(const wchar_t* name, const wchar_t* value) {
    m_pXML->ResetMainPos();
    m_pXML->AddElem(name, value);
}

void COXXMLResult::AddPair(const CString& key, const CString& value) {
    // A key that already is a valid tag name is written directly, which spares building an escaped
    // copy.
    if (IsPlainTagName(key))
        m_pXML->AddElem(key, value);
    else
        m_pXML->AddElem(KeyToTagName(key), value);
}

void COXXMLResult::AddPairs(const COXObject& bag) {
    bag.ForEach([this](const CString& key, const CString& value) { AddPair(key, value); });
}

int COXXMLResult::FillWithProp(COXObject* bag, const wchar_t* name) {
    if (!bag || !m_pXML->AddElem(name))
        return 0;
    m_pXML->IntoElem();
    AddPairs(*bag);
    m_pXML->OutOfElem();
    return 1;
}

namespace {

// About the characters that a list of rows adds to the text, one element per line: enough that
// writing it allocates the text once.
int ListLength(const CArray<COXObject*, COXObject*>& rows, int itemNameLength) {
    long long length = 0;
    for (COXObject* row : rows) {
        // Start and end tag hold the name twice, five characters of "<", ">" and "</", and two
        // line ends of two characters: 2n + 9.
        length += 2LL * itemNameLength + 9;
        // A key of 4 and a value of 10 characters count as 8 + 10 + 5 + 8 = 31.
        if (row)
            row->ForEach([&length](const CString& key, const CString& value) {
                // Escaped values may grow: room for every other character to become "&xx;".
                length += 2LL * key.GetLength() + value.GetLength() + value.GetLength() / 2 + 8;
            });
    }
    // The cap keeps the sum within an int.
    return static_cast<int>(std::min<long long>(length, 1 << 30));
}

}  // namespace

int COXXMLResult::AddRows(const CArray<COXObject*, COXObject*>& rows, const wchar_t* name, int list) {
    // The 5 is the length of "_ITEM". The name must not be null here, as wcslen reads it before
    // AddElem is called.
    if (list && rows.GetSize() > 1)
        m_pXML->Reserve(m_pXML->GetDoc().GetLength() +
                        ListLength(rows, static_cast<int>(std::wcslen(name)) + 5));
    if (!m_pXML->AddElem(name))
        return 0;
    m_pXML->IntoElem();
    int written = 0;
    if (list) {
        CString item(name);
        item += L"_ITEM";
        for (COXObject* row : rows) {
            m_pXML->AddElem(item);
            m_pXML->IntoElem();
            // A null row still gets an empty item and is counted, so items and rows stay in step.
            if (row)
                AddPairs(*row);
            m_pXML->OutOfElem();
            ++written;
        }
    } else if (rows.GetSize() > 0 && rows[0]) {
        // Outside list mode the first row's fields go straight into the named element and the
        // others are ignored; written stays 0.
        AddPairs(*rows[0]);
    }
    m_pXML->OutOfElem();
    return written;
}

int COXXMLResult::FillWithProps(CArray<COXObject*, COXObject*>& rows, const wchar_t* name, int list) {
    AddRows(rows, name, list);
    return 1;
}

int COXXMLResult::FillWithProps(COXRecordSet& rows, const wchar_t* name, int list) {
    int written = AddRows(rows, name, list);
    // In list mode the caller gets the number of rows, which is 0 also when the name was refused;
    // otherwise the result is 1.
    return list ? written : 1;
}

void COXXMLResult::AddColumns(IDataReader& reader) {
    int count = reader.GetFieldCount();
    for (int i = 0; i < count; ++i)
        AddPair(COXObject::MakeKey(reader.GetFieldName(i)), reader.GetFieldValue(i));
}

int COXXMLResult::FillWithSQLReader(IDataReader* reader, const wchar_t* name, int list,
                                    COXObject* fillFromRow, COXObject* extra) {
    if (!reader || !m_pXML->AddElem(name))
        return 0;
    m_pXML->IntoElem();
    int result = 1;
    if (list) {
        CString item(name);
        item += L"_ITEM";
        result = 0;
        // MoveNext comes before the first read, so the reader must be handed over standing before
        // its first row.
        while (reader->MoveNext()) {
            m_pXML->AddElem(item);
            m_pXML->IntoElem();
            AddColumns(*reader);
            m_pXML->OutOfElem();
            ++result;
        }
    } else {
        if (reader->MoveNext()) {
            AddColumns(*reader);
            if (fillFromRow) {
                // The keys are collected first so that SetAt does not change the bag while ForEach
                // is walking it.
                CStringArray keys;
                fillFromRow->ForEach([&keys](const CString& key, const CString&) { keys.Add(key); });
                for (const CString& key : keys)
                    fillFromRow->SetAt(key, reader->GetFieldValue(key.GetString()));
            }
        }
        // The extra fields are written even when the reader had no row; list mode uses neither
        // extra nor fillFromRow.
        if (extra)
            AddPairs(*extra);
    }
    m_pXML->OutOfElem();
    return result;
}

CString COXXMLResult::GetDoc() const {
    return m_pXML->GetDoc();
}

CString COXXMLResult::TakeDoc() {
    return m_pXML->TakeDoc();
}
