/*
 * Checks COXXMLReturnError in both directions: built from a code and a text it writes an ERROR
 * document, built from a reply it reads one. Among the replies tested, failure needs ERROR as the
 * main element and a SUCCESSFLAG of 0 that the in-order search reaches; null, empty or plain text
 * counts as success.
 */
#include "OrvoCmnDll/markup/OXXMLReturnError.h"

#include <gtest/gtest.h>

#include "OXMarkupTestUtil.h"

namespace {

TEST(COXXMLReturnError, ErrorDocumentReadsBack) {
    COXXMLReturnError error(-1, L"");
    EXPECT_EQ(error.GetDoc(),
              L"<ERROR>\r\n<ERRORCODE>-1</ERRORCODE>\r\n<ERRORSTRING/>\r\n<SUCCESSFLAG>0</SUCCESSFLAG>\r\n</"
              L"ERROR>\r\n");
    EXPECT_EQ(error.IsSuccessed(), 0);
    COXXMLReturnError reply(error.GetDoc());
    EXPECT_EQ(reply.IsSuccessed(), 0);
    EXPECT_EQ(reply.GetErrorCode(), -1);
    EXPECT_STREQ(reply.GetErrorString(), L"");
}

// The document text is fixed by the constructor, so the setters change what the getters return but
// not what GetDoc gives.
TEST(COXXMLReturnError, SettersChangeOnlyTheMembers) {
    COXXMLReturnError error(2, L"two");
    CString before = error.GetDoc();
    error.SetErrorCode(3);
    error.SetErrorString(L"three");
    EXPECT_EQ(error.GetErrorCode(), 3);
    EXPECT_STREQ(error.GetErrorString(), L"three");
    EXPECT_EQ(error.GetDoc(), before);
}

TEST(COXXMLReturnError, JudgesReplies) {
    // Kept in a named variable because the last row stores a bare pointer to its text, which must
    // stay valid through the loop.
    const CString escaped = COXXMLReturnError(7, L"a<b & \"c\"\r\nline").GetDoc();
    // Success and code are judged separately. With SUCCESSFLAG placed before ERRORCODE, the search
    // has already passed the flag, so the reply gives code 7 and still counts as a success.
    const struct {
        const char* name;
        const wchar_t* reply;
        int success;
        int code;
        const wchar_t* text;
    } cases[] = {
        {"null", nullptr, 1, 0, L""},
        {"empty", L"", 1, 0, L""},
        {"not XML", L"ERROR: disk full", 1, 0, L""},
        {"an ordinary result", L"<ROOT><PAM_RESULT>1</PAM_RESULT></ROOT>", 1, 0, L""},
        {"ROOT holding ERROR",
         L"<ROOT><ERROR><ERRORCODE>5</ERRORCODE><SUCCESSFLAG>0</SUCCESSFLAG></ERROR></ROOT>", 1, 0, L""},
        {"ERROR without SUCCESSFLAG",
         L"<ERROR><ERRORCODE>5</ERRORCODE><ERRORSTRING>bad</ERRORSTRING></ERROR>", 1, 5, L"bad"},
        {"children out of order: only the first in order is found",
         L"<ERROR><SUCCESSFLAG>0</SUCCESSFLAG><ERRORSTRING>x</ERRORSTRING><ERRORCODE>7</ERRORCODE></ERROR>",
         1, 7, L""},
        {"a code with trailing text",
         L"<ERROR><ERRORCODE>12abc</ERRORCODE><SUCCESSFLAG>0</SUCCESSFLAG></ERROR>", 0, 12, L""},
        {"an escaped error text", escaped, 0, 7, L"a<b & \"c\"\r\nline"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        COXXMLReturnError reply(row.reply);
        EXPECT_EQ(reply.IsSuccessed(), row.success);
        EXPECT_EQ(reply.GetErrorCode(), row.code);
        EXPECT_STREQ(reply.GetErrorString(), row.text);
    }
}

}  // namespace
