// COXExtractContext: what the field-extraction helpers get for one page: pointers the crawler
// owns (the page's request, text, parser, record and caches) and three members the context owns
// (the address override and the two requery caches). Copies share the pointers and own copies of
// those three. Used by one thread at a time.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXHtmlParser;
class COXParserElement;
class COXURLArray;
class CURLItem;
class IResObject;

namespace SpiderKParser {
class COXParserMemory;
}  // namespace SpiderKParser

namespace SpiderObjects {

class CSysAttachmentArray;

class COXExtractContext {
public:
    // Every pointer null, the override empty, both caches empty.
    COXExtractContext();
    COXExtractContext(const COXExtractContext& other);
    COXExtractContext& operator=(const COXExtractContext& other);
    ~COXExtractContext();

    CURLItem* m_pURLItem;                             // the page's request
    CString m_strBaseURL;                             // when not empty, the page address instead
    CString* m_pHtml;                                 // the page source
    CString* m_pResponseHeaders;                      // the page's response headers
    COXURLArray* m_pNextPages;                        // following pages of a record
    CSysAttachmentArray* m_pAttachments;              // attachments found for the record
    COXHtmlParser* m_pHtmlParser;                     // the parsed page
    SpiderKParser::COXParserMemory* m_pParserMemory;  // the site's recognition memory
    COXParserElement* m_pRootElement;                 // root of the parsed page
    IResObject* m_pResObject;                         // the sheet receiving the record
    COXObject* m_pRecordValues;                       // field name to extracted value
    COXObject* m_pRegValues;                          // results of automatic recognition
    CSysAttachmentArray* m_pRegAttachments;           // attachments found by recognition
    CStringArray* m_pFoundDates;                      // date texts found on the page
    CString* m_pPageText;                             // the page's plain text once computed
    int* m_pPageTextMode;                             // the text mode of that text
    CString* m_pPageLanguage;                         // the whole page's language tag, once read
    COXObject m_objRequeryHtmls;                      // URL hash of a second request to its page
    COXObject m_objRequeryHeaders;                    // URL hash of a second request to its headers
};

}  // namespace SpiderObjects
