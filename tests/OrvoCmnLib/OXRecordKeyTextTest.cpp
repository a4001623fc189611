#include "OrvoCmnDll/foundation/OXRecordKeyText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A record's key is the hash of its text read as the text was written before it kept empty lines
// and the page's blank before closing punctuation.
TEST(RecordKeyText, ReadsTheTextAsWrittenBefore) {
    struct Row {
        const wchar_t* text;
        const wchar_t* key;
    } rows[] = {
        {L"a\r\n\r\nb", L"a\r\nb"},
        {L"a\r\n\r\n\r\nb\r\n", L"a\r\nb\r\n"},
        {L"pre\n\r\nline\n\nend", L"pre\nline\nend"},
        {L"Reuters , said . (x ) \u3002 \uFF0C", L"Reuters, said. (x)\u3002\uFF0C"},
        {L"a ; b : c ! d ? \u00BB", L"a ; b : c ! d ? \u00BB"},
        {L"a  ,b\r\n , c", L"a ,b\r\n, c"},
        {L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.text)));
        EXPECT_EQ(RecordKeyText(row.text).str(), row.key);
    }
}

// Every text that reads as a key starts with the key's lead: before its first closing punctuation
// or line break the reading drops nothing.
TEST(RecordKeyText, EveryTextOfAKeyStartsWithItsLead) {
    struct Row {
        const wchar_t* key;
        const wchar_t* lead;
        const wchar_t* text;  // a text whose key it is
    } rows[] = {
        {L"Acme big, the maker", L"Acme big", L"Acme big , the maker"},
        {L" Acme, x", L" Acme", L" Acme , x"},
        {L"a ,b", L"a ", L"a  ,b"},
        {L"Head\r\nline", L"Head", L"Head\r\n\r\nline"},
        {L"top\nx", L"top", L"top\n\r\nx"},
        {L", first", L"", L" , first"},
        {L"北京今日天气晴朗，气温回升", L"北京今日天气晴朗", L"北京今日天气晴朗 ，气温回升"},
        {L"no stop at all", L"no stop at all", L"no stop at all"},
        {L"", L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.text)));
        ASSERT_EQ(RecordKeyText(row.text).str(), row.key);
        EXPECT_EQ(RecordKeyLead(row.key).str(), row.lead);
        EXPECT_EQ(std::wstring(row.text).rfind(row.lead, 0), 0U);
    }
}

}  // namespace
