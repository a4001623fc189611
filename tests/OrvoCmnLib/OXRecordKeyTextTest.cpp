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

}  // namespace
