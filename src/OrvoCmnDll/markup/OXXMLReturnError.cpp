#include "OrvoCmnDll/markup/OXXMLReturnError.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"

COXXMLReturnError::COXXMLReturnError(int code, const wchar_t* text)
    : m_pXML(std::make_unique<COXMarkup>()), m_strErrorString(text), m_nErrorCode(code), m_nSuccessFlag(0) {
    m_pXML->AddElem(L"ERROR");
    m_pXML->IntoElem();
    m_pXML->AddElem(L"ERRORCODE", COXStringHelper::toString(code));
    m_pXML->AddElem(L"ERRORSTRING", text);
    m_pXML->AddElem(L"SUCCESSFLAG", L"0");
}

COXXMLReturnError::COXXMLReturnError(const wchar_t* reply) : m_pXML(std::make_unique<COXMarkup>()) {
    m_pXML->SetDoc(reply);
    if (!m_pXML->FindElem(L"ERROR"))
        return;
    m_pXML->IntoElem();
    if (m_pXML->FindElem(L"ERRORCODE"))
        m_nErrorCode = COXStringHelper::ParseINT(m_pXML->GetData());
    if (m_pXML->FindElem(L"ERRORSTRING"))
        m_strErrorString = m_pXML->GetData();
    if (m_pXML->FindElem(L"SUCCESSFLAG"))
        m_nSuccessFlag = COXStringHelper::ParseINT(m_pXML->GetData());
}

COXXMLReturnError::~COXXMLReturnError() = default;

CString COXXMLReturnError::GetDoc() const {
    return m_pXML->GetDoc();
}
