/*
 * Parses and computes arithmetic and logical expressions with variables, LEN terms and CASE lists.
 * CalcExpressValue splits a CASE list and passes each condition and value to CalcMyExpressValue,
 * which replaces LEN terms by numbers, has ChangeExpression build a tree and Value compute it. The
 * parser is a recursive descent from the loosest operators to single names, and its methods share
 * the read position m_nPos. A null node means failure all the way up, and the position reached
 * then becomes the reported error place. Compute reports through m_nError instead and still
 * returns a number.
 */
#include "OrvoCmnDll/foundation/OXExprEvaluate.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Archive.h"
#include "OrvoPlatform/core/Number.h"

// ---- CValue

CValue::CValue() = default;
CValue::~CValue() = default;

void CValue::SetData(const BYTE* data, size_t size) {
    // Null data or a size of 0 clears the bytes held instead of keeping the old ones.
    if (data && size > 0)
        m_data.assign(data, data + size);
    else
        m_data.clear();
}

double CValue::value() {
    return 0.0;
}

void CValue::Reset() {}

// ---- nod

std::unique_ptr<nod> nod::Clone() const {
    // Recurses once per tree level, which MakeNode keeps within kMaxTreeHeight. The height is
    // copied too, so that limit still holds if the copy is built upon.
    auto copy = std::make_unique<nod>();
    copy->operatie = operatie;
    copy->valoare = valoare;
    copy->name = name;
    copy->height = height;
    if (left)
        copy->left = left->Clone();
    if (right)
        copy->right = right->Clone();
    return copy;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII only, so a byte of any other character can neither start nor continue a name.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct BinaryOp {
    const char* text;  // two-character operators come before their one-character prefixes
    BYTE code;
};

// count says how many of the four slots are filled; the parser must not look at the others, whose
// text is null.
struct Level {
    BinaryOp ops[4];
    int count;
};

// The binary levels, loosest first; below the last come the prefix signs.
const Level kLevels[] = {
    {{{"||", ExprOp::Or}}, 1},
    {{{"&&", ExprOp::And}}, 1},
    {{{"==", ExprOp::Equal2}, {"!=", ExprOp::NotEqual}, {"=", ExprOp::Equal}}, 3},
    {{{"<=", ExprOp::LessEqual}, {">=", ExprOp::GreaterEqual}, {"<", ExprOp::Less}, {">", ExprOp::Greater}},
     4},
    {{{"+", ExprOp::Plus}, {"-", ExprOp::Minus}}, 2},
    {{{"*", ExprOp::Times}, {"/", ExprOp::Divide}}, 2},
    {{{"^", ExprOp::Power}}, 1},
};
constexpr int kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);

// The order is binding: index i stands for the code FirstFunction + i in ParseIdentifier and for
// case i in Compute.
const char* const kFunctions[] = {"SIN", "COS", "EXP", "SQRT", "LOG", "TG", "CTG", "ASIN", "ACOS", "ATG"};

std::unique_ptr<nod> NumberNode(double value) {
    auto node = std::make_unique<nod>();
    node->operatie = ExprOp::Number;
    node->valoare = value;
    return node;
}

// Counts one level of parse nesting for as long as it lives.
class NestingGuard {
public:
    // Signs, brackets and function names share one counter, and the destructor lowers it on
    // failing returns too. The limit bounds the recursion that input such as a long row of "("
    // would cause.
    explicit NestingGuard(int& nesting) : m_nesting(nesting) { ++m_nesting; }
    ~NestingGuard() { --m_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool TooDeep() const { return m_nesting > COXExprEvaluate::kMaxNesting; }

private:
    int& m_nesting;
};

bool IsRegexSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// Each len(...) term becomes the decimal length of its text: the text between its parentheses, "0"
// counting as empty, without double quotes at either end. Terms are the whole matches of
// (len[\s]*\(.*?\)) without case, left to right, each search going on after the previous match;
// one pass rebuilds the text, and no term can start after the last ")".
void ReplaceLenTerms(CString& expression) {
    // Refers to the string inside expression, so expression may be assigned only at the very end.
    const std::wstring& text = expression.str();
    const size_t lastClose = text.rfind(L')');
    if (lastClose == std::wstring::npos)
        return;
    std::wstring out;
    size_t done = 0;
    // The earliest "(" stands three places after the "l" and must lie before the last ")".
    for (size_t at = 0; at + 3 < lastClose;) {
        // Setting bit 0x20 turns an ASCII capital into its small letter: 'L' 0x4C becomes 0x6C.
        if ((text[at] | 0x20) == L'l' && (text[at + 1] | 0x20) == L'e' && (text[at + 2] | 0x20) == L'n') {
            size_t open = at + 3;
            while (open < lastClose && IsRegexSpace(text[open]))
                ++open;
            if (open < lastClose && text[open] == L'(') {
                size_t close = text.find(L')', open + 1);  // found: lastClose lies after open
                CString inner(text.substr(open + 1, close - open - 1));
                if (inner == L"0")
                    inner.Empty();
                // For len("abc")+1 the quotes go, the length is 3 and the text becomes 3+1.
                inner.Trim(L'"');
                out.append(text, done, at - done);
                out += COXStringHelper::toString(inner.GetLength()).str();
                done = at = close + 1;
                continue;
            }
        }
        ++at;
    }
    if (done == 0)
        return;
    out.append(text, done, std::wstring::npos);
    expression = CString(out);
}

// One alternative of a CASE list.
struct casedot {
    // Where the alternative starts in the CASE list, used to report errors.
    int offset;
    // The part with its ";" put back, since ExtractParamName takes that as the end of the value.
    CString text;
    CString condition;
    CString value;
};

}  // namespace

// ---- COXExprEvaluate

COXExprEvaluate::COXExprEvaluate() = default;

// The map is borrowed and not deleted here, so it must outlive this object and its copies.
COXExprEvaluate::COXExprEvaluate(CMapStringToValue* variables) : m_pVariables(variables) {}

// The copy gets its own tree but shares the variable map, so both see the same variable values.
COXExprEvaluate::COXExprEvaluate(const COXExprEvaluate& other)
    : CObject(other),
      m_pVariables(other.m_pVariables),
      m_strExpression(other.m_strExpression),
      m_pRoot(other.CloneTree()) {}

COXExprEvaluate& COXExprEvaluate::operator=(const COXExprEvaluate& other) {
    if (this != &other) {
        m_pVariables = other.m_pVariables;
        m_strExpression = other.m_strExpression;
        m_pRoot = other.CloneTree();
        m_nPos = 0;
        m_nError = 0;
    }
    return *this;
}

COXExprEvaluate::~COXExprEvaluate() = default;

void COXExprEvaluate::AtachVariables(CMapStringToValue* variables) {
    // The tree stays as it is: variable nodes hold names, which Compute looks up in whatever map
    // is attached then.
    m_pVariables = variables;
}

// Returns -1 for success, else the position where parsing stopped, so 0 is an error as well.
// Positions count in the ANSI text without spaces, not in the text passed in.
int COXExprEvaluate::ChangeExpression(const CString& expression) {
    m_strExpression = expression.ToAnsi();
    m_strExpression.Remove(' ');
    return UpdateArbore();
}

int COXExprEvaluate::UpdateArbore() {
    if (m_strExpression.IsEmpty())
        return 0;
    // Dropped before parsing, so a failed parse leaves no tree and Value answers -1.
    m_pRoot.reset();
    m_nPos = 0;
    m_nNesting = 0;
    std::unique_ptr<nod> root = ParseLevel(0);
    // Text left over is an error too: "1+2)" parses as 1+2 and stops at 3.
    if (!root || m_nPos < m_strExpression.GetLength())
        return m_nPos;
    m_pRoot = std::move(root);
    return -1;
}

std::unique_ptr<nod> COXExprEvaluate::CloneTree() const {
    return m_pRoot ? m_pRoot->Clone() : nullptr;
}

std::unique_ptr<nod> COXExprEvaluate::MakeNode(BYTE operatie, std::unique_ptr<nod> left,
                                               std::unique_ptr<nod> right) {
    int height = 1 + std::max(left ? left->height : 0, right ? right->height : 0);
    // Limits the recursion of Clone and Compute. The nesting count does not cover this, because a
    // long 1+1+1+... adds a tree level per operator without nesting the parser.
    if (height > kMaxTreeHeight)
        return nullptr;
    auto node = std::make_unique<nod>();
    node->operatie = operatie;
    node->left = std::move(left);
    node->right = std::move(right);
    node->height = height;
    return node;
}

void COXExprEvaluate::SkipBlanks() {
    while (At(m_nPos) == ' ')
        ++m_nPos;
}

std::unique_ptr<nod> COXExprEvaluate::ParseLevel(int level) {
    if (level == kLevelCount)
        return ParseUnary();
    std::unique_ptr<nod> left = ParseLevel(level + 1);
    // The loop makes operators of one level group from the left: 8-3-2 is (8-3)-2 = 3, and 2^3^2
    // is (2^3)^2 = 64. Signs are read further down and bind tighter, so -2^2 is 4.
    while (left) {
        const BinaryOp* found = nullptr;
        for (int i = 0; i < kLevels[level].count && !found; ++i) {
            const BinaryOp& op = kLevels[level].ops[i];
            if (At(m_nPos) == op.text[0] && (op.text[1] == '\0' || At(m_nPos + 1) == op.text[1]))
                found = &op;
        }
        if (!found)
            break;
        m_nPos += found->text[1] == '\0' ? 1 : 2;
        std::unique_ptr<nod> right = ParseLevel(level + 1);
        if (!right)
            return nullptr;
        // A tree grown too high gives null here, which ends the loop and fails the parse.
        left = MakeNode(found->code, std::move(left), std::move(right));
    }
    return left;
}

std::unique_ptr<nod> COXExprEvaluate::ParseUnary() {
    SkipBlanks();
    char c = At(m_nPos);
    bool minus = c == '-';
    // A "!" followed by "=" is the comparison operator and not a prefix.
    if (!minus && !(c == '!' && At(m_nPos + 1) != '='))
        return ParseFactor();
    NestingGuard guard(m_nNesting);
    if (guard.TooDeep())
        return nullptr;
    ++m_nPos;
    std::unique_ptr<nod> operand = ParseUnary();
    if (!operand)
        return nullptr;
    if (minus)
        return MakeNode(ExprOp::Times, NumberNode(-1.0), std::move(operand));
    // The operand goes to the right child, which is where Compute reads it for Not.
    return MakeNode(ExprOp::Not, nullptr, std::move(operand));
}

std::unique_ptr<nod> COXExprEvaluate::ParseFactor() {
    SkipBlanks();
    char open = At(m_nPos);
    // A single "|" opens an absolute value: |3-5| gives 2.
    if (open != '(' && open != '|')
        return ParseIdentifier();
    NestingGuard guard(m_nNesting);
    if (guard.TooDeep())
        return nullptr;
    ++m_nPos;
    std::unique_ptr<nod> inner = ParseLevel(0);
    if (!inner)
        return nullptr;
    if (At(m_nPos) != (open == '(' ? ')' : '|'))
        return nullptr;
    ++m_nPos;
    if (open == '(')
        return inner;
    return MakeNode(ExprOp::Abs, std::move(inner), nullptr);
}

std::unique_ptr<nod> COXExprEvaluate::ParseIdentifier() {
    int start = m_nPos;
    char c = At(m_nPos);
    if (!IsDigit(c) && !IsLetter(c))
        return nullptr;
    // Points are accepted only when the first character is a digit, so names cannot contain them.
    while (IsDigit(At(m_nPos)) || (IsDigit(c) && At(m_nPos) == '.'))
        ++m_nPos;
    // Digits followed directly by a letter are no number but the start of a name, such as 2AB.
    if (IsDigit(c) && !IsLetter(At(m_nPos))) {
        const char* first = m_strExpression.GetString() + start;
        double value = 0.0;
        const char* last = first + (m_nPos - start);
        // from_chars ignores the locale, so the decimal sign is a point everywhere.
        auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc::result_out_of_range) {
            // Too large only with a nonzero digit before the point; else too small.
            const char* point = std::find(first, last, '.');
            value = std::find_if(first, point, [](char d) { return d != '0'; }) != point ? HUGE_VAL : 0.0;
        }
        SkipBlanks();
        return NumberNode(value);
    }
    while (IsLetter(At(m_nPos)) || IsDigit(At(m_nPos)))
        ++m_nPos;
    CStringA name = m_strExpression.Mid(start, m_nPos - start);
    SkipBlanks();

    CStringA upper(name);
    upper.MakeUpper();
    // Function names are tried first and without regard to case, so a variable of the same name
    // cannot be reached.
    for (BYTE i = 0; i <= ExprOp::LastFunction - ExprOp::FirstFunction; ++i) {
        if (upper == kFunctions[i]) {
            NestingGuard guard(m_nNesting);
            if (guard.TooDeep())
                return nullptr;
            // The argument is one signed factor, not a whole expression: SQRT(9)+7 gives 3+7 = 10.
            std::unique_ptr<nod> argument = ParseUnary();
            if (!argument)
                return nullptr;
            return MakeNode(static_cast<BYTE>(ExprOp::FirstFunction + i), std::move(argument), nullptr);
        }
    }
    CString variable = CString::FromAnsi(name.view());
    // Unknown names fail already while parsing, so variables must be in the map before the
    // expression is set. The position reported then lies behind the name.
    if (!m_pVariables || !m_pVariables->PLookup(variable.GetString()))
        return nullptr;
    auto node = std::make_unique<nod>();
    node->operatie = ExprOp::Variable;
    node->name = variable;
    return node;
}

int COXExprEvaluate::Value(double& result) {
    m_nError = EXPR_OK;
    // Without a tree the result is left untouched; otherwise it is written even when an error code
    // is returned.
    if (!m_pRoot)
        return -1;
    result = Compute(m_pRoot.get());
    return m_nError;
}

// Goes on computing after an error with a substitute number, so a later error overwrites an
// earlier one in m_nError.
double COXExprEvaluate::Compute(const nod* node) {
    if (!node) {
        m_nError = ILEGAL_OPERATION;
        return 0.0;
    }
    switch (node->operatie) {
        case ExprOp::Number:
            return node->valoare;
        case ExprOp::Variable: {
            CValue* variable = nullptr;
            if (m_pVariables && m_pVariables->Lookup(node->name.GetString(), variable) && variable)
                return variable->value();
            // Reached when the map was changed or exchanged after parsing.
            m_nError = UNDEFINED_VARIABLE;
            return 0.0;
        }
        case ExprOp::And:
            // The right side is computed only when the left is not zero, so 0&&(1/0) gives 0
            // without an error. Or skips its right side likewise when the left is not zero.
            return Compute(node->left.get()) != 0.0 && Compute(node->right.get()) != 0.0 ? 1.0 : 0.0;
        case ExprOp::Or:
            return Compute(node->left.get()) != 0.0 || Compute(node->right.get()) != 0.0 ? 1.0 : 0.0;
        case ExprOp::Not:
            return Compute(node->right.get()) == 0.0 ? 1.0 : 0.0;
        case ExprOp::Abs:
            return std::fabs(Compute(node->left.get()));
        default:
            break;
    }
    if (node->operatie >= ExprOp::FirstFunction && node->operatie <= ExprOp::LastFunction) {
        double x = Compute(node->left.get());
        switch (node->operatie - ExprOp::FirstFunction) {
            case 0:
                return std::sin(x);
            case 1:
                return std::cos(x);
            case 2:
                return std::exp(x);
            case 3:
                if (x < 0.0) {
                    m_nError = INVALID_DOMAIN;
                    return 0.0;
                }
                return std::sqrt(x);
            case 4:
                if (x <= 0.0) {
                    m_nError = INVALID_DOMAIN;
                    return 0.0;
                }
                return std::log(x);
            case 5:
                return std::tan(x);
            case 6:
                return 1.0 / std::tan(x);
            case 7:
                return std::asin(x);
            case 8:
                return std::acos(x);
            default:
                return std::atan(x);
        }
    }
    double left = Compute(node->left.get());
    double right = Compute(node->right.get());
    switch (node->operatie) {
        case ExprOp::Plus:
            return left + right;
        case ExprOp::Minus:
            return left - right;
        case ExprOp::Times:
            return left * right;
        case ExprOp::Power:
            return std::pow(left, right);
        case ExprOp::Divide:
            // The number returned is only a substitute beside the error: 5/0 gives -5000 and
            // DIVISION_BY_0.
            if (right == 0.0) {
                m_nError = DIVISION_BY_0;
                return -1000.0 * left;
            }
            return left / right;
        case ExprOp::Less:
            return left < right ? 1.0 : 0.0;
        case ExprOp::Greater:
            return left > right ? 1.0 : 0.0;
        // Compares doubles exactly, so 0.1+0.2=0.3 gives 0.
        case ExprOp::Equal:
        case ExprOp::Equal2:
            return left == right ? 1.0 : 0.0;
        case ExprOp::LessEqual:
            return left <= right ? 1.0 : 0.0;
        case ExprOp::GreaterEqual:
            return left >= right ? 1.0 : 0.0;
        case ExprOp::NotEqual:
            return left != right ? 1.0 : 0.0;
        default:
            m_nError = ILEGAL_OPERATION;
            return 0.0;
    }
}

// The answer is a position after a syntax error and a value otherwise, so callers have to look at
// error before using it.
int COXExprEvaluate::CalcMyExpressValue(CString expression, int& error) {
    ReplaceLenTerms(expression);
    error = EXPR_OK;
    int stop = ChangeExpression(expression);
    if (stop != -1) {
        g_AppLogger.LogDebug(L"Express %s Systax Error at:%d", expression, stop);
        error = SYNTEXT_ERROR;
        return stop;
    }
    double result = 0.0;
    Value(result);
    error = m_nError;
    return SaturatedInt(result);
}

int COXExprEvaluate::CalcExpressValue(CString expression, int& error) {
    error = EXPR_OK;
    // Variable names are raised too and reach the map lookup in capitals.
    expression.MakeUpper();
    if (expression.IsEmpty())
        return -1;
    if (expression.Find(L"CASE") < 0)
        return CalcMyExpressValue(expression, error);

    // In CASE 1>2 THEN 5;CASE 1 THEN 7 the first condition gives 0 and the second 1, so the answer
    // is 7. The second alternative has offset 16, the length of the first with its ";".
    CStringArray parts;
    COXStringHelper::Split(expression, L";", parts);
    std::vector<casedot> cases;
    int offset = 0;
    for (const CString& part : parts) {
        casedot item{offset, part + L";", CString(), CString()};
        item.condition = COXStringHelper::ExtractParamName(item.text, L"CASE", L"THEN").Trim();
        item.value = COXStringHelper::ExtractParamName(item.text, L"THEN", L";").Trim();
        offset += item.text.GetLength();
        // All alternatives are split before one is computed, so a malformed later one fails the
        // list even if an earlier one would have matched.
        if (item.condition.IsEmpty() || item.value.IsEmpty()) {
            error = SYNTEXT_ERROR;
            return item.offset;
        }
        cases.push_back(std::move(item));
    }
    for (const casedot& item : cases) {
        int condition = CalcMyExpressValue(item.condition, error);
        // Added as doubles and then saturated, so a large condition value cannot overflow the int.
        if (error != EXPR_OK)
            return SaturatedInt(static_cast<double>(condition) + item.offset);
        // Only a positive condition selects its value; a negative one counts as not met.
        if (condition > 0) {
            int value = CalcMyExpressValue(item.value, error);
            return error != EXPR_OK ? item.offset : value;
        }
    }
    // No alternative matched, which is a valid result of 0 and not an error.
    error = EXPR_OK;
    return 0;
}

void COXExprEvaluate::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Only the text is stored; the tree is built again on loading.
        ar << m_strExpression;
        return;
    }
    CStringA text;
    ar >> text;
    m_strExpression = text;
    // Needed here because UpdateArbore returns before its own reset when the loaded text is empty,
    // and the old tree would remain.
    m_pRoot.reset();
    // Names are checked against the map while parsing, so the variables have to be attached before
    // loading. A failed parse shows only later, when Value answers -1.
    UpdateArbore();
}
