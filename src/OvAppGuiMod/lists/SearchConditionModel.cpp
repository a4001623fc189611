// CSearchConditionModel: operator lists, condition pieces, typed conditions, date range, second
// search and Find.
#include "OvAppGuiMod/lists/SearchConditionModel.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Number.h"
#include "OvAppGuiMod/lists/SqlStatements.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace SearchRecord {

using GridListCtrl::CBoundSql;

namespace {

// Indexed directly by message number in MessageText, so the rows must stay in the order of the
// SEARCHMSG_ values, and a new row needs the upper bound there raised with it.
const SearchMessageText kMessages[] = {
    {L"ID_SEARCHDIALOG_SELECTSHEET", L"APPGUIMODULE", L"请选择一个表单"},
    {L"ID_SEARCHDIALOG_SELECTFIELD", L"APPGUIMODULE", L"请选择一个查询字段"},
    {L"ID_SEARCHDIALOG_SELECTOPERATER", L"APPGUIMODULE", L"请选择一个查询操作符"},
    {L"ID_SEARCHDIALOG_SELECTITEM", L"APPGUIMODULE", L"请选择一个状态值"},
    {L"ID_SEARCHDIALOG_DATERANGEERROR", L"SEARCHRECORD", L"开始日期不能大于结束日期"},
    {L"ID_SEARCHRECORDDLG_NOQUERYWHERE", L"SEARCHRECORD", L"请添加或设置查询过滤条件"},
    {L"ID_SEARCHDIALOG_NOTANUMBER", L"APPGUIMODULE", L"%s 不是有效的数字"},
};

// The position of a row is the operator code used across this class: 0 equal, 1 less, 2 greater, 3
// less or equal, 4 greater or equal, 5 LIKE, 6 IN. Reordering rows would change what OperatorCodes
// offers and the meaning of the 4 and 3 that Find passes to its builder.
const SearchMessageText kOperators[] = {
    {L"ID_SEARCHDIALOG_EQUAL", L"APPGUIMODULE", L"等于"},
    {L"ID_SEARCHDIALOG_LESS", L"APPGUIMODULE", L"小于"},
    {L"ID_SEARCHDIALOG_LARGE", L"APPGUIMODULE", L"大于"},
    {L"ID_SEARCHDIALOG_LESSEQU", L"APPGUIMODULE", L"小等于"},
    {L"ID_SEARCHDIALOG_LARGEEQU", L"APPGUIMODULE", L"大等于"},
    {L"ID_SEARCHDIALOG_LIKE", L"APPGUIMODULE", L"含有"},
    {L"ID_SEARCHDIALOG_IN", L"APPGUIMODULE", L"IN"},
};

// A refusal in the language in use.
CString Shown(const SearchMessageText& text) {
    return GetLanguageText(text.id, text.defaultText, text.section);
}

void AppendValues(CStringArray& to, const CStringArray& from) {
    for (INT_PTR i = 0; i < from.GetSize(); ++i)
        to.Add(from[i]);
}

}  // namespace

// A number outside the table falls back to the message asking for a filter condition, so the
// lookup never leaves the array.
const SearchMessageText& CSearchConditionModel::MessageText(int message) {
    if (message < 0 || message > SEARCHMSG_NOTANUMBER)
        message = SEARCHMSG_NOQUERYWHERE;
    return kMessages[message];
}

const SearchMessageText& CSearchConditionModel::OperatorText(int code) {
    return kOperators[code < 0 || code > 6 ? 0 : code];
}

void CSearchConditionModel::StartOperators(std::vector<SearchOperator>& operators) {
    for (const wchar_t* symbol : {L"=", L"<", L"<=", L">", L">=", L"LIKE"})
        operators.push_back({symbol, CString(), 0});
    // The codes run 0, 1, 3, 2, 4, 5 so that the worded operators follow the same sequence as the
    // symbols above. IN (6) is not among them.
    for (int code : {0, 1, 3, 2, 4, 5})
        operators.push_back({OperatorText(code).defaultText, OperatorText(code).id, code});
}

// A non-zero refType decides alone: 1 to 3 allow only equality, 4 only IN. With refType 0 the
// field type chooses, for example 2 gives the five comparisons and 0 gives equality and LIKE.
// Unknown combinations leave the list empty and return false.
bool CSearchConditionModel::OperatorCodes(int refType, int fieldType, std::vector<int>& codes) {
    codes.clear();
    switch (refType) {
        case 1:
        case 2:
        case 3:
            codes = {0};
            break;
        case 4:
            codes = {6};
            break;
        case 0:
            if (fieldType == 1 || fieldType == 2 || fieldType == 3)
                codes = {0, 1, 3, 2, 4};
            else if (fieldType == 0)
                codes = {0, 5};
            else if (fieldType == 4)
                codes = {5};
            break;
        default:
            break;
    }
    return !codes.empty();
}

// Only field types 2 (whole number in int range) and 3 (finite decimal) are checked; other types
// accept any text. Blank text is refused for both.
bool CSearchConditionModel::IsNumberFor(int fieldType, const CString& text) {
    if (fieldType != 2 && fieldType != 3)
        return true;
    CString number(text);
    number.Trim();
    if (number.IsEmpty())
        return false;
    const wchar_t* start = number.GetString();
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    if (fieldType == 2) {
        long long value = std::wcstoll(start, &end, 10);
        // The end pointer must reach the terminator, so "12abc" fails. Parsing in 64 bits lets
        // 2147483648 be read and then refused by the range test instead of wrapping.
        return errno == 0 && *end == 0 && value >= INT_MIN && value <= INT_MAX;
    }
    const wchar_t* stop = nullptr;
    double value = TextToDouble(start, &stop);
    return *stop == 0 && std::isfinite(value);
}

bool CSearchConditionModel::HasStatementBreak(const CString& text) {
    return GridListCtrl::FindStatementBreak(text) >= 0;
}

CString CSearchConditionModel::ShownOfPieces() const {
    CString shown;
    for (const Piece& piece : m_pieces)
        shown += piece.shown;
    return shown;
}

// Texts and values are gathered in the same piece order, which keeps the nth "?" matched to the
// nth value.
CBoundSql CSearchConditionModel::BoundOfPieces() const {
    CBoundSql bound;
    for (const Piece& piece : m_pieces) {
        bound.text += piece.bound;
        AppendValues(bound.values, piece.values);
    }
    return bound;
}

// Compares the text with the joined pieces instead of keeping a flag: any hand edit makes it
// false, and restoring the exact text makes it true again. Empty text with no pieces also counts
// as button-made.
bool CSearchConditionModel::IsButtonMade() const {
    return m_text == ShownOfPieces();
}

// The test must come before m_text grows, since afterwards text and pieces would differ. Once the
// text was edited by hand no piece is added, but the length still goes on the undo list so Back
// can cut it.
void CSearchConditionModel::AppendPiece(const wchar_t* piece) {
    CString text(piece);
    if (IsButtonMade())
        m_pieces.push_back({text, text, {}});
    m_text += text;
    m_undo.push_back(text.GetLength());
}

void CSearchConditionModel::AppendComparison(const SearchComparison& comparison) {
    // The leading space belongs to both forms, so it is counted in the undo length and removed
    // together with the comparison.
    Piece piece{L" " + comparison.shown, L" " + comparison.bound, {}};
    AppendValues(piece.values, comparison.values);
    if (IsButtonMade())
        m_pieces.push_back(piece);
    m_text += piece.shown;
    m_undo.push_back(piece.shown.GetLength());
}

// Removes as many characters from the end as the last append added. The last piece goes too, but
// only while text and pieces agree and its length matches; this has to be decided before the text
// is cut. A count larger than the remaining text empties it.
void CSearchConditionModel::Back() {
    if (m_undo.empty())
        return;
    int count = m_undo.back();
    m_undo.pop_back();
    if (IsButtonMade() && !m_pieces.empty() && m_pieces.back().shown.GetLength() == count)
        m_pieces.pop_back();
    m_text.Truncate(count >= m_text.GetLength() ? 0 : m_text.GetLength() - count);
}

void CSearchConditionModel::Clear() {
    m_text.Empty();
    m_pieces.clear();
}

// The pieces are left alone: setting the text they already spell keeps their bound values in use,
// while other text makes Find treat the condition as typed.
void CSearchConditionModel::SetConditionText(const wchar_t* text) {
    m_text = text;
}

void CSearchConditionModel::SetDateRange(bool visible, bool checked, const COleDateTime& start,
                                         const COleDateTime& end, bool fieldExists,
                                         const ComparisonBuilder& builder) {
    m_rangeVisible = visible;
    m_rangeChecked = checked;
    m_rangeStart = start;
    m_rangeEnd = end;
    m_rangeFieldExists = fieldExists;
    m_builder = builder;
}

void CSearchConditionModel::SetSecondSearch(bool visible, bool checked) {
    m_secondVisible = visible;
    m_secondChecked = checked;
}

// Returns -1 with a message on refusal, 1 when the dialog should close and 0 when it stays open.
// The filter and the remembered previous condition are written only after the last check, so a
// refusal leaves both as they were.
int CSearchConditionModel::Find(CBoundSql& filter, CString& message) {
    CBoundSql condition;
    CString shown;
    CString typed = m_text;
    typed.Trim();
    if (IsButtonMade()) {
        condition = BoundOfPieces();
        shown = m_text;
    } else if (!typed.IsEmpty()) {
        if (HasStatementBreak(typed)) {
            message = GetLanguageText(L"ID_SEARCHRECORDDLG_ONEEXPRESSION", L"查询条件只能是一个表达式",
                                      L"SEARCHRECORD");
            return -1;
        }
        if (m_check && !m_check(typed, message))
            return -1;
        // The parentheses keep a typed OR together when further terms are joined: "a = 1 OR b = 2"
        // becomes "(a = 1 OR b = 2)" before any " AND " follows.
        condition.text = L"(" + typed + L")";
        shown = condition.text;
    }
    if (!m_rangeChecked && condition.text.IsEmpty()) {
        message = Shown(MessageText(SEARCHMSG_NOQUERYWHERE));
        return -1;
    }
    if (m_rangeVisible && m_rangeChecked && m_builder) {
        // Rounding to half seconds absorbs floating-point error: a gap of -0.9999999999 days
        // becomes -86400 seconds, which the next line truncates to -1 day instead of 0. A start at
        // 10:00 and an end at 09:00 on the same day truncates to 0 and is accepted, as the range
        // covers whole days.
        double seconds = std::round((m_rangeEnd - m_rangeStart).GetTotalDays() * 86400.0 * 2.0) / 2.0;
        if (std::trunc(seconds / 86400.0) < 0) {
            message = Shown(MessageText(SEARCHMSG_DATERANGEERROR));
            return -1;
        }
        if (m_rangeFieldExists) {
            SearchComparison lower;
            SearchComparison upper;
            // Codes 4 and 3 are greater-or-equal and less-or-equal, so both the first and the last
            // day are included.
            if (!m_builder(m_rangeStart.Format(L"%Y-%m-%d 00:00:00"), 4, lower, message) ||
                !m_builder(m_rangeEnd.Format(L"%Y-%m-%d 23:59:59"), 3, upper, message))
                return -1;
            CString rangeBound;
            rangeBound.Format(L"(%s AND %s)", lower.bound.GetString(), upper.bound.GetString());
            CString rangeShown;
            rangeShown.Format(L"(%s AND %s)", lower.shown.GetString(), upper.shown.GetString());
            if (!condition.text.IsEmpty()) {
                condition.text += L" AND ";
                shown += L" AND ";
            }
            condition.text += rangeBound;
            shown += rangeShown;
            // Lower before upper, after the condition's own values, because that is the order of
            // their placeholders in the text.
            AppendValues(condition.values, lower.values);
            AppendValues(condition.values, upper.values);
        }
    }
    if (m_secondVisible) {
        // The previous condition is joined only if its shown text does not already contain the new
        // one, so repeating the same search does not double it.
        if (m_secondChecked && !m_previous.IsEmpty() && !shown.IsEmpty() && m_previousShown.Find(shown) < 0) {
            condition.text += L" AND" + m_previous.text;
            shown += L" AND" + m_previousShown;
            AppendValues(condition.values, m_previous.values);
        }
        if (!condition.text.IsEmpty()) {
            m_previous = condition;
            m_previousShown = shown;
            m_secondEnabled = true;
        }
    }
    filter = condition;
    return m_closeOnFind ? 1 : 0;
}

// Replaces each "?" outside quotes with the next quoted value. With the value Bob, "n = ? AND t =
// 'why?'" changes only the first mark. A doubled quote inside a literal closes and reopens it, so
// the state stays right. Marks left after the values run out are copied unchanged.
CString CSearchConditionModel::LiteralForm(const CBoundSql& filter,
                                           const std::function<CString(const CString&)>& quote) {
    CString text;
    INT_PTR next = 0;
    wchar_t inQuote = 0;
    for (int i = 0; i < filter.text.GetLength(); ++i) {
        wchar_t ch = filter.text[i];
        if (inQuote) {
            if (ch == inQuote)
                inQuote = 0;
        } else if (ch == L'\'' || ch == L'"') {
            inQuote = ch;
        } else if (ch == L'?' && next < filter.values.GetSize()) {
            text += quote(filter.values[next++]);
            continue;
        }
        text += ch;
    }
    return text;
}

// Stores the filter twice: once with values written in, once as bound text plus values keyed V1,
// V2 and so on. ReadFilter depends on these keys starting at 1 without gaps.
void CSearchConditionModel::WriteFilter(const CBoundSql& filter, int dbKind, COXObject& values) {
    values.SetAt(L"PAM_SQLFILTER", LiteralForm(filter, [dbKind](const CString& value) {
                     return COXStringHelper::QuoteSQLString(value, dbKind);
                 }));
    values.SetAt(L"PAM_SQLFILTERBOUND", filter.text);
    COXObject bag;
    for (INT_PTR i = 0; i < filter.values.GetSize(); ++i) {
        CString key;
        key.Format(L"V%d", static_cast<int>(i + 1));
        bag.SetAt(key, filter.values[i]);
    }
    CString xml = bag.ToXML();
    int open = xml.Find(L'>');
    int close = xml.ReverseFind(L'<');
    // Keeps only what lies inside the outer element; ReadFilter wraps it in ROOT again. Without
    // values an empty string is written, replacing values from an earlier filter.
    values.SetAt(L"PAM_SQLFILTERVALUES", open >= 0 && close > open && !filter.values.IsEmpty()
                                             ? xml.Mid(open + 1, close - open - 1)
                                             : CString());
}

CBoundSql CSearchConditionModel::ReadFilter(const COXObject& values) {
    CString bound;
    // Without a bound entry the literal filter is taken as it stands, with no values.
    if (!values.Lookup(L"PAM_SQLFILTERBOUND", bound))
        return CBoundSql(values.GetValue(L"PAM_SQLFILTER"));
    CBoundSql filter(bound);
    COXObject bag;
    CString inner = values.GetValue(L"PAM_SQLFILTERVALUES");
    if (!inner.IsEmpty())
        bag.FromXML(L"<ROOT>" + inner + L"</ROOT>");
    // The count is not stored, so reading stops at the first missing key.
    for (int i = 1;; ++i) {
        CString key;
        key.Format(L"V%d", i);
        CString value;
        if (!bag.Lookup(key, value))
            break;
        filter.values.Add(value);
    }
    return filter;
}

}  // namespace SearchRecord
