#include "OrvoCmnDll/markup/OXDbReader.h"

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/IDataReader.h"

COXDbReader::COXDbReader() = default;

COXDbReader::~COXDbReader() = default;

int COXDbReader::InitFromDB(IDataReader* reader) {
    m_pReader = reader;
    if (!reader)
        return 0;
    m_bEnd = reader->MoveNext() ? 0 : 1;
    return 1;
}

int COXDbReader::End() {
    return !m_pReader || m_bEnd ? 1 : 0;
}

int COXDbReader::MoveNext() {
    if (!m_pReader)
        return 0;
    m_bEnd = m_pReader->MoveNext() ? 0 : 1;
    return m_bEnd ? 0 : 1;
}

void COXDbReader::Release() {
    delete this;
}

void COXDbReader::FillToPropertys(COXObject* bag) {
    if (!bag || End())
        return;
    bag->ClearAll();
    int count = m_pReader->GetFieldCount();
    for (int i = 0; i < count; ++i)
        (*bag)[m_pReader->GetFieldName(i)] = m_pReader->GetFieldValue(i);
}

CString COXDbReader::GetStringValue(const wchar_t* field) {
    return End() ? CString() : m_pReader->GetFieldValue(field);
}

int COXDbReader::GetIntValue(const wchar_t* field) {
    return End() ? 0 : COXStringHelper::ParseINT(m_pReader->GetFieldValue(field));
}

int COXDbReader::GetBoolValue(const wchar_t* field) {
    return GetIntValue(field);
}

double COXDbReader::GetDoubleValue(const wchar_t* field) {
    return End() ? 0.0 : COXStringHelper::ParseDOUBLE(m_pReader->GetFieldValue(field));
}

float COXDbReader::GetFloatValue(const wchar_t* field) {
    return End() ? 0.0f : COXStringHelper::ParseFLOAT(m_pReader->GetFieldValue(field));
}
