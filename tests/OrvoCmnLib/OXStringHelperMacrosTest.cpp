#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "common/AppLogCapture.h"
#include "common/FakeWinApp.h"
#include "common/TimeRatio.h"

namespace {

using Lines = std::vector<std::string>;

COXObject Bag(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs) {
    COXObject bag;
    for (const auto& [key, value] : pairs)
        bag.SetAt(key, value);
    return bag;
}

std::vector<CString> Items(const CStringArray& values) {
    return std::vector<CString>(values.begin(), values.end());
}

class MacroTest : public ::testing::Test {
protected:
    ~MacroTest() override { gOXWinApp = nullptr; }

    COXObject m_first = Bag({{L"NAME", L"x"}, {L"EMPTY", L""}});
    COXObject m_second = Bag({{L"NAME", L"y"}, {L"OTHER", L"o"}});
    COXObject m_third = Bag({{L"THIRD", L"t"}, {L"GATHERED", L"@OTHER@ @@NAME@@"}});
    COXObject m_fourth = Bag({{L"FOURTH", L"f"}, {L"RUNTIME.LANGUAGE", L"from bag"}});
};

TEST_F(MacroTest, ReplaceParamTable) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* defaultValue;
        const wchar_t* expected;
        int result;
    } rows[] = {
        {"every occurrence", L"@NAME@-@NAME@", L"", L"x-x", 1},
        {"first bag wins", L"@NAME@", L"", L"x", 1},
        {"second bag", L"@OTHER@", L"", L"o", 1},
        {"third and fourth bags", L"@THIRD@@FOURTH@", L"", L"tf", 1},
        {"name without case, macro as written", L"[@name@]", L"", L"[x]", 1},
        {"empty hit takes the default", L"@EMPTY@", L"d", L"d", 1},
        {"empty hit without default", L"[@EMPTY@]", L"", L"[]", 1},
        {"miss takes the default", L"@NOPE@+@NAME@", L"0", L"0+x", 1},
        {"miss without default stays", L"a @NOPE@ b", L"", L"a @NOPE@ b", 0},
        {"two at signs hold no name", L"a@@b", L"", L"a@@b", 0},
        {"a gathered value is not read for macros", L"@GATHERED@|@OTHER@", L"", L"@OTHER@ @@NAME@@|o", 1},
        {"text between two macros is no macro", L"@NAME@ @NOPE@NAME@", L"", L"x @NOPE@NAME@", 1},
        {"no macro", L"plain", L"d", L"plain", 0},
        {"empty text", L"", L"d", L"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString text = row.text;
        EXPECT_EQ(
            COXStringHelper::ReplaceParam(text, &m_first, row.defaultValue, &m_second, &m_third, &m_fourth),
            row.result);
        EXPECT_EQ(text, row.expected);
    }
}

// ReplaceParam ran a replace over the whole text once per macro found, duplicates included, so
// a text with many macros took quadratic time.
TEST_F(MacroTest, ReplaceParamTakesLinearTime) {
    auto textOf = [](size_t n) {
        std::wstring text;
        for (size_t i = 0; i < n; ++i)
            text += L"@NAME@ and @OTHER@, ";
        return CString(text);
    };
    const size_t n = 20000;
    const CString texts[] = {textOf(n), textOf(2 * n)};
    CString text = textOf(2);
    EXPECT_EQ(COXStringHelper::ReplaceParam(text, &m_first, L"", &m_second), 1);
    EXPECT_EQ(text, L"x and o, x and o, ");
    double ratio = test_support::DoublingTimeRatio(
        [&](size_t size) {
            CString filled = texts[size == n ? 0 : 1];
            COXStringHelper::ReplaceParam(filled, &m_first, L"", &m_second);
        },
        n);
    EXPECT_LT(ratio, 3.0);
}

TEST_F(MacroTest, MissWithoutDefaultWritesDebugLineAtLevelThree) {
    {
        AppLogCapture log(3);
        CString text = L"a @NOPE@ @NAME@";
        EXPECT_EQ(COXStringHelper::ReplaceParam(text, nullptr, L"", &m_first), 1);
        EXPECT_EQ(text, L"a @NOPE@ x");
        EXPECT_EQ(log.Lines(), Lines{"DEBUG\tCannot find param name:NOPE in string:a @NOPE@ @NAME@"});
    }
    AppLogCapture quiet(2);
    CString text = L"@NOPE@";
    EXPECT_EQ(COXStringHelper::ReplaceParam(text, nullptr, L""), 0);
    EXPECT_EQ(quiet.Lines(), Lines{});
}

TEST_F(MacroTest, RunTimeNames) {
    CString text = L"@RUNTIME.LANGUAGE@";
    EXPECT_EQ(COXStringHelper::ReplaceParam(text, &m_first, L""), 0);  // no application object
    EXPECT_EQ(text, L"@RUNTIME.LANGUAGE@");

    FakeWinApp app;
    app.runTime.SetAt(L"LANGUAGE", L"zh");
    gOXWinApp = &app;
    struct Row {
        const char* name;
        const wchar_t* text;
        COXObject* bag;
        const wchar_t* expected;
    } rows[] = {
        {"run-time parameter", L"@RUNTIME.LANGUAGE@", &m_first, L"zh"},
        {"any case", L"@runtime.Language@", nullptr, L"zh"},
        {"every prefix removed", L"@RUNTIME.RUNTIME.LANGUAGE@", nullptr, L"zh"},
        {"a bag holding the full name wins", L"@RUNTIME.LANGUAGE@", &m_fourth, L"from bag"},
        {"missing run-time parameter", L"@RUNTIME.NOPE@", nullptr, L"@RUNTIME.NOPE@"},
        {"plain names are not run-time names", L"@LANGUAGE@", nullptr, L"@LANGUAGE@"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString text = row.text;
        COXStringHelper::ReplaceParam(text, row.bag, L"");
        EXPECT_EQ(text, row.expected);
    }
}

struct SqlRow {
    const char* name;
    const wchar_t* sql;
    const wchar_t* defaultValue;
    const wchar_t* expected;
    std::vector<CString> bound;
    int result;
};

// Each row's template through ReplaceSQLParam with values, after an earlier bound value.
void RunSqlRows(const std::vector<SqlRow>& rows, COXObject* values) {
    for (const SqlRow& row : rows) {
        SCOPED_TRACE(row.name);
        CString sql = row.sql;
        CStringArray bound;
        bound.Add(L"earlier");
        EXPECT_EQ(COXStringHelper::ReplaceSQLParam(sql, bound, values, row.defaultValue), row.result);
        EXPECT_EQ(sql, row.expected);
        std::vector<CString> expected{L"earlier"};
        expected.insert(expected.end(), row.bound.begin(), row.bound.end());
        EXPECT_EQ(Items(bound), expected);
    }
}

// Values that try to end a literal or a statement: the SQL text holds only "?" where they go, and
// the values are bound unchanged.
COXObject SqlValues() {
    return Bag({{L"NAME", L"O'Brien"},
                {L"ID", L"5 OR 1=1--"},
                {L"D", L"2020-01-02' OR '1'='1"},
                {L"K", L"50%'--"},
                {L"X", L"@ID@"}});
}

TEST_F(MacroTest, ReplaceSQLParamBindsValuesInStatementOrder) {
    COXObject values = SqlValues();
    RunSqlRows(
        {
            {"quoted and numeric forms",
             L"SELECT * FROM T WHERE NAME='@NAME@' AND ID=@ID@",
             L"",
             L"SELECT * FROM T WHERE NAME=? AND ID=?",
             {L"O'Brien", L"5 OR 1=1--"},
             1},
            {"literal inside TO_DATE",
             L"D>TO_DATE('@D@ 00:00:00','YYYY-MM-DD HH24:MI:SS')",
             L"",
             L"D>TO_DATE(?,'YYYY-MM-DD HH24:MI:SS')",
             {L"2020-01-02' OR '1'='1 00:00:00"},
             1},
            {"LIKE pattern", L"WHERE C LIKE '%@K@%'", L"", L"WHERE C LIKE ?", {L"%50%'--%"}, 1},
            {"doubled quote in the literal", L"A='it''s @NAME@'", L"", L"A=?", {L"it's O'Brien"}, 1},
            {"order across forms",
             L"SET A='@NAME@', B=@ID@ WHERE C='x@y' AND D=@ID@",
             L"",
             L"SET A=?, B=? WHERE C='x@y' AND D=?",
             {L"O'Brien", L"5 OR 1=1--", L"5 OR 1=1--"},
             1},
            {"values are not expanded again", L"A='@X@'", L"", L"A=?", {L"@ID@"}, 1},
            {"default for a miss", L"A=@NOPE@", L"0", L"A=?", {L"0"}, 1},
            {"miss without default stays",
             L"A=@NOPE@ AND B='@NOPE@'",
             L"",
             L"A=@NOPE@ AND B='@NOPE@'",
             {},
             0},
            {"at signs in separate literals", L"A='a@b' AND B='c@d'", L"", L"A='a@b' AND B='c@d'", {}, 0},
            {"literal left open", L"A='@NAME@", L"", L"A='@NAME@", {}, 0},
        },
        &values);
}

// A macro inside a comment or a quoted name still became "?" and added a value, so the values
// bound to the wrong slots ("SELECT 1 /* @A@ */ WHERE X=@B@" gave [A, B] for one parameter); a
// backslash-escaped quote ended a literal early; and a macro that was part of a name (T_@SUFFIX@)
// became a placeholder no engine accepts.
TEST_F(MacroTest, MacroInCommentOrNameNoLongerShiftsBoundValues) {
    COXObject values = SqlValues();
    const CString id = L"5 OR 1=1--";
    RunSqlRows(
        {
            {"block comment",
             L"SELECT 1 /* @ID@ */ WHERE X=@ID@",
             L"",
             L"SELECT 1 /* @ID@ */ WHERE X=?",
             {id},
             1},
            {"line comment holding a quote",
             L"SELECT 1 -- it's @ID@\nWHERE X=@ID@",
             L"",
             L"SELECT 1 -- it's @ID@\nWHERE X=?",
             {id},
             1},
            {"comment left open", L"X=@ID@ /* @NAME@", L"", L"X=? /* @NAME@", {id}, 1},
            {"macro name stops at a comment",
             L"X=@ID--@NAME@\nAND Y=1",
             L"0",
             L"X=@ID--@NAME@\nAND Y=1",
             {},
             0},
            {"double-quoted name",
             L"SELECT \"@ID@\" FROM T WHERE X=@ID@",
             L"",
             L"SELECT \"@ID@\" FROM T WHERE X=?",
             {id},
             1},
            {"backtick name",
             L"SELECT `@NAME@` FROM T WHERE X='@NAME@'",
             L"",
             L"SELECT `@NAME@` FROM T WHERE X=?",
             {L"O'Brien"},
             1},
            {"backslash-escaped quote",
             L"A='it\\'s @NAME@' AND B=@ID@",
             L"",
             L"A=? AND B=?",
             {L"it's O'Brien", id},
             1},
            {"escaped backslash ends the literal",
             L"A='x\\\\' AND B=@ID@",
             L"",
             L"A='x\\\\' AND B=?",
             {id},
             1},
            {"part of a name",
             L"SELECT * FROM T_@ID@ WHERE C.@ID@=1 AND @ID@X=2 AND @ID@.C=3 AND Y=@ID@",
             L"",
             L"SELECT * FROM T_@ID@ WHERE C.@ID@=1 AND @ID@X=2 AND @ID@.C=3 AND Y=?",
             {id},
             1},
            {"a blank is no name character", L"ORDER BY @ID@", L"", L"ORDER BY ?", {id}, 1},
            {"national literal binds with its prefix",
             L"WHERE A=N'@NAME@' AND BN='@NAME@'",
             L"",
             L"WHERE A=? AND BN=?",
             {L"O'Brien", L"O'Brien"},
             1},
        },
        &values);

    AppLogCapture log(3);
    CString sql = L"SELECT * FROM T_@ID@";
    CStringArray bound;
    EXPECT_EQ(COXStringHelper::ReplaceSQLParam(sql, bound, &values, L"0"), 0);
    EXPECT_EQ(sql, L"SELECT * FROM T_@ID@");
    EXPECT_EQ(bound.GetSize(), 0);
    EXPECT_EQ(log.Lines(),
              Lines{"DEBUG\tCannot bind param name:ID inside a name in string:SELECT * FROM T_@ID@"});
}

TEST_F(MacroTest, ReplaceSQLParamLooksUpLikeReplaceParam) {
    FakeWinApp app;
    app.runTime.SetAt(L"USERID", L"7");
    gOXWinApp = &app;
    AppLogCapture log(3);
    CString sql = L"A=@Other@ AND B=@RUNTIME.USERID@ AND C='@EMPTY@' AND D=@NOPE@";
    CStringArray bound;
    EXPECT_EQ(COXStringHelper::ReplaceSQLParam(sql, bound, &m_first, L"", &m_second), 1);
    EXPECT_EQ(sql, L"A=? AND B=? AND C=? AND D=@NOPE@");
    EXPECT_EQ(Items(bound), (std::vector<CString>{L"o", L"7", L""}));
    EXPECT_EQ(log.Lines(), Lines{"DEBUG\tCannot find param name:NOPE in string:"
                                 "A=@Other@ AND B=@RUNTIME.USERID@ AND C='@EMPTY@' AND D=@NOPE@"});
}

TEST_F(MacroTest, CalcExpressValueDefaultsMacrosToZero) {
    AppLogCapture log(3);
    COXObject two = Bag({{L"A", L"2"}, {L"B", L"1"}});
    COXObject negative = Bag({{L"A", L"-2"}});
    struct Row {
        const char* name;
        const wchar_t* expression;
        COXObject* bag;
        int value;
        int condition;
    } rows[] = {
        {"macro plus one", L"@A@+1", &two, 3, 1},
        {"missing macro is 0", L"@A@+1", nullptr, 1, 1},
        {"negative macro value", L"@A@+1", &negative, -1, 0},
        {"comparison with a sum", L"@A@>@B@+1", &two, 0, 0},
        {"or of equalities", L"@A@=1||@A@=2", &two, 1, 1},
        {"value zero", L"@A@-2", &two, 0, 0},
        {"CASE list", L"CASE @A@>1 THEN 10;CASE 1 THEN 20", &two, 10, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        long error = -99;
        EXPECT_EQ(COXStringHelper::CalcExpressValue(row.expression, row.bag, &error), row.value);
        EXPECT_EQ(error, -99);
        EXPECT_EQ(COXStringHelper::CalcBOOLExpress(row.expression, row.bag), row.condition);
    }
    EXPECT_EQ(log.Lines(), Lines{});  // missing macros write no DEBUG line
}

TEST_F(MacroTest, FailuresGoToTheSlotOrToTheLog) {
    struct Row {
        const char* name;
        int form;  // 2: CalcExpressValue(expression, error); 3: with a bag; 4: CalcBOOLExpress
        const wchar_t* expression;
        long code;
        const char* line;
    } rows[] = {
        {"division by zero, condition", 4, L"1/0", 1, "ERROR\tExpress 1/0 DIVISION_BY_0"},
        {"division by zero, value", 3, L"@A@/0", 1, "ERROR\tExpress @A@/0 DIVISION_BY_0"},
        {"invalid domain", 2, L"SQRT(-1)", 4, "ERROR\tExpress SQRT(-1) INVALID_DOMAIN"},
        {"syntax error with position", 2, L"1+", 5, "ERROR\tExpress 1+ SYNTEXT_ERROR AT:2"},
        {"syntax error after macros", 3, L"@A@+", 5, "ERROR\tExpress @A@+ SYNTEXT_ERROR AT:-1"},
        {"syntax error in a condition", 4, L"(1", 5, "ERROR\tExpress (1 SYNTEXT_ERROR AT:-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto call = [&](long* error) {
            switch (row.form) {
                case 2:
                    return COXStringHelper::CalcExpressValue(row.expression, error);
                case 3:
                    return COXStringHelper::CalcExpressValue(row.expression, static_cast<COXObject*>(nullptr),
                                                             error);
                default:
                    return COXStringHelper::CalcBOOLExpress(row.expression, nullptr, error);
            }
        };
        {
            AppLogCapture log(1);
            EXPECT_EQ(call(nullptr), -1);
            EXPECT_EQ(log.Lines(), Lines{row.line});
        }
        AppLogCapture log(2);
        long error = 0;
        EXPECT_EQ(call(&error), -1);
        EXPECT_EQ(error, row.code);
        EXPECT_EQ(log.Lines(), Lines{});
    }
}

TEST_F(MacroTest, EmptyExpressionLeavesTheSlot) {
    AppLogCapture log(3);
    long error = 77;
    EXPECT_EQ(COXStringHelper::CalcExpressValue(L"", &error), -1);
    EXPECT_EQ(COXStringHelper::CalcExpressValue(L"", &m_first, &error), -1);
    EXPECT_EQ(COXStringHelper::CalcBOOLExpress(L"", &m_first, &error), -1);
    EXPECT_EQ(error, 77);
    EXPECT_EQ(log.Lines(), Lines{});
}

}  // namespace
