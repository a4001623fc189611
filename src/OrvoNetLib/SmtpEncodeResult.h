// The owned, NUL-terminated result buffer the three mail encoders share: each encode or decode
// call replaces it, and it lives until the next call on the same encoder or its end.
#pragma once

#include <string>

class CSmtpEncodeResult {
public:
    CSmtpEncodeResult() = default;
    ~CSmtpEncodeResult() { delete[] m_pszResult; }
    CSmtpEncodeResult(const CSmtpEncodeResult&) = delete;
    CSmtpEncodeResult& operator=(const CSmtpEncodeResult&) = delete;

    // The last result (never null: an empty text before the first call) and its length in
    // bytes without the terminating NUL.
    const char* Result() const { return m_pszResult ? m_pszResult : ""; }
    int ResultSize() const { return m_nResultSize; }

protected:
    void SetResult(const std::string& bytes);

    char* m_pszResult = nullptr;
    int m_nResultSize = 0;
};
