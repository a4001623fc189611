/*
 * Holds rows in the base array and the reading position in m_nCursor and m_pCurRecord, where the
 * pointer alone decides whether a row is current. ResetCursor puts both on the first row,
 * NextRecord moves them together, and field reads go through the pointer. Emptying the set hands
 * its rows to OXRowSpares and clears the pointer.
 */
#include "OrvoCmnDll/foundation/OXRecordSet.h"

#include "OrvoCmnDll/foundation/OXRowSpares.h"

using RowArray = CArray<COXObject*, COXObject*>;

COXRecordSet::COXRecordSet() = default;

COXRecordSet::~COXRecordSet() {
    // The base array holds bare pointers, so the rows must be given up here.
    RemoveAll();
}

int COXRecordSet::GetCount() const {
    return static_cast<int>(RowArray::GetCount());
}

int COXRecordSet::GetRecordCount() const {
    return GetCount();
}

COXObject* COXRecordSet::GetAt(int index) const {
    return RowArray::GetAt(index);
}

void COXRecordSet::RemoveAll() {
    for (COXObject* row : *this) {
        try {
            OXRowSpares::Give(row);  // kept for the next read on this thread, or deleted
        } catch (...) {
            // A row that fails to go away must not keep the others alive.
        }
    }
    RowArray::RemoveAll();
    // The pointer may refer to a row just given away, so it must not survive the emptying.
    m_pCurRecord = nullptr;
}

COXFieldArray* COXRecordSet::GetFields() {
    return &m_arrFields;
}

int COXRecordSet::GetFieldsCount() const {
    return static_cast<int>(m_arrFields.GetCount());
}

CString COXRecordSet::GetFieldName(int index) {
    if (index < 0 || index >= GetFieldsCount())
        return CString();
    return m_arrFields.GetAt(index).GetFieldName();
}

void COXRecordSet::RemoveAllFields() {
    m_arrFields.RemoveAll();
}

int COXRecordSet::IsEOF() const {
    return m_pCurRecord == nullptr ? 1 : 0;
}

int COXRecordSet::NextRecord() {
    // With three rows and the cursor at 2, the call returns 0 and the cursor stays at 2.
    if (m_nCursor + 1 >= 0 && m_nCursor + 1 < GetCount()) {
        ++m_nCursor;
        m_pCurRecord = GetAt(m_nCursor);
        return 1;
    }
    m_pCurRecord = nullptr;
    return 0;
}

CString COXRecordSet::GetFieldValue(CString name) {
    if (!m_pCurRecord)
        return CString();
    return (*m_pCurRecord)[name];
}

CString COXRecordSet::GetFieldValue(int index) {
    // The range is tested first because a bad index gives an empty name, which operator[] would
    // add to the row as a key.
    if (!m_pCurRecord || index < 0 || index >= GetFieldsCount())
        return CString();
    return GetFieldValue(GetFieldName(index));
}

void COXRecordSet::ResetCursor() {
    m_nCursor = 0;
    m_pCurRecord = GetCount() > 0 ? GetAt(0) : nullptr;
}

CStringArrayArray::CStringArrayArray() = default;

CStringArrayArray::~CStringArrayArray() {
    RemoveAll();
}

void CStringArrayArray::RemoveAll() {
    // The signed index starts at -1 for an empty array, which skips the loop; null slots pass, as
    // delete ignores null.
    for (INT_PTR i = GetSize() - 1; i >= 0; --i) {
        try {
            delete GetAt(i);
        } catch (...) {
        }
    }
    CArray::RemoveAll();
}
