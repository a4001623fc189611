// The request item.
#include "OrvoNetLib/URLItem.h"

CURLItem::CURLItem()
    : m_nProxyPort(0),
      m_nTaskID(0),
      m_nItemType(0),
      m_nLevel(0),
      m_bRedirected(0),
      m_nMode(0),
      m_nFlag(0),
      m_nParam(0),
      m_pUserData(0),
      m_bIgnoreCertErrors(0) {}

CURLItem::CURLItem(const CURLItem& other) = default;

CURLItem& CURLItem::operator=(const CURLItem& other) = default;

CURLItem::~CURLItem() = default;

// The five fields copied here are the ones RestoreFirstRequest puts back; a field added to one
// belongs in the other.
void CURLItem::KeepFirstRequest() {
    m_strFirstURL = m_strURL;
    m_strFirstPostData = m_strPostData;
    m_strFirstPostBytes = m_strPostBytes;
    m_strFirstBoundary = m_strBoundary;
    m_strFirstReqHeaders = m_strReqHeaders;
}

void CURLItem::RestoreFirstRequest() {
    // An empty kept address stands for "nothing kept"; without this return such a call would blank
    // the current address, post data and header lines.
    if (m_strFirstURL.IsEmpty())
        return;
    m_strURL = m_strFirstURL;
    m_strPostData = m_strFirstPostData;
    m_strPostBytes = m_strFirstPostBytes;
    m_strBoundary = m_strFirstBoundary;
    m_strReqHeaders = m_strFirstReqHeaders;
}
