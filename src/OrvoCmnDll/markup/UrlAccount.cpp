#include "OrvoCmnDll/markup/UrlAccount.h"

#include "OrvoCmnDll/foundation/OXStringEncoder.h"

namespace {

// TRUE for "host", "host:port" or "[v6 address]:port", the port of digits.
bool IsHostAndPort(const CString& text) {
    if (text.IsEmpty())
        return false;
    int port = 0;
    if (text[0] == L'[') {
        const int close = text.Find(L']');
        if (close < 0 || close + 1 == text.GetLength())
            return close > 0;
        if (text[close + 1] != L':')
            return false;
        port = close + 2;
    } else {
        port = text.Find(L':') + 1;
        if (port == 0)
            return true;
    }
    // "user:" before a password that starts with "/" is no host with an empty port.
    if (port >= text.GetLength())
        return false;
    for (int i = port; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    return true;
}

// Where the account of the address ends: the index of its "@" in the text after the scheme, or -1.
int AccountEnd(const CString& rest) {
    const CString authority = rest.SpanExcluding(L"/?#");
    int at = authority.ReverseFind(L'@');
    if (!IsHostAndPort(authority.Mid(at + 1))) {
        const int later = rest.Find(L'@', authority.GetLength());
        if (later < 0)
            return at;
        const int end = later + rest.Mid(later).SpanExcluding(L"/?#").GetLength();
        at = rest.Left(end).ReverseFind(L'@');
    }
    return at;
}

int SchemeEnd(const CString& address) {
    const int scheme = address.Find(L"://");
    return scheme < 0 ? 0 : scheme + 3;
}

}  // namespace

UrlAccount SplitUrlAccount(const CString& address) {
    UrlAccount parts;
    parts.target = address;
    const int start = SchemeEnd(address);
    const CString rest = address.Mid(start);
    const int at = AccountEnd(rest);
    if (at < 0)
        return parts;
    parts.hasAccount = true;
    parts.target = address.Left(start) + rest.Mid(at + 1);
    parts.placed = !rest.Mid(at + 1).SpanExcluding(L"/?#").IsEmpty();
    const CString account = rest.Left(at);
    const int colon = account.Find(L':');
    parts.user = COXStringEncoder::UTF8URLDecode(colon < 0 ? account : account.Left(colon));
    parts.writtenPassword = colon < 0 ? CString() : account.Mid(colon + 1);
    parts.password = COXStringEncoder::UTF8URLDecode(parts.writtenPassword);
    return parts;
}

namespace {

// The address with the written password of its account replaced by password.
CString WithPassword(const CString& address, const CString& password) {
    const int start = SchemeEnd(address);
    const CString rest = address.Mid(start);
    const int at = AccountEnd(rest);
    const int colon = at < 0 ? -1 : rest.Left(at).Find(L':');
    if (colon < 0)
        return address;
    return address.Left(start) + rest.Left(colon + 1) + password + rest.Mid(at);
}

}  // namespace

CString MaskUrlPassword(const CString& address) {
    const UrlAccount parts = SplitUrlAccount(address);
    if (!parts.hasAccount || parts.writtenPassword.IsEmpty())
        return address;
    return WithPassword(address, kPasswordMask);
}

CString UnmaskUrlPassword(const CString& typed, const CString& inUse) {
    if (SplitUrlAccount(typed).writtenPassword != kPasswordMask)
        return typed;
    const UrlAccount used = SplitUrlAccount(inUse);
    if (used.writtenPassword.IsEmpty())
        return typed;
    return WithPassword(typed, used.writtenPassword);
}
