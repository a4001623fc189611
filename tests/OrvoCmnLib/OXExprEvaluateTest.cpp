/*
 * Checks an evaluator that turns text into a tree and computes it. ChangeExpression parses and
 * returns -1 or the position of a syntax error, and Value then computes the tree as a double.
 * CalcMyExpressValue does both in one call, first replacing len() terms by numbers, and gives an
 * int and an error code. CalcExpressValue adds lists of CASE ... THEN parts. Variables come from a
 * map of pointers that the evaluator shares with its caller and looks up again when computing.
 */
#include "OrvoCmnDll/foundation/OXExprEvaluate.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "OrvoPlatform/core/Archive.h"
#include "common/AppLogCapture.h"

namespace {

// A variable with a fixed value.
class Constant : public CValue {
public:
    explicit Constant(double v) : m_value(v) {}
    double value() override { return m_value; }

private:
    double m_value;
};

// The meaning of result depends on error: with 5, a syntax error, it is a position in the text;
// with 0, 1 or 4 in the plain expressions it is the computed value.
struct Row {
    const char* name;
    const wchar_t* expression;
    int result;
    int error;
};

// Each row gets a new evaluator, so no tree or error is carried over from the row before. Without
// a variable map a name in the expression is a syntax error.
void RunCalcMy(const std::vector<Row>& rows, CMapStringToValue* variables = nullptr) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXExprEvaluate evaluator(variables);
        // A value that no row expects, so a call that forgets to set the error fails even where 0
        // is wanted.
        int error = -99;
        EXPECT_EQ(evaluator.CalcMyExpressValue(row.expression, error), row.result);
        EXPECT_EQ(error, row.error);
    }
}

// The value is computed as a double and cut toward zero only at the end, so 7/2 is 3.5 and then 3,
// and -7/2 is -3.
TEST(ExprEvaluate, ArithmeticAndPrecedence) {
    // Several rows are chosen so that a wrong grouping gives another number. 2^3^2 is 8^2 = 64,
    // not 2^9 = 512. 2*-3+4 is -2, where a minus taking the whole rest would give -14. -2^2 is 4
    // because the sign is applied before the power. SQRT(16)*2 is 8, not the root of 32.
    RunCalcMy({
        {"product before sum", L"1+2*3", 7, 0},
        {"power is left-associative", L"2^3^2", 64, 0},
        {"brackets", L"(1+2)*3", 9, 0},
        {"truncated quotient", L"7/2", 3, 0},
        {"negative quotient truncates toward zero", L"-7/2", -3, 0},
        {"subtraction is left-associative", L"10-2-3", 5, 0},
        {"division is left-associative", L"8/2/2", 2, 0},
        {"minus binds to its factor only", L"-2+3", 1, 0},
        {"minus after an operator", L"2*-3+4", -2, 0},
        {"bracketed minus", L"2*(-3)+4", -2, 0},
        {"double minus", L"1--2", 3, 0},
        {"minus binds tighter than power", L"-2^2", 4, 0},
        {"absolute value", L"|-5|+1", 6, 0},
        {"blanks are removed", L" 1 + 2 * 3 ", 7, 0},
        {"second point ends the number", L"1.5.2*2", 3, 0},
        {"functions in any case", L"SQRT(16)+sqrt(9)", 7, 0},
        {"function takes the factor after it", L"SQRT(16)*2", 8, 0},
        {"function of a signed factor", L"ACOS-1>3", 1, 0},
        {"trigonometry in radians", L"COS(0)+ATG(0)+EXP(0)", 2, 0},
    });
}

// Comparisons give 1 or 0 and can be operands themselves: 1<2=1 is (1<2)=1, so 1, while 1<(2=1)
// would be 0. In 1||1/0 the error stays 0, which shows that the division was never computed.
// ASIN(2) is NaN and raises no error code, so it can be used to test comparisons.
TEST(ExprEvaluate, ComparisonsAndLogic) {
    RunCalcMy({
        {"comparison after arithmetic", L"1+2<3", 0, 0},
        {"bracketed comparison", L"(1+2)<3", 0, 0},
        {"greater or equal", L"3>=3", 1, 0},
        {"less or equal", L"4<=3", 0, 0},
        {"not equal", L"2!=2", 0, 0},
        {"single equals", L"2=2", 1, 0},
        {"double equals", L"2==1+1", 1, 0},
        {"not", L"!0", 1, 0},
        {"not of non-zero", L"!5", 0, 0},
        {"and before or", L"1&&0||1", 1, 0},
        {"comparisons before and", L"1<2&&3>2", 1, 0},
        {"equality looser than order", L"1<2=1", 1, 0},
        {"or of equalities", L"2=1||2=2", 1, 0},
        {"or does not compute its right side", L"1||1/0", 1, 0},
        {"and does not compute its right side", L"0&&1/0", 0, 0},
        {"NaN compares unequal", L"ASIN(2)!=ASIN(2)", 1, 0},
        {"NaN never equals", L"ASIN(2)=ASIN(2)", 0, 0},
    });
}

// A failed operation supplies a substitute value and the computation goes on. In these rows a zero
// divisor gives the dividend times -1000, and a root or logarithm outside its range gives 0. So
// 1/0+SQRT(-1) is -1000+0, and the later code 4 replaces the 1. A caller must look at the error
// before using the value.
TEST(ExprEvaluate, ComputationErrorsKeepGoing) {
    RunCalcMy({
        {"division by zero", L"5/0", -5000, 1},
        {"square root of a negative", L"SQRT(-4)", 0, 4},
        {"logarithm of zero", L"LOG(0)", 0, 4},
        {"the last error wins", L"1/0+SQRT(-1)", -1000, 4},
        {"huge value saturates", L"10^20", 2147483647, 0},
        {"NaN truncates to zero", L"ASIN(2)", 0, 0},
    });
}

// A number too small for a double read as infinity, since from_chars reports underflow as out of
// range too.
TEST(ExprEvaluate, TinyNumberIsZeroNotInfinity) {
    // With 400 zeros the numbers are 1e-401 and 1e400, outside what a double can hold at either
    // end (about 4.9e-324 to 1.8e308).
    const std::wstring zeros(400, L'0');
    const std::wstring tiny = L"0." + zeros + L"1*5";
    const std::wstring tinyAbove = L"0." + zeros + L"1>0";
    const std::wstring huge = L"1" + zeros + L".5";
    // The tiny rows would show an infinity: times 5 it would saturate to 2147483647, and compared
    // with 0 it would give 1.
    RunCalcMy({
        {"zeros after the point", tiny.c_str(), 0, 0},
        {"compares as zero", tinyAbove.c_str(), 0, 0},
        {"huge saturates", huge.c_str(), 2147483647, 0},
    });
    // The int result would hide a small remainder by truncation, so Value is used to see that the
    // double is exactly 0.
    COXExprEvaluate evaluator;
    ASSERT_EQ(evaluator.ChangeExpression(CString(L"0." + zeros + L"1")), -1);
    double result = -1;
    EXPECT_EQ(evaluator.Value(result), 0);
    EXPECT_EQ(result, 0.0);
}

TEST(ExprEvaluate, SyntaxErrorsGivePosition) {
    RunCalcMy({
        {"text ending in an operator", L"1+", 2, 5},
        {"missing bracket", L"2*(3", 4, 5},
        {"missing absolute bar", L"|2", 2, 5},
        {"name without variable map", L"x+1", 1, 5},
        {"blank joins a function name", L"sqrt 9", 5, 5},
        {"number followed by a letter is a name", L"2x", 2, 5},
        {"two operators", L"1*/2", 2, 5},
        {"underscore", L"_", 0, 5},
        {"stray comma", L"1,2", 1, 5},
        {"a tab stays", L"1\t+1", 1, 5},
        {"function without argument", L"SIN", 3, 5},
        {"non-ASCII character", L"1+\u4E2D", 2, 5},
        {"closing bracket left over", L"2)", 1, 5},
        {"empty text", L"", 0, 5},
    });
}

// The text is rewritten to "2+" before parsing, so both the logged expression and the position 2
// refer to that form and not to what the caller passed. The message is compared in full, including
// its spelling.
TEST(ExprEvaluate, SyntaxErrorWritesDebugLine) {
    AppLogCapture log;
    COXExprEvaluate evaluator;
    int error = 0;
    EXPECT_EQ(evaluator.CalcMyExpressValue(L"len(ab)+", error), 2);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"DEBUG\tExpress 2+ Systax Error at:2"});
}

// Lengths are taken before blanks are removed, so "LEN( abc )" is 5 while blanks between the name
// and the bracket do not matter. The text "0" has length 0, not 1. The last row is 1*3+1 = 4.
TEST(ExprEvaluate, LenTerms) {
    RunCalcMy({
        {"bare text", L"len(hello)>3", 1, 0},
        {"quoted text", L"len(\"hello\")>3", 1, 0},
        {"zero counts as empty", L"len(0)", 0, 0},
        {"nothing inside", L"len()", 0, 0},
        {"blanks inside count", L"LEN( abc )", 5, 0},
        {"blanks before the bracket", L"Len  (ab)", 2, 0},
        {"several terms", L"len(a)*len(bcd)+len(a)", 4, 0},
    });
}

// A balanced, bracketed sum of the terms [first, last), so that a long sum stays a shallow tree.
std::wstring BalancedSum(const std::vector<std::wstring>& terms, size_t first, size_t last) {
    // The range must hold at least one term. With an empty one, middle would equal first and the
    // recursion would not end.
    if (last - first == 1)
        return terms[first];
    // Halving keeps the depth near the logarithm of the count: 40000 terms need 16 levels, since
    // 2^15 is 32768. A plain sum of that length would exceed the depth checked in
    // DeepTextIsASyntaxErrorNotACrash.
    size_t middle = first + (last - first) / 2;
    return L"(" + BalancedSum(terms, first, middle) + L"+" + BalancedSum(terms, middle, last) + L")";
}

// Each len() term ran a Replace over the whole expression, and a "len(" without ")" searched to the
// end: page text with tens of thousands of terms took seconds. One pass now writes each length in
// place; the results are those of the expression with the lengths written in.
TEST(ExprEvaluate, ManyLenTermsInOnePass) {
    // Each term is paired with the number that must replace it. Quotes are not counted, so
    // "quoted" gives 6, and the blanks in " x y " are, which gives 5.
    const std::vector<std::pair<std::wstring, std::wstring>> kinds = {{L"len(abc)", L"3"},
                                                                      {L"LEN(\"quoted\")", L"6"},
                                                                      {L"len(0)", L"0"},
                                                                      {L"len()", L"0"},
                                                                      {L"Len  ( x y )", L"5"}};
    constexpr size_t kTerms = 40000;
    std::vector<std::wstring> terms, lengths;
    for (size_t i = 0; i < kTerms; ++i) {
        terms.push_back(kinds[i % kinds.size()].first);
        lengths.push_back(kinds[i % kinds.size()].second);
    }
    const std::wstring expression = BalancedSum(terms, 0, kTerms);
    const std::wstring written = BalancedSum(lengths, 0, kTerms);

    COXExprEvaluate evaluator;
    int error = -1;
    // One round of the five kinds adds 3+6+0+0+5 = 14, and there are 40000/5 = 8000 rounds, so the
    // sum is 112000.
    EXPECT_EQ(evaluator.CalcMyExpressValue(CString(expression), error), 14 * static_cast<int>(kTerms / 5));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(evaluator.GetExpression(), CString(written).ToAnsi());

    // Terms left open after the last ")" stay as text: a syntax error just after the first "len".
    std::wstring open;
    for (size_t i = 0; i < kTerms; ++i)
        open += L"len(";
    // The position lies in the rewritten text: its full length, one for the "+" and three for
    // "len", after which the bracket is unexpected.
    EXPECT_EQ(evaluator.CalcMyExpressValue(CString(expression + L"+" + open), error),
              static_cast<int>(written.size() + 4));
    EXPECT_EQ(error, 5);
}

TEST(ExprEvaluate, Variables) {
    // The map stores only pointers, so these objects must live as long as an evaluator may compute
    // with them.
    Constant a(2), b(1), x(3);
    CMapStringToValue variables;
    variables[L"A"] = &a;
    variables[L"B"] = &b;
    variables[L"x"] = &x;
    // A>B+1 is 2>2, so 0, while (A>B)+1 would be 2. The last row fails because the map holds "x"
    // but not "X".
    RunCalcMy(
        {
            {"compare with a sum", L"A>B+1", 0, 0},
            {"or of comparisons", L"A=1||A=2", 1, 0},
            {"product compared", L"x*2>4", 1, 0},
            {"name case counts", L"X*2", 1, 5},
        },
        &variables);

    COXExprEvaluate evaluator(&variables);
    ASSERT_EQ(evaluator.ChangeExpression(L"x+1"), -1);
    // Removes the entry after the parse has accepted the name, so Value has to look it up again
    // and report that it is gone. The missing x counts as 0 and the rest is still computed, hence
    // 1.0. Detaching the whole map has the same effect.
    variables.RemoveKey(L"x");
    double result = -1;
    EXPECT_EQ(evaluator.Value(result), COXExprEvaluate::UNDEFINED_VARIABLE);
    EXPECT_EQ(result, 1.0);
    evaluator.AtachVariables(nullptr);
    EXPECT_EQ(evaluator.Value(result), COXExprEvaluate::UNDEFINED_VARIABLE);
}

// Mind the two meanings of -1: from ChangeExpression it says that the text was parsed, from Value
// that there is no tree to compute.
TEST(ExprEvaluate, ValueAndTreeLifecycle) {
    COXExprEvaluate evaluator;
    double result = 0;
    EXPECT_EQ(evaluator.Value(result), -1);  // no tree yet
    EXPECT_EQ(evaluator.ChangeExpression(L"7 / 2"), -1);
    EXPECT_EQ(evaluator.GetExpression(), "7/2");
    EXPECT_EQ(evaluator.Value(result), 0);
    EXPECT_EQ(result, 3.5);

    // The copy must have its own nodes, because the failed parse below deletes the tree of the
    // original while the copy still has to give 3.5.
    COXExprEvaluate copy(evaluator);
    // CloneTree hands ownership to the caller, whereas GetArbore returns a plain pointer that the
    // evaluator goes on owning. The clone must therefore start at a different address.
    std::unique_ptr<nod> clone = evaluator.CloneTree();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone.get(), evaluator.GetArbore());
    EXPECT_EQ(clone->operatie, ExprOp::Divide);

    EXPECT_EQ(evaluator.ChangeExpression(L"1+"), 2);  // a failed parse leaves no tree
    EXPECT_EQ(evaluator.GetArbore(), nullptr);
    EXPECT_EQ(evaluator.Value(result), -1);
    EXPECT_EQ(copy.Value(result), 0);
    EXPECT_EQ(result, 3.5);

    // Assignment also copies the nodes, here into an evaluator whose own tree is gone. Sharing
    // them would have two evaluators release the same tree.
    evaluator = copy;
    EXPECT_EQ(evaluator.Value(result), 0);
    EXPECT_EQ(result, 3.5);
    EXPECT_NE(evaluator.GetArbore(), copy.GetArbore());
}

// The first part whose condition is not zero supplies the value, and 0 is returned if none holds.
// On failure the result is a position: "CASE 1 THEN 2;" is 14 characters long, so a fault in the
// next part gives 14. In "CASE 2+" the position 2 inside the condition is added, giving 16. The
// row ending in ";X" reports 5 and not the division error, so the form of the list is checked
// before any value is computed.
TEST(ExprEvaluate, CaseLists) {
    Constant two(2), zero(0);
    CMapStringToValue variables;
    struct CaseRow {
        const char* name;
        const wchar_t* expression;
        CValue* x;
        int result;
        int error;
    } rows[] = {
        {"second alternative holds", L"CASE 0 THEN 1;CASE 2>1 THEN 7", nullptr, 7, 0},
        {"no alternative holds", L"CASE 0 THEN 1", nullptr, 0, 0},
        {"lower case is upper-cased", L"case 1 then 3", nullptr, 3, 0},
        {"variable chooses the first", L"CASE x>1 THEN 10; CASE 1 THEN 20", &two, 10, 0},
        {"condition of 1 as default", L"CASE x>1 THEN 10; CASE 1 THEN 20", &zero, 20, 0},
        {"part without THEN", L"CASE 1 THEN 2;CASE 1", nullptr, 14, 5},
        {"empty parts are skipped", L"CASE 1 THEN 2;;CASE 0 THEN", nullptr, 14, 5},
        {"no part is computed before the check", L"CASE 1 THEN 1/0;X", nullptr, 16, 5},
        {"condition error adds the offset", L"CASE 0 THEN 5;CASE 2+ THEN 3", nullptr, 16, 5},
        {"value error gives the offset", L"CASE 0 THEN 1;CASE 1 THEN 1/0", nullptr, 14, 1},
        {"len in a value", L"CASE 1 THEN len(abc)", nullptr, 3, 0},
        {"empty text", L"", nullptr, -1, 0},
        {"without CASE", L"2*3", nullptr, 6, 0},
    };
    for (const CaseRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the entry of the previous row, so a row without a value really runs without
        // variables.
        variables.RemoveAll();
        // The key is a capital X although the rows write x, because a CASE list is turned to
        // capitals before its names are looked up.
        if (row.x)
            variables[L"X"] = row.x;
        COXExprEvaluate evaluator(&variables);
        int error = -99;
        EXPECT_EQ(evaluator.CalcExpressValue(row.expression, error), row.result);
        EXPECT_EQ(error, row.error);
    }
}

TEST(ExprEvaluate, SerializeRoundTripAndUnicodeForm) {
    std::vector<BYTE> bytes;
    {
        COXExprEvaluate evaluator;
        evaluator.ChangeExpression(L"1 + 2*3");
        // The archive and the evaluator end with this block, so writing is over when the bytes are
        // compared.
        CArchive ar(bytes, CArchive::store);
        evaluator.Serialize(ar);
    }
    // The stored form is one length byte and the narrow text without its blanks. The tree is not
    // stored; loading parses the text again, which is why Value works right after it.
    EXPECT_EQ(bytes, (std::vector<BYTE>{5, '1', '+', '2', '*', '3'}));

    COXExprEvaluate loaded;
    CArchive in(bytes, CArchive::load);
    loaded.Serialize(in);
    double result = 0;
    EXPECT_EQ(loaded.Value(result), 0);
    EXPECT_EQ(result, 7.0);

    // A UTF-16 string with blanks: loading parses without removing them first.
    std::vector<BYTE> wide = {0xFF, 0xFE, 0xFF, 5, '1', 0, ' ', 0, '+', 0, ' ', 0, '2', 0};
    CArchive wideIn(wide, CArchive::load);
    loaded.Serialize(wideIn);
    EXPECT_EQ(loaded.GetExpression(), "1 + 2");
    EXPECT_EQ(loaded.Value(result), 0);
    EXPECT_EQ(result, 3.0);

    // A cut string throws and leaves the evaluator as it was.
    std::vector<BYTE> cut = {9, '1', '+'};
    CArchive cutIn(cut, CArchive::load);
    EXPECT_THROW(loaded.Serialize(cutIn), CArchiveException);
    EXPECT_EQ(loaded.GetExpression(), "1 + 2");
}

// A sum of count ones.
std::wstring Sum(int count) {
    // The text starts with one term, so a count below 1 still gives "1". Without brackets each
    // further term puts the sum so far one level deeper, unlike in BalancedSum.
    std::wstring text = L"1";
    for (int i = 1; i < count; ++i)
        text += L"+1";
    return text;
}

// Parsing and walking a tree by recursion would exhaust the stack on such texts, so depth is
// limited and excess is reported as a position. Brackets, signs and long sums each build depth in
// their own way and are checked separately.
TEST(ExprEvaluate, DeepTextIsASyntaxErrorNotACrash) {
    struct DeepRow {
        const char* name;
        std::wstring text;
        bool parses;
    } rows[] = {
        {"brackets within the bound", std::wstring(100, L'(') + L"1" + std::wstring(100, L')'), true},
        {"brackets beyond the bound", std::wstring(100000, L'(') + L"1" + std::wstring(100000, L')'), false},
        {"signs beyond the bound", std::wstring(100000, L'-') + L"1", false},
        {"long sum within the bound", Sum(900), true},
        {"long sum beyond the bound", Sum(100000), false},
    };
    for (const DeepRow& row : rows) {
        SCOPED_TRACE(row.name);
        COXExprEvaluate evaluator;
        int stop = evaluator.ChangeExpression(CString(row.text));
        EXPECT_EQ(stop == -1, row.parses) << stop;
    }
    COXExprEvaluate evaluator;
    int error = -1;
    // A tree that was accepted must also be computed at that depth, so the largest sum that has to
    // parse is evaluated too.
    EXPECT_EQ(evaluator.CalcMyExpressValue(CString(Sum(900)), error), 900);
    EXPECT_EQ(error, 0);
}

// The error code was one process-wide value: a thread computing 1+1 could read the division by
// zero of another thread's evaluation.
TEST(ExprEvaluate, ErrorCodeIsPerEvaluation) {
    constexpr int kRounds = 20000;
    // Holds each thread until both have arrived, so that their loops overlap instead of running
    // one after the other.
    std::latch start(2);
    // Each counter is written by one thread and read only after both joins, so neither needs to be
    // atomic.
    int wrongFailing = 0, wrongClean = 0;
    std::thread failing([&] {
        start.arrive_and_wait();
        COXExprEvaluate evaluator;
        for (int i = 0; i < kRounds; ++i) {
            int error = 0;
            evaluator.CalcExpressValue(L"5/0", error);
            wrongFailing += error != 1;
        }
    });
    std::thread clean([&] {
        start.arrive_and_wait();
        COXExprEvaluate evaluator;
        for (int i = 0; i < kRounds; ++i) {
            int error = 0;
            // The || guarantees that the call has finished before error is read.
            wrongClean += evaluator.CalcExpressValue(L"1+1", error) != 2 || error != 0;
        }
    });
    failing.join();
    clean.join();
    EXPECT_EQ(wrongFailing, 0);
    EXPECT_EQ(wrongClean, 0);
}

}  // namespace
