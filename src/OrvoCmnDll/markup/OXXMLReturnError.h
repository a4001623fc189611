// COXXMLReturnError: the error answer of a call, and the judge of whether any answer means
// success. The error document is the root "ERROR" holding "ERRORCODE" (decimal), "ERRORSTRING"
// (escaped text; an empty-element tag when empty) and "SUCCESSFLAG" with 0, in this order, one
// element per line with CR LF after each.
//
// Judging a reply: only a top-level "ERROR" element is read, its three children in that order.
// An empty reply, one that is not XML and any other document count as success; callers that
// need an answer test for empty text themselves. Not copyable; one thread at a time.
#pragma once

#include <memory>

#include "OrvoPlatform/core/String.h"

class COXMarkup;

class COXXMLReturnError {
public:
    // The error document of code and text (null: empty); success flag 0.
    COXXMLReturnError(int code, const wchar_t* text);
    // Loads and judges a reply (null counts as empty text).
    explicit COXXMLReturnError(const wchar_t* reply);
    COXXMLReturnError(const COXXMLReturnError&) = delete;
    COXXMLReturnError& operator=(const COXXMLReturnError&) = delete;
    virtual ~COXXMLReturnError();

    // The document text.
    CString GetDoc() const;
    // 1 = success.
    int IsSuccessed() const { return m_nSuccessFlag; }
    int GetErrorCode() const { return m_nErrorCode; }
    // Valid until the text is changed or the object is destroyed.
    const wchar_t* GetErrorString() const { return m_strErrorString.GetString(); }
    // These change the members only, not the document text.
    void SetErrorCode(int code) { m_nErrorCode = code; }
    void SetErrorString(const wchar_t* text) { m_strErrorString = text; }

private:
    std::unique_ptr<COXMarkup> m_pXML;
    CString m_strErrorString;
    int m_nErrorCode = 0;
    int m_nSuccessFlag = 1;
};
