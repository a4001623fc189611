/*
 * Steps through a database reader's rows, with m_bEnd recording whether one is current. InitFromDB
 * comes first and already moves to the first row, so a loop reads before it calls MoveNext.
 */
#include "OrvoCmnDll/markup/OXDbReader.h"

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppDBAMod/IDataReader.h"

COXDbReader::COXDbReader() = default;

COXDbReader::~COXDbReader() = default;

int COXDbReader::InitFromDB(IDataReader* reader) {
    m_pReader = reader;
    m_bEnd = reader && reader->MoveNext() ? 0 : 1;
    return reader ? 1 : 0;
}

int COXDbReader::MoveNext() {
    if (!m_pReader)
        return 0;
    m_bEnd = m_pReader->MoveNext() ? 0 : 1;
    return m_bEnd ? 0 : 1;
}

void COXDbReader::FillToPropertys(COXObject* bag) {
    if (!bag || End())
        return;
    // Emptied only once a row is certain, so no field of an earlier row lingers.
    bag->ClearAll();
    int count = m_pReader->GetFieldCount();
    for (int i = 0; i < count; ++i)
        (*bag)[m_pReader->GetFieldName(i)] = m_pReader->GetFieldValue(i);
}

CString COXDbReader::GetStringValue(const wchar_t* field) {
    return End() ? CString() : m_pReader->GetFieldValue(field);
}
