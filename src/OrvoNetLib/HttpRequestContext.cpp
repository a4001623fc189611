// The request context of one attempt.
#include "OrvoNetLib/HttpRequestContext.h"

#include <curl/curl.h>

#include "OrvoNetLib/HttpTransfer.h"

// Sets up an attempt's state and frees what its transfer held. Destructor and
// ReleaseRequestContext both end in ResetRequestContext, which nulls what it frees and so can run
// repeatedly.
CHttpRequestContext::CHttpRequestContext()
    : m_nRequestType(kPage),
      m_pHttpClient(nullptr),
      m_bSecure(0),
      m_bThreadExited(0),
      m_bOnCaller(false),
      m_nSignals(0),
      m_nContextID(0),
      m_nPhase(0),
      m_nBytesRead(0),
      m_bSucceeded(0),
      m_nErrorCode(1),
      m_nLastProgress(0),
      m_hSession(nullptr) {}

CHttpRequestContext::~CHttpRequestContext() {
    ReleaseRequestContext();
}

void CHttpRequestContext::ResetRequestContext() {
    // The easy handle goes before m_pTransfer, because libcurl keeps pointers to a header list or
    // error buffer it was given instead of copying them.
    if (m_hSession) {
        curl_easy_cleanup(static_cast<CURL*>(m_hSession));
        m_hSession = nullptr;
    }
    m_pTransfer.reset();
    // The swap gives the memory back; clear() would keep the capacity.
    std::string().swap(m_pData);
}

void CHttpRequestContext::ReleaseRequestContext() {
    ResetRequestContext();
}
