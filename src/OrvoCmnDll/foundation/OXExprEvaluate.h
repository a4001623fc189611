// COXExprEvaluate: parses a small formula into a tree and computes it as a double. The grammar,
// loosest binding first, each binary level left-associative:
//   "||";  "&&";  "==" "!=" "=";  "<=" ">=" "<" ">";  "+" "-";  "*" "/";  "^";
//   then a prefix "-" or "!" (a "!" not followed by "=") on what follows, and a factor:
//   "(" expression ")", "|" expression "|" (absolute value), a number, a function or a variable.
// A number is a run of digits and "." that starts with a digit, read with "." as the decimal point
// ("1.5.2" reads 1.5 and uses all five characters). A name is an ASCII letter followed by ASCII
// letters and digits; a number followed by a letter is one name ("2x"). The names SIN, COS, EXP,
// SQRT, LOG, TG, CTG, ASIN, ACOS and ATG (any case) are functions of the signed factor after them;
// any other name is a variable, accepted only when the attached map holds it exactly.
//
// The evaluator keeps the error code of its own last evaluation. An evaluator is used by one thread
// at a time; different evaluators share nothing but the variables a caller attaches to them.
#pragma once

#include <memory>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CArchive;

// The object that stands for a variable. Its value is 0.0 here; a variable class derives from it
// and overrides value(). It owns a data block for such classes to keep their state in.
class CValue : public CObject {
public:
    CValue();
    ~CValue() override;

    // Replaces the data block with a copy of size bytes at data (null or 0 bytes empty it).
    virtual void SetData(const BYTE* data, size_t size);
    // The variable's value.
    virtual double value();
    // A hook for derived classes; does nothing here.
    virtual void Reset();

    const std::vector<BYTE>& GetData() const { return m_data; }

protected:
    std::vector<BYTE> m_data;
};

// Variable name -> variable; the map does not own the variables.
using CMapStringToValue = CMap<CString, const wchar_t*, CValue*, CValue*>;

// Operation codes of a tree node.
namespace ExprOp {
constexpr BYTE LessEqual = 1, GreaterEqual = 2, Equal2 = 3, NotEqual = 4, And = 5, Or = 6;
constexpr BYTE Plus = '+', Minus = '-', Times = '*', Divide = '/', Power = '^';
constexpr BYTE Less = '<', Greater = '>', Equal = '=', Not = '!', Abs = '|';
constexpr BYTE Number = '@', Variable = '`';
// SIN, COS, EXP, SQRT, LOG, TG, CTG, ASIN, ACOS, ATG.
constexpr BYTE FirstFunction = 150, LastFunction = 159;
}  // namespace ExprOp

// One node of the tree; its children are owned by it. Binary operations use both children, '!' the
// right one, '|' and the functions the left one.
struct nod {
    std::unique_ptr<nod> left;
    std::unique_ptr<nod> right;
    BYTE operatie = 0;
    double valoare = 0.0;  // a number node's value
    CString name;          // a variable node's name
    int height = 1;        // levels of the subtree below and including this node

    // A deep copy of this subtree.
    std::unique_ptr<nod> Clone() const;
};

class COXExprEvaluate : public CObject {
public:
    // Error codes: those of an evaluation, then the syntax error reported by the Calc operations.
    enum {
        EXPR_OK = 0,
        DIVISION_BY_0 = 1,
        ILEGAL_OPERATION = 2,  // a tree node without its operand
        UNDEFINED_VARIABLE = 3,
        INVALID_DOMAIN = 4,
        SYNTEXT_ERROR = 5,
    };
    // Bounds of the parse: bracket, sign and function nesting, and tree height. Deeper text stops
    // the parse there, like any other syntax error.
    static constexpr int kMaxNesting = 200;
    static constexpr int kMaxTreeHeight = 1000;

    // An empty expression and no tree; variables as given (not owned, may be null).
    COXExprEvaluate();
    explicit COXExprEvaluate(CMapStringToValue* variables);
    // Copies the text and the map pointer and deep-copies the tree; position and error 0.
    COXExprEvaluate(const COXExprEvaluate& other);
    COXExprEvaluate& operator=(const COXExprEvaluate& other);
    ~COXExprEvaluate() override;

    // Sets the variable map (not owned; it must outlive the evaluations that use it).
    void AtachVariables(CMapStringToValue* variables);

    // Stores the text in the ANSI code page without its blanks (U+0020) and parses it: -1 when it
    // parses, otherwise the position (in the stored bytes) where parsing stopped, 0 for empty text.
    int ChangeExpression(const CString& expression);
    // Parses the stored text again; the same answers. Empty text keeps the old tree.
    int UpdateArbore();

    // Computes the tree: 0 and result set when all went well, else the error code (result is
    // still set, to the fixed value the error gives); -1 without a tree. Errors do not stop the
    // computation; the last one set is reported.
    int Value(double& result);
    // The code of the last evaluation.
    int GetError() const { return m_nError; }

    // The tree, still owned by the evaluator; null when there is none.
    nod* GetArbore() const { return m_pRoot.get(); }
    // A deep copy of the tree owned by the caller; null when there is none.
    std::unique_ptr<nod> CloneTree() const;
    // The stored text (ANSI code page, blanks removed).
    const CStringA& GetExpression() const { return m_strExpression; }

    // Replaces every len(...) term by the length of its text, then parses and computes. On a syntax
    // error: a DEBUG line on the application log, error 5, and the position is returned. Otherwise
    // error is the evaluation's code and the value is returned truncated toward zero (saturated at
    // the int range, NaN as 0).
    int CalcMyExpressValue(CString expression, int& error);
    // Upper-cases the expression, then as CalcMyExpressValue; -1 and error 0 for empty text. Text
    // holding "CASE" is a list of ';'-separated alternatives "CASE condition THEN value": the value
    // of the first condition above 0, or 0 when none holds. A part lacking its condition or value
    // gives error 5 and the part's offset (the length of the parts before it, each with its ';');
    // an error in a condition gives its result plus the offset, an error in a value the offset.
    int CalcExpressValue(CString expression, int& error);

    // Stores or loads the stored text in the archive's string form; loading accepts either string
    // form, drops the tree and parses the text again.
    virtual void Serialize(CArchive& ar);

private:
    std::unique_ptr<nod> ParseLevel(int level);
    std::unique_ptr<nod> ParseUnary();
    std::unique_ptr<nod> ParseFactor();
    std::unique_ptr<nod> ParseIdentifier();
    std::unique_ptr<nod> MakeNode(BYTE operatie, std::unique_ptr<nod> left, std::unique_ptr<nod> right);
    char At(int pos) const {
        return pos >= 0 && pos < m_strExpression.GetLength() ? m_strExpression[pos] : '\0';
    }
    void SkipBlanks();
    double Compute(const nod* node);

    CMapStringToValue* m_pVariables = nullptr;
    CStringA m_strExpression;
    int m_nPos = 0;
    std::unique_ptr<nod> m_pRoot;
    int m_nError = 0;
    int m_nNesting = 0;  // parse nesting, while parsing
};
