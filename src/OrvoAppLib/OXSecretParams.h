// User parameters kept as secrets ("DATAENCRYPT" in their PARAMPROP, kept in the ini file): the
// ini file holds them DES-encrypted, their rows only what the parameter page may show.
#pragma once

#include "OrvoPlatform/core/String.h"

class ISQLClient;

namespace SecretParams {

// TRUE for text as COXDataEncrypt::EncryptStringByDes writes it: hex digits of whole 8-byte
// blocks. Any other text in the ini file (a value written there by hand, a row kept in the clear
// before) is taken as it stands.
bool IsSealed(const CString& text);

// What a secret's row shows: an address ("<scheme>://...") with the password of its account, if
// any, as "******"; "******" for any other secret that is set, nothing for one that is empty.
CString Shown(const CString& value);

// A secret typed over what its row showed: the shown form of inUse typed unchanged keeps inUse
// (so the mask left keeps a password and the mask deleted clears it), and an address whose
// password is "******" gets the password of inUse.
CString Typed(const CString& typed, const CString& inUse);

// TRUE for a row's text that only stands for a secret ("******", or an address with the password
// "******"): without the secret from the ini file it is no value.
bool IsShownOnly(const CString& text);

// TRUE when the user parameter's row is a secret kept in the ini file.
bool IsSecretUserParam(ISQLClient& client, const CString& name);

// Puts the shown form of value into the secret's row; FALSE when the row cannot be written.
bool StoreShown(ISQLClient& client, const CString& name, const CString& value);

}  // namespace SecretParams
