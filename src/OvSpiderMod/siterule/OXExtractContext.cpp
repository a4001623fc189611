/*
 * Starts a context with nothing attached and copies it member by member; since a copy points at
 * the same page objects and no destructor frees them, those objects must outlive each context that
 * uses them.
 */
#include "OvSpiderMod/siterule/OXExtractContext.h"

namespace SpiderObjects {

COXExtractContext::COXExtractContext()
    : m_pURLItem(nullptr),
      m_pHtml(nullptr),
      m_pResponseHeaders(nullptr),
      m_pNextPages(nullptr),
      m_pAttachments(nullptr),
      m_pHtmlParser(nullptr),
      m_pParserMemory(nullptr),
      m_pRootElement(nullptr),
      m_pResObject(nullptr),
      m_pRecordValues(nullptr),
      m_pRegValues(nullptr),
      m_pRegAttachments(nullptr),
      m_pFoundDates(nullptr),
      m_pPageText(nullptr),
      m_pPageTextMode(nullptr),
      m_pPageLanguage(nullptr) {}

COXExtractContext::COXExtractContext(const COXExtractContext& other) = default;

COXExtractContext& COXExtractContext::operator=(const COXExtractContext& other) = default;

COXExtractContext::~COXExtractContext() = default;

}  // namespace SpiderObjects
