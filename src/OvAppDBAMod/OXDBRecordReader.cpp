/*
 * Gives callers one way to walk a result row by row, while a backend does the engine's part. A
 * MoveNext that returns 1 has to come before any value is read; without a current row the value
 * methods return an empty string or 0, whereas names and counts need no row. The reader owns its
 * backend, and Release deletes both, so a reader must come from new.
 */
#include "OvAppDBAMod/OXDBRecordReader.h"

COXDBRecordReader::Backend::~Backend() = default;

COXDBRecordReader::COXDBRecordReader(std::unique_ptr<Backend> backend) : m_backend(std::move(backend)) {}

COXDBRecordReader::~COXDBRecordReader() = default;

void COXDBRecordReader::Release() {
    delete this;
}

int COXDBRecordReader::MoveNext() {
    // The backend is told about the first move because a result such as SQLite's already stands on
    // its first row when it is handed over.
    bool first = m_firstRow;
    m_firstRow = false;
    m_current = false;  // stays so when the engine raises
    m_current = m_backend->MoveNext(first) != 0;
    return m_current ? 1 : 0;
}

int COXDBRecordReader::GetFieldCount() {
    // A negative count means not asked yet, so a result with no columns is remembered too.
    if (m_fieldCount < 0)
        m_fieldCount = m_backend->FieldCount();
    return m_fieldCount;
}

int COXDBRecordReader::GetRecordCount() {
    return m_backend->RecordCount();
}

CString COXDBRecordReader::GetFieldName(int index) {
    return InRange(index) ? m_backend->FieldName(index) : CString();
}

CString COXDBRecordReader::GetFieldValue(int index) {
    return m_current && InRange(index) ? m_backend->FieldValue(index) : CString();
}

CString COXDBRecordReader::TakeFieldValue(int index) {
    return m_current && InRange(index) ? m_backend->TakeFieldValue(index) : CString();
}

void COXDBRecordReader::ReadFieldValue(int index, CString& out) {
    if (m_current && InRange(index))
        m_backend->ReadFieldValue(index, out);
    else
        out.Empty();
}

int COXDBRecordReader::ReadRawValue(int index, DbRawValue& out) {
    return m_current && InRange(index) ? m_backend->RawValue(index, out) : 0;
}

CString COXDBRecordReader::GetFieldValue(const wchar_t* name) {
    return m_current ? m_backend->FieldValue(name) : CString();
}

CString COXDBRecordReader::GetValue(const wchar_t* name) {
    return GetFieldValue(name);
}

CString COXDBRecordReader::GetValue(int index) {
    return GetFieldValue(index);
}
