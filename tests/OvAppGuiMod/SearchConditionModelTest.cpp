// The advanced search's condition without a window: operator lists, pieces and their bound values,
// typed conditions, the date range, the second search and Find's answers.
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/lists/SearchConditionModel.h"

namespace {

using GridListCtrl::CBoundSql;
using SearchRecord::CSearchConditionModel;
using SearchRecord::SearchComparison;

// A comparison as the SQL builder writes it for a text field F.
SearchComparison Compare(const wchar_t* op, const wchar_t* value) {
    SearchComparison comparison;
    comparison.bound.Format(L"(F %s ?)", op);
    comparison.values.Add(value);
    CString literal(value);
    literal.Replace(L"'", L"''");
    comparison.shown.Format(L"(F %s '%s')", op, literal.GetString());
    return comparison;
}

std::vector<CString> Values(const CBoundSql& sql) {
    std::vector<CString> values;
    for (INT_PTR i = 0; i < sql.values.GetSize(); ++i)
        values.push_back(sql.values[i]);
    return values;
}

// The date field D: lower and upper bounds bound like any value.
int BuildDateBound(const CString& value, int op, SearchComparison& comparison, CString&) {
    comparison.bound.Format(L"(D %s ?)", op == 4 ? L">=" : L"<=");
    comparison.values.Add(value);
    comparison.shown.Format(L"(D %s '%s')", op == 4 ? L">=" : L"<=", value.GetString());
    return 1;
}

TEST(SearchConditionModelTest, OperatorListsAndMessages) {
    std::vector<SearchRecord::SearchOperator> start;
    CSearchConditionModel::StartOperators(start);
    ASSERT_EQ(start.size(), 12u);
    EXPECT_EQ(start[5].text, L"LIKE");
    const int codes[] = {0, 1, 3, 2, 4, 5};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(start[i].code, 0);
        EXPECT_EQ(start[6 + i].code, codes[i]);
    }
    EXPECT_EQ(start[6].textId, L"ID_SEARCHDIALOG_EQUAL");
    EXPECT_EQ(start[7].text, L"小于");
    EXPECT_EQ(start[11].text, L"含有");
    EXPECT_STREQ(CSearchConditionModel::OperatorText(3).defaultText, L"小等于");
    EXPECT_STREQ(CSearchConditionModel::OperatorText(6).id, L"ID_SEARCHDIALOG_IN");

    struct Case {
        int refType;
        int fieldType;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {1, 0, {0}},
        {2, 2, {0}},
        {3, 0, {0}},
        {4, 0, {6}},
        {0, 2, {0, 1, 3, 2, 4}},
        {0, 3, {0, 1, 3, 2, 4}},
        {0, 1, {0, 1, 3, 2, 4}},
        {0, 0, {0, 5}},
        {0, 4, {5}},
        {0, 5, {}},
        {7, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "RefType " << c.refType << " FieldType " << c.fieldType);
        std::vector<int> got{99};
        EXPECT_EQ(CSearchConditionModel::OperatorCodes(c.refType, c.fieldType, got), !c.codes.empty());
        EXPECT_EQ(got, c.codes);
    }

    struct Message {
        int message;
        const wchar_t* id;
        const wchar_t* section;
        const wchar_t* text;
    };
    const Message messages[] = {
        {SearchRecord::SEARCHMSG_SELECTSHEET, L"ID_SEARCHDIALOG_SELECTSHEET", L"APPGUIMODULE",
         L"请选择一个表单"},
        {SearchRecord::SEARCHMSG_SELECTFIELD, L"ID_SEARCHDIALOG_SELECTFIELD", L"APPGUIMODULE",
         L"请选择一个查询字段"},
        {SearchRecord::SEARCHMSG_SELECTOPERATOR, L"ID_SEARCHDIALOG_SELECTOPERATER", L"APPGUIMODULE",
         L"请选择一个查询操作符"},
        {SearchRecord::SEARCHMSG_SELECTITEM, L"ID_SEARCHDIALOG_SELECTITEM", L"APPGUIMODULE",
         L"请选择一个状态值"},
        {SearchRecord::SEARCHMSG_DATERANGEERROR, L"ID_SEARCHDIALOG_DATERANGEERROR", L"SEARCHRECORD",
         L"开始日期不能大于结束日期"},
        {SearchRecord::SEARCHMSG_NOQUERYWHERE, L"ID_SEARCHRECORDDLG_NOQUERYWHERE", L"SEARCHRECORD",
         L"请添加或设置查询过滤条件"},
    };
    for (const Message& m : messages) {
        const auto& text = CSearchConditionModel::MessageText(m.message);
        EXPECT_STREQ(text.id, m.id);
        EXPECT_STREQ(text.section, m.section);
        EXPECT_STREQ(text.defaultText, m.text);
    }
}

// A number field's value that was no number was compared as 0.
TEST(SearchConditionModelTest, NumberValuesByFieldType) {
    struct Row {
        const char* name;
        int fieldType;
        const wchar_t* text;
        bool number;
    } rows[] = {
        {"whole number", 2, L"42", true},
        {"signed, blanks around", 2, L" -7 ", true},
        {"letters", 2, L"abc", false},
        {"trailing letters", 2, L"12abc", false},
        {"fraction for a whole number", 2, L"1.5", false},
        {"beyond the int range", 2, L"3000000000", false},
        {"blanks alone", 2, L"   ", false},
        {"decimal", 3, L"1.25", true},
        {"exponent", 3, L"1e3", true},
        {"decimal comma", 3, L"1,5", false},
        {"infinity", 3, L"1e999", false},
        {"text field takes anything", 0, L"abc", true},
        {"date field is checked elsewhere", 1, L"abc", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CSearchConditionModel::IsNumberFor(row.fieldType, row.text), row.number);
    }
}

TEST(SearchConditionModelTest, PiecesBackAndClear) {
    CSearchConditionModel model;
    model.AppendComparison(Compare(L"=", L"abc"));
    model.AppendPiece(L" AND");
    model.AppendPiece(L" (");
    EXPECT_EQ(model.ConditionText(), L" (F = 'abc') AND (");
    EXPECT_EQ(model.UndoDepth(), 3);
    model.Back();
    EXPECT_EQ(model.ConditionText(), L" (F = 'abc') AND");
    model.Back();
    model.Back();
    EXPECT_EQ(model.ConditionText(), L"");
    model.Back();  // an empty stack changes nothing
    EXPECT_EQ(model.ConditionText(), L"");

    // Clear keeps the stack; a later Back on the empty text leaves it empty.
    model.AppendComparison(Compare(L"LIKE", L"%x%"));
    model.AppendPiece(L" OR");
    model.Clear();
    EXPECT_EQ(model.ConditionText(), L"");
    EXPECT_EQ(model.UndoDepth(), 2);
    model.Back();
    EXPECT_EQ(model.ConditionText(), L"");
    EXPECT_EQ(model.UndoDepth(), 1);

    // After Clear the buttons build a fresh bound condition.
    model.AppendComparison(Compare(L"=", L"a'b"));
    CBoundSql filter;
    CString message;
    ASSERT_EQ(model.Find(filter, message), 0);
    EXPECT_EQ(filter.text, L" (F = ?)");
    EXPECT_EQ(Values(filter), std::vector<CString>{L"a'b"});
}

TEST(SearchConditionModelTest, BoundAndTypedConditions) {
    CSearchConditionModel model;
    model.SetCloseOnFind(true);
    model.AppendComparison(Compare(L"=", L"x') OR ('1'='1"));
    model.AppendPiece(L" OR");
    model.AppendComparison(Compare(L"LIKE", L"%5%"));
    CBoundSql filter;
    CString message;
    ASSERT_EQ(model.Find(filter, message), 1);
    EXPECT_EQ(filter.text, L" (F = ?) OR (F LIKE ?)");
    EXPECT_EQ(Values(filter), (std::vector<CString>{L"x') OR ('1'='1", L"%5%"}));
    // The literal form quotes every value; a "?" inside a literal stays.
    CBoundSql withQuestion{L"(A = '?') AND (B = ?)"};
    withQuestion.values.Add(L"o'k");
    auto quote = [](const CString& value) {
        CString quoted = value;
        quoted.Replace(L"'", L"''");
        return L"'" + quoted + L"'";
    };
    EXPECT_EQ(CSearchConditionModel::LiteralForm(withQuestion, quote), L"(A = '?') AND (B = 'o''k')");

    // Typing makes the text the user's own: wrapped, checked, and one expression only.
    struct Case {
        const wchar_t* typed;
        bool checkPasses;
        int answer;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"F = 'a;b' OR G > 2", true, 1, L"(F = 'a;b' OR G > 2)"},
        {L"F = 1; DELETE FROM T", true, -1, L""},
        {L"F = = 1", false, -1, L""},
        {L"   ", true, -1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        int checks = 0;
        model.SetConditionCheck([&](const CString& condition, CString& error) {
            ++checks;
            EXPECT_EQ(condition, CString(c.typed).Trim());
            error = L"near \"=\": syntax error";
            return c.checkPasses ? 1 : 0;
        });
        model.SetConditionText(c.typed);
        EXPECT_FALSE(model.IsButtonMade());
        CBoundSql typed;
        CString error;
        EXPECT_EQ(model.Find(typed, error), c.answer);
        EXPECT_EQ(typed.text, c.text);
        EXPECT_EQ(typed.values.GetSize(), 0);
        if (c.answer < 0) {
            EXPECT_FALSE(error.IsEmpty());
        }
        if (!c.checkPasses) {
            EXPECT_EQ(error, L"near \"=\": syntax error");
        }
    }
}

TEST(SearchConditionModelTest, DateRangeAndSecondSearch) {
    const COleDateTime first(2026, 3, 1, 15, 0, 0);
    const COleDateTime later(2026, 3, 4, 9, 0, 0);
    const COleDateTime sameDayEarlier(2026, 3, 1, 8, 0, 0);
    const COleDateTime dayBefore(2026, 2, 28, 23, 0, 0);
    struct Case {
        const char* name;
        COleDateTime start;
        COleDateTime end;
        bool fieldExists;
        int answer;
        const wchar_t* text;
        std::vector<CString> values;
    };
    const Case cases[] = {
        {"range alone",
         first,
         later,
         true,
         0,
         L"((D >= ?) AND (D <= ?))",
         {L"2026-03-01 00:00:00", L"2026-03-04 23:59:59"}},
        {"same day, end hour earlier",
         first,
         sameDayEarlier,
         true,
         0,
         L"((D >= ?) AND (D <= ?))",
         {L"2026-03-01 00:00:00", L"2026-03-01 23:59:59"}},
        {"end less than a day earlier",
         first,
         dayBefore,
         true,
         0,
         L"((D >= ?) AND (D <= ?))",
         {L"2026-03-01 00:00:00", L"2026-02-28 23:59:59"}},
        {"end a day earlier", first, COleDateTime(2026, 2, 28, 15, 0, 0), true, -1, L"", {}},
        {"field missing", first, later, false, 0, L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSearchConditionModel model;
        model.SetDateRange(true, true, c.start, c.end, c.fieldExists, BuildDateBound);
        CBoundSql filter;
        CString message;
        EXPECT_EQ(model.Find(filter, message), c.answer);
        EXPECT_EQ(filter.text, c.text);
        EXPECT_EQ(Values(filter), c.values);
    }

    // A range after a condition; the range check box off with an empty condition asks for one.
    CSearchConditionModel ranged;
    ranged.AppendComparison(Compare(L"=", L"n"));
    ranged.SetDateRange(true, true, first, later, true, BuildDateBound);
    CBoundSql filter;
    CString message;
    ASSERT_EQ(ranged.Find(filter, message), 0);
    EXPECT_EQ(filter.text, L" (F = ?) AND ((D >= ?) AND (D <= ?))");
    EXPECT_EQ(Values(filter), (std::vector<CString>{L"n", L"2026-03-01 00:00:00", L"2026-03-04 23:59:59"}));
    CSearchConditionModel empty;
    EXPECT_EQ(empty.Find(filter, message), -1);
    EXPECT_EQ(message, L"请添加或设置查询过滤条件");
    CSearchConditionModel reversed;
    reversed.SetDateRange(true, true, later, first, true, BuildDateBound);
    EXPECT_EQ(reversed.Find(filter, message), -1);
    EXPECT_EQ(message, L"开始日期不能大于结束日期");

    // Second search: " N AND P" with the values in order; a condition the previous one holds
    // stays as it is.
    CSearchConditionModel model;
    model.SetSecondSearch(true, true);
    model.AppendComparison(Compare(L"=", L"p"));
    ASSERT_EQ(model.Find(filter, message), 0);
    EXPECT_TRUE(model.SecondSearchEnabled());
    model.Clear();
    model.AppendComparison(Compare(L"LIKE", L"n"));
    ASSERT_EQ(model.Find(filter, message), 0);
    EXPECT_EQ(filter.text, L" (F LIKE ?) AND (F = ?)");
    EXPECT_EQ(Values(filter), (std::vector<CString>{L"n", L"p"}));
    model.Clear();
    model.AppendComparison(Compare(L"=", L"p"));
    ASSERT_EQ(model.Find(filter, message), 0);
    EXPECT_EQ(filter.text, L" (F = ?)");
    EXPECT_EQ(Values(filter), std::vector<CString>{L"p"});
}

TEST(SearchConditionModelTest, FilterTravelsAsLiteralTextAndBoundForm) {
    const int kMySql = 3;
    const int kSQLite = 4;
    CBoundSql filter{L" (F = ?) OR (G LIKE ?)"};
    filter.values.Add(L"x') OR ('1'='1");
    filter.values.Add(L"%a\\b%");
    COXObject values;
    CSearchConditionModel::WriteFilter(filter, kSQLite, values);
    EXPECT_EQ(values.GetValue(L"PAM_SQLFILTER"), L" (F = 'x'') OR (''1''=''1') OR (G LIKE '%a\\b%')");
    EXPECT_EQ(values.GetValue(L"PAM_SQLFILTERBOUND"), filter.text);
    CBoundSql back = CSearchConditionModel::ReadFilter(values);
    EXPECT_EQ(back.text, filter.text);
    EXPECT_EQ(Values(back), Values(filter));
    COXObject mysql;
    CSearchConditionModel::WriteFilter(filter, kMySql, mysql);
    EXPECT_EQ(mysql.GetValue(L"PAM_SQLFILTER"), L" (F = 'x'') OR (''1''=''1') OR (G LIKE '%a\\\\b%')");

    // Eleven values keep their order; a filter written as text alone is read as text.
    CBoundSql many{L"(F IN(?,?,?,?,?,?,?,?,?,?,?))"};
    for (int i = 1; i <= 11; ++i) {
        CString value;
        value.Format(L"<%d>&", i);
        many.values.Add(value);
    }
    COXObject manyValues;
    CSearchConditionModel::WriteFilter(many, kSQLite, manyValues);
    EXPECT_EQ(Values(CSearchConditionModel::ReadFilter(manyValues)), Values(many));
    COXObject textOnly;
    textOnly.SetAt(L"PAM_SQLFILTER", L"(A = 1)");
    CBoundSql plain = CSearchConditionModel::ReadFilter(textOnly);
    EXPECT_EQ(plain.text, L"(A = 1)");
    EXPECT_EQ(plain.values.GetSize(), 0);
}

}  // namespace
