/*
 * Writes and reads named values as child elements of one COXMarkup document. The number setters
 * turn their value into text and go through SetStringParam, while the getters share FindParam and
 * then convert the child's data. All of them move the one position inside m_pXML, so each method
 * that enters an element must leave it again.
 */
#include "OrvoCmnDll/markup/OXXMLParam.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/Number.h"

COXXMLParam::COXXMLParam() : m_pXML(std::make_unique<COXMarkup>()) {
    m_pXML->AddElem(L"ROOT");
    // Being inside the root makes the elements added later its children.
    m_pXML->IntoElem();
}

COXXMLParam::~COXXMLParam() = default;

int COXXMLParam::SetStringParam(const wchar_t* name, const wchar_t* value) {
    return m_pXML->AddElem(name, value) ? 1 : 0;
}

int COXXMLParam::SetIntParam(const wchar_t* name, int value) {
    return SetStringParam(name, COXStringHelper::toString(value));
}

// The number is not reduced to 0 or 1: 5 is written as "5" and read back as 5.
int COXXMLParam::SetBoolParam(const wchar_t* name, int value) {
    return SetIntParam(name, value);
}

int COXXMLParam::SetDoubleParam(const wchar_t* name, double value) {
    return SetStringParam(name, COXStringHelper::toString(value));
}

int COXXMLParam::SetStringArrayParam(const wchar_t* name, const CStringArray* values) {
    if (!m_pXML->AddElem(name))
        return 0;
    if (values)
        for (const CString& value : *values)
            m_pXML->AddChildElem(L"ELE", value);
    m_pXML->ResetChildPos();
    return 1;
}

int COXXMLParam::SetIntArrayParam(const wchar_t* name, const CUIntArray* values) {
    if (!m_pXML->AddElem(name))
        return 0;
    // An entry of 4294967295 is written as "-1", and the cast in GetIntArrayParam turns it back
    // into 4294967295.
    if (values)
        for (UINT value : *values)
            m_pXML->AddChildElem(L"ELE", COXStringHelper::toString(static_cast<int>(value)));
    m_pXML->ResetChildPos();
    return 1;
}

int COXXMLParam::InitFromXML(const wchar_t* xml) {
    return m_pXML->SetDoc(xml) ? 1 : 0;
}

bool COXXMLParam::FindParam(const wchar_t* name) {
    // Without the reset the search would go on after the child found last and miss a parameter
    // that stands before it.
    m_pXML->ResetChildPos();
    return m_pXML->FindChildElem(name);
}

CString COXXMLParam::GetStringParam(const wchar_t* name) {
    return FindParam(name) ? m_pXML->GetChildData() : CString();
}

int COXXMLParam::GetIntParam(const wchar_t* name) {
    return FindParam(name) ? TextToInt(m_pXML->GetChildData()) : 0;
}

int COXXMLParam::GetBoolParam(const wchar_t* name) {
    return GetIntParam(name);
}

double COXXMLParam::GetDoubleParam(const wchar_t* name) {
    return FindParam(name) ? TextToDouble(m_pXML->GetChildData()) : 0.0;
}

void COXXMLParam::GetStringArrayParam(const wchar_t* name, CStringArray* values) {
    if (!values || !FindParam(name))
        return;
    // The entries are children of the found element, so it is entered for the loop and left
    // afterwards; otherwise the next lookup would search inside the array.
    m_pXML->IntoElem();
    while (m_pXML->FindChildElem())
        values->Add(m_pXML->GetChildData());
    m_pXML->OutOfElem();
}

void COXXMLParam::GetIntArrayParam(const wchar_t* name, CUIntArray* values) {
    if (!values || !FindParam(name))
        return;
    m_pXML->IntoElem();
    while (m_pXML->FindChildElem())
        values->Add(static_cast<UINT>(TextToInt(m_pXML->GetChildData())));
    m_pXML->OutOfElem();
}

CString COXXMLParam::GetXML() const {
    return m_pXML->GetDoc();
}

void COXXMLParam::OutPutXML(CString& out) const {
    out = m_pXML->GetDoc();
}
