// The account written in a web address ("http://user:password@host/..."), for the callers that
// post with it, show the address without it, or keep the password hidden.
#pragma once

#include "OrvoPlatform/core/String.h"

// An address split at the account written in it. The account ends at the last "@" before the
// host: a password may hold "@", "/", "?" or "#" unencoded. When the text before the first "/",
// "?" or "#" is a host (with its port) and holds no "@", a later "@" is part of the path or the
// query; when what follows its last "@" is no host, the account goes on (a user name with "@" and
// a password with "/").
struct UrlAccount {
    // The address without the account.
    CString target;
    // Decoded from their percent-encoded form.
    CString user;
    CString password;
    // The password as the address writes it (percent-encoded or not).
    CString writtenPassword;
    bool hasAccount = false;
    // FALSE: no host follows the account.
    bool placed = true;
};

UrlAccount SplitUrlAccount(const CString& address);

// What a secret shows in place of the password of an address.
inline constexpr wchar_t kPasswordMask[] = L"******";

// The address with the password of its account written as kPasswordMask; an address without a
// password as it is.
CString MaskUrlPassword(const CString& address);

// The address typed over a masked one: when its password is kPasswordMask, the password of
// inUse (the address the mask was shown for) in its place; else the address as typed.
CString UnmaskUrlPassword(const CString& typed, const CString& inUse);
