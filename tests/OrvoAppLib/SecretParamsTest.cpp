// What the parameter page shows of a secret, and what a value typed over it keeps.
#include <gtest/gtest.h>

#include "OrvoAppLib/OXSecretParams.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"

namespace {

TEST(SecretParamsTest, AnAddressShowsItsAccountWithoutThePassword) {
    const struct {
        const wchar_t* value;
        const wchar_t* shown;
    } cases[] = {
        {L"http://editor:s3%20cret@host/import", L"http://editor:******@host/import"},
        // The account ends at the last "@" before the host.
        {L"http://editor:zq/zq@127.0.0.1:8080/a?b=c@d", L"http://editor:******@127.0.0.1:8080/a?b=c@d"},
        {L"https://editor@zq:zq/zq@host", L"https://editor@zq:******@host"},
        {L"http://editor@host/a", L"http://editor@host/a"},
        {L"http://host/a?mail=a@b", L"http://host/a?mail=a@b"},
        {L"http://host/a", L"http://host/a"},
        // Any other secret shows only that it is set.
        {L"s3cret", L"******"},
        {L"DRIVER={FreeTDS};SERVER=db;PWD=x://y@z", L"******"},
        {L"", L""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(SecretParams::Shown(test.value), CString(test.shown)) << CString(test.value).ToUtf8();
}

TEST(SecretParamsTest, WhatWasShownAndLeftKeepsTheValueInUse) {
    const CString inUse = L"http://editor:s3%20cret@host/import";
    const struct {
        const char* name;
        const wchar_t* typed;
        const wchar_t* inUse;
        const wchar_t* kept;
    } cases[] = {
        {"left as shown", L"http://editor:******@host/import", inUse, inUse},
        {"the path changed", L"http://editor:******@host/other", inUse,
         L"http://editor:s3%20cret@host/other"},
        {"a new password", L"http://editor:n3w@host/import", inUse, L"http://editor:n3w@host/import"},
        {"the account removed", L"http://host/import", inUse, L"http://host/import"},
        {"the mask with nothing behind it", L"http://editor:******@host/import", L"http://host/import",
         L"http://editor:******@host/import"},
        // A plain secret showed as an empty text could not be cleared: an empty save kept it.
        {"a plain secret left as shown", L"******", L"s3cret", L"s3cret"},
        {"a plain secret cleared", L"", L"s3cret", L""},
        {"a plain secret typed", L"n3w", L"s3cret", L"n3w"},
        {"an empty secret left empty", L"", L"", L""},
        {"a plain mask with nothing behind it", L"******", L"", L""},
        {"an address cleared", L"", inUse, L""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(SecretParams::Typed(test.typed, test.inUse), CString(test.kept)) << test.name;
}

TEST(SecretParamsTest, AShownFormIsNoValue) {
    for (const wchar_t* shown : {L"******", L"http://editor:******@host/a"})
        EXPECT_TRUE(SecretParams::IsShownOnly(shown)) << CString(shown).ToUtf8();
    for (const wchar_t* value :
         {L"", L"s3cret", L"*****", L"http://editor:s3cret@host/a", L"http://host/******"})
        EXPECT_FALSE(SecretParams::IsShownOnly(value)) << CString(value).ToUtf8();
}

TEST(SecretParamsTest, OnlyWhatTheCipherWritesIsSealed) {
    EXPECT_TRUE(
        SecretParams::IsSealed(DataEncrypt::COXDataEncrypt::EncryptStringByDes(L"http://a:b@c/", L"k")));
    for (const wchar_t* clear : {L"", L"ABCDEF", L"http://a:b@c/", L"0123456789abcdeg", L"secret"})
        EXPECT_FALSE(SecretParams::IsSealed(clear)) << CString(clear).ToUtf8();
}

}  // namespace
