// CSmtpAddress: one mail address with its display name. Copyable; no thread concerns.
#pragma once

#include "OrvoPlatform/core/String.h"

class CSmtpAddress {
public:
    CSmtpAddress() = default;
    CSmtpAddress(const CString& name, const CString& address)
        : m_strFriendlyName(name), m_strEmailAddress(address) {}
    // Parses "name <address>", "address (name)" or a bare address; texts are trimmed and lose
    // their surrounding double quotes.
    explicit CSmtpAddress(const CString& text);

    // The bare address without a display name, else "\"name\" <address>".
    CString GetRegularFormat() const;
    // 1 when no field holds CR, LF or NUL (a field with one could inject commands or headers).
    int IsSafe() const;

    CString m_strFriendlyName;
    CString m_strEmailAddress;

protected:
    // A text of more than two characters in double quotes loses them; others stay.
    static CString RemoveQuotes(const CString& text);
};
