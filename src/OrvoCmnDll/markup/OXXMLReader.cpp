/*
 * Steps through the rows of a list element by moving the position of a shared COXMarkup document.
 * The constructor saves the caller's position, the list element is entered and saved as a second
 * position, and Reset returns to that one. In list mode the document stands inside the current row
 * between calls, so field lookups see its children.
 */
#include "OrvoCmnDll/markup/OXXMLReader.h"

#include <atomic>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXXmlName.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/Format.h"

namespace {

std::atomic<int> g_readerCount{0};

}  // namespace

COXXMLReader::COXXMLReader(COXMarkup* document, const wchar_t* listName, int listMode)
    : m_nListMode(listMode) {
    // fetch_add returns the old value, so the first reader gets 1. Only distinct numbers matter,
    // hence the relaxed order.
    int number = g_readerCount.fetch_add(1, std::memory_order_relaxed) + 1;
    m_strSavedPos = CString(FormatText(L"CXMLReader_%d", number));
    m_strListPos = CString(FormatText(L"CXMLReader_%d_Root", number));
    if (document)
        document->SavePos(m_strSavedPos);
    InitFromXMLNode(document, listName);
}

COXXMLReader::~COXXMLReader() {
    if (m_pXML)
        m_pXML->RestorePos(m_strSavedPos);
}

int COXXMLReader::InitFromXMLNode(COXMarkup* document, const wchar_t* listName) {
    m_bEnd = 1;
    m_bFound = 0;
    if (!document)
        return 0;
    m_pXML = document;
    if (m_pXML->FindChildElem(listName)) {
        m_pXML->IntoElem();
        m_pXML->SavePos(m_strListPos);
        m_bFound = 1;
        Reset();
    }
    return 1;
}

void COXXMLReader::Reset() {
    if (!m_bFound)
        return;
    m_pXML->RestorePos(m_strListPos);
    if (m_nListMode) {
        m_bEnd = m_pXML->FindChildElem() ? 0 : 1;
        if (!m_bEnd)
            m_pXML->IntoElem();
    } else {
        m_bEnd = m_pXML->FindChildElem() ? 0 : 1;
        // The search above merely tells whether there is a field at all; the reset lets lookups
        // start at the first one.
        m_pXML->ResetChildPos();
    }
}

int COXXMLReader::MoveNext() {
    if (m_bEnd || !m_nListMode || !m_bFound)
        return 0;
    // The row has to be left first, or the search would run through its fields instead of the next
    // rows.
    m_pXML->OutOfElem();
    m_bEnd = m_pXML->FindChildElem() ? 0 : 1;
    if (!m_bEnd)
        m_pXML->IntoElem();
    return m_bEnd ? 0 : 1;
}

void COXXMLReader::FillToPropertys(COXObject* bag) {
    if (!bag)
        return;
    bag->ClearAll();
    if (m_bEnd)
        return;
    m_pXML->ResetChildPos();
    while (m_pXML->FindChildElem())
        (*bag)[TagNameToKey(m_pXML->GetChildTagName())] = m_pXML->GetChildData();
}

CString COXXMLReader::GetStringValue(const wchar_t* field) {
    return !m_bEnd && m_pXML->FindChildElem(KeyToTagName(field)) ? m_pXML->GetChildData() : CString();
}
