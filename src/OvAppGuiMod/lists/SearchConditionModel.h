// CSearchConditionModel: the advanced search dialog's condition without a window: operator lists,
// the condition pieces with their bound values, Add/Back/Clear, the user's own typed condition,
// the date range, the second search and Find's filter.
#pragma once

#include <functional>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppGuiMod/lists/BoundSql.h"

class COXObject;

namespace SearchRecord {

// One comparison as the SQL builder writes it: its text with "?" for each value, the values, and
// the text shown in the condition box (values as engine literals).
struct SearchComparison {
    CString bound;
    CStringArray values;
    CString shown;
};

// The dialog's messages.
enum SearchMessage {
    SEARCHMSG_SELECTSHEET,
    SEARCHMSG_SELECTFIELD,
    SEARCHMSG_SELECTOPERATOR,
    SEARCHMSG_SELECTITEM,
    SEARCHMSG_DATERANGEERROR,
    SEARCHMSG_NOQUERYWHERE,
    SEARCHMSG_NOTANUMBER,  // "%s" is the typed value
};

struct SearchMessageText {
    const wchar_t* id;
    const wchar_t* section;
    const wchar_t* defaultText;
};

struct SearchOperator {
    CString text;    // the default text (the symbol for the initial items)
    CString textId;  // the module text id; empty for the initial items
    int code = 0;
};

class CSearchConditionModel {
public:
    // Builds one comparison of the date-range field (value, operator code); 0 with error set.
    using ComparisonBuilder =
        std::function<int(const CString& value, int op, SearchComparison& comparison, CString& error)>;
    // Prepares a typed condition on the form's table without reading a row; 0 with the engine's
    // error text.
    using ConditionCheck = std::function<int(const CString& condition, CString& error)>;

    static const SearchMessageText& MessageText(int message);
    // The module text id and default text of an operator code 0-6.
    static const SearchMessageText& OperatorText(int code);
    // The operator list at start: six initial symbols (code 0), then codes 0, 1, 3, 2, 4, 5.
    static void StartOperators(std::vector<SearchOperator>& operators);
    // The operator codes a field offers by RefType and FieldType; 0 when the list stays unchanged
    // (nothing offered).
    static bool OperatorCodes(int refType, int fieldType, std::vector<int>& codes);
    // 1 when text (blanks around it aside) is a number a field of FieldType 2 (a whole number of
    // the int range) or 3 (a finite decimal) can be compared with; 1 for any other type.
    static bool IsNumberFor(int fieldType, const CString& text);
    // 1 when text holds ";" outside quoted literals.
    static bool HasStatementBreak(const CString& text);

    // The condition box.
    void AppendPiece(const wchar_t* piece);                     // " AND", " OR", " NOT", " (", ")"
    void AppendComparison(const SearchComparison& comparison);  // Add: a blank, then the comparison
    void Back();
    void Clear();
    void SetConditionText(const wchar_t* text);  // the user's typing
    const CString& ConditionText() const { return m_text; }
    // 1 while the text is exactly what the buttons made.
    bool IsButtonMade() const;
    int UndoDepth() const { return static_cast<int>(m_undo.size()); }

    // Find's settings.
    void SetDateRange(bool visible, bool checked, const COleDateTime& start, const COleDateTime& end,
                      bool fieldExists, const ComparisonBuilder& builder);
    void SetSecondSearch(bool visible, bool checked);
    void SetConditionCheck(const ConditionCheck& check) { m_check = check; }
    void SetCloseOnFind(bool close) { m_closeOnFind = close; }
    bool SecondSearchEnabled() const { return m_secondEnabled; }
    const GridListCtrl::CBoundSql& PreviousCondition() const { return m_previous; }

    // 1 when the dialog would close with filter set, 0 when it stays open (filter holds the
    // condition for the on-Find acts), -1 with message (a message id's default text or an
    // error text).
    int Find(GridListCtrl::CBoundSql& filter, CString& message);
    // The literal form ("PAM_SQLFILTER") of a bound condition: each "?" outside quotes takes the
    // next value as quoted by quote.
    static CString LiteralForm(const GridListCtrl::CBoundSql& filter,
                               const std::function<CString(const CString&)>& quote);

    // Writes a filter into a value bag: "PAM_SQLFILTER" the complete text with the values as
    // literals of the engine kind, "PAM_SQLFILTERBOUND" the text with "?", "PAM_SQLFILTERVALUES"
    // the values as the inner part of a bag's XML form under "V1", "V2" ...
    static void WriteFilter(const GridListCtrl::CBoundSql& filter, int dbKind, COXObject& values);
    // The filter a bag carries: the bound form when "PAM_SQLFILTERBOUND" is present, else
    // "PAM_SQLFILTER" as a text without values.
    static GridListCtrl::CBoundSql ReadFilter(const COXObject& values);

private:
    struct Piece {
        CString shown;
        CString bound;
        CStringArray values;
    };
    CString ShownOfPieces() const;
    GridListCtrl::CBoundSql BoundOfPieces() const;

    CString m_text;
    std::vector<Piece> m_pieces;
    std::vector<int> m_undo;

    bool m_rangeVisible = false;
    bool m_rangeChecked = false;
    bool m_rangeFieldExists = false;
    COleDateTime m_rangeStart;
    COleDateTime m_rangeEnd;
    ComparisonBuilder m_builder;
    bool m_secondVisible = false;
    bool m_secondChecked = false;
    bool m_secondEnabled = false;
    bool m_closeOnFind = false;
    ConditionCheck m_check;
    GridListCtrl::CBoundSql m_previous;
    CString m_previousShown;
};

}  // namespace SearchRecord
