// Statements of an SQL text split at ";" outside quotes, never at line ends; its comments found.
#include <gtest/gtest.h>

#include "OvAppGuiMod/lists/SqlStatements.h"

namespace {

using GridListCtrl::FindStatementBreak;
using GridListCtrl::HoldsSqlComment;
using GridListCtrl::LastSqlStatement;

TEST(SqlStatementsTest, LastStatementIsTakenWhole) {
    struct Case {
        const char* name;
        const wchar_t* sql;
        const wchar_t* last;
    };
    const Case cases[] = {
        {"two one-line statements", L"SELECT 1 FROM t;\nSELECT 2 FROM u", L"SELECT 2 FROM u"},
        {"one statement over three lines", L"SELECT a,\n  b\nFROM t WHERE x = 1",
         L"SELECT a,\n  b\nFROM t WHERE x = 1"},
        {"semicolon inside a literal", L"SELECT ';' AS s FROM t;", L"SELECT ';' AS s FROM t"},
        {"doubled quote and quoted identifier", L"SELECT \"a;b\" FROM t; SELECT 'it''s;' FROM u",
         L"SELECT 'it''s;' FROM u"},
        {"empty statements at the end", L"SELECT 1;;  \n ; ", L"SELECT 1"},
        {"nothing", L" \n ", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LastSqlStatement(c.sql), c.last);
    }
    EXPECT_EQ(FindStatementBreak(L"a = 'x;y' OR b = `c;d`"), -1);
    EXPECT_EQ(FindStatementBreak(L"a = 1; DROP TABLE t"), 5);
}

TEST(SqlStatementsTest, CommentsOutsideQuotesAreFound) {
    const struct {
        const wchar_t* sql;
        bool comment;
    } cases[] = {
        {L"SELECT a FROM t -- why", true},
        {L"SELECT a /* x; y */ FROM t", true},
        {L"SELECT a FROM t # why", true},
        {L"SELECT '--', \"/*\", `#` FROM t WHERE b = 'it''s -- no'", false},
        {L"SELECT a - -1, 4/2 FROM t", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(HoldsSqlComment(cases[i].sql), cases[i].comment) << "case " << i;
}

}  // namespace
