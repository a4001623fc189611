/*
 * Holds the rows, columns, selection and sort mark of a record list without drawing them, and
 * tells a sink about many of the changes. InitializeListCtrl must run first: it turns the grid's
 * fields into columns, which MakeRow then uses to turn a record into cell texts, images and
 * colours. Rows have two numberings, their place in m_rows and their display line, which
 * RebuildDisplay derives by leaving out sub-rows and adding group headings. Cell reads and edits
 * take display lines; selection and id lookups work with places in m_rows. Edits are written both
 * to the row's COXObject and to its cell text.
 */
#include "OvAppGuiMod/lists/RecordListModel.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/lists/MaskFormat.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace GridListCtrl {

namespace {

// BuildColumnPlan reads and SaveDBGridListState writes the width under this same key, for example
// "NAME_WIDTH" for the field NAME, so both must keep using it.
CString WidthKey(const CString& fieldName) {
    CString key;
    key.Format(L"%s_WIDTH", fieldName.GetString());
    return key;
}

// A cell shows one line: a run of white space with a line break in it reads as one blank, as a
// browser shows it (a grid cell of several lines shows the middle one, often blank).
CString OneLine(const CString& text) {
    const std::wstring_view view = text.view();
    // Text without a line break comes back unchanged, with its tabs and repeated blanks.
    if (view.find_first_of(L"\r\n") == std::wstring_view::npos)
        return text;
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f'; };
    std::wstring out;
    out.reserve(view.size());
    size_t i = 0;
    while (i < view.size()) {
        if (!blank(view[i])) {
            out.push_back(view[i++]);
            continue;
        }
        const size_t start = i;
        bool lineBreak = false;
        for (; i < view.size() && blank(view[i]); ++i)
            lineBreak = lineBreak || view[i] == L'\r' || view[i] == L'\n';
        // A run without a line break is kept as it stands, so "a  b \r\n c" becomes "a  b c". A
        // run with a break at the very start or end of the text is dropped altogether.
        if (!lineBreak)
            out.append(view.substr(start, i - start));
        else if (start > 0 && i < view.size())
            out.push_back(L' ');
    }
    CString line;
    line.str().swap(out);
    return line;
}

}  // namespace

CRecordListModel::CRecordListModel() = default;

CRecordListModel::~CRecordListModel() = default;

// Fields that are null, invisible or not permitted get no column, so a column index is not an
// index into the grid's fields; go through column.field to get from one to the other. A null grid
// gives no columns.
std::vector<CGridColumn> CRecordListModel::BuildColumnPlan(ISysDBGrid* grid, COXListHandler* handler,
                                                           IImageSink* headers, int* imageColumn) {
    std::vector<CGridColumn> columns;
    if (imageColumn)
        *imageColumn = 0;
    if (!grid)
        return columns;
    bool imageColumnSet = false;
    CArray<ISysDBGridField*>& fields = grid->GetFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        ISysDBGridField* field = fields[i];
        if (!field || !field->GetVisible() || !COXListHandler::IsFieldPermitted(field))
            continue;
        // The image column is the first shown column whose field has no image of its own. If all
        // shown columns have one, the answer stays 0.
        if (!imageColumnSet && !field->GetRowColHasImage()) {
            imageColumnSet = true;
            if (imageColumn)
                *imageColumn = static_cast<int>(columns.size());
        }
        CGridColumn column;
        column.field = field;
        column.name = field->GetFieldName();
        int width = field->GetColumnWidth();
        CString stored;
        // A stored user width wins over the field's own, and whichever is taken passes the same
        // range check: 1000 stays, while 0 and 1001 both become 100.
        if (handler && handler->GetDBGridUserSettings(WidthKey(field->GetFieldName()), stored) &&
            !stored.IsEmpty())
            width = COXStringHelper::ParseINT(stored);
        column.width = width < 1 || width > 1000 ? 100 : width;
        column.headerImage = handler ? handler->GetGridColumnImage(field, headers) : -1;
        // A field that hides its text still gets its column, with an empty title.
        if (!field->GetNotShowColText()) {
            column.title = GetLanguageText(field->GetFieldCode(), field->GetFieldTitle(), L"APPGUIDBLIST");
        }
        column.locked = field->GetColumnLocked();
        column.bold = grid->GetHeaderBold() || field->GetColumnBold();
        int align = field->GetColumnAlign();
        // Only 1 and 2 are passed on as they are; other values fall back to 0.
        column.align = align == 1 || align == 2 ? align : 0;
        columns.push_back(column);
    }
    return columns;
}

// Only the first comma-separated term counts: "T.`NAME` desc, ID" gives the field NAME and
// ascending false. Its first word is the field, and a later DESC in upper or lower case turns the
// direction. Text without a word returns false with an empty field.
bool CRecordListModel::ParseFirstOrderTerm(const CString& orderBy, CString& field, bool& ascending) {
    CStringArray terms, words;
    COXStringHelper::Split(orderBy, L",", terms);
    CString first = terms.GetSize() ? terms[0] : CString();
    first.Trim();
    COXStringHelper::Split(first, L" ", words);
    field.Empty();
    ascending = true;
    for (INT_PTR i = 0; i < words.GetSize(); ++i) {
        CString word = words[i];
        word.Trim();
        if (word.IsEmpty())
            continue;
        if (field.IsEmpty())
            field = word;
        else if (word.CompareNoCase(L"DESC") == 0)
            ascending = false;
    }
    // A qualified or quoted name ("T.FIELD", "`FIELD`") is the field's name.
    int dot = field.ReverseFind(L'.');
    // The qualifier is cut before the quotes are trimmed, because Trim works only on the ends:
    // "T.`NAME`" first becomes "`NAME`", then NAME.
    if (dot >= 0)
        field = field.Mid(dot + 1);
    field.Trim(L"`\"[]");
    return !field.IsEmpty();
}

CString CRecordListModel::MarkedTitle(const CString& title, bool sorted, bool ascending) {
    if (!sorted)
        return title;
    return title + (ascending ? L" \u25B2" : L" \u25BC");
}

void CRecordListModel::SetSortColumn(int column, bool ascending) {
    // A column out of range means no sort, kept as -1, which no real column matches in
    // GetHeaderText.
    m_sortColumn = column >= 0 && column < static_cast<int>(m_columns.size()) ? column : -1;
    m_sortAscending = ascending;
}

CString CRecordListModel::GetHeaderText(int column) const {
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return CString();
    // The arrow is added to a copy at each call and not stored in the column's title, so arrows
    // cannot pile up when the sort changes.
    return MarkedTitle(m_columns[column].title, m_sortMarker && column == m_sortColumn, m_sortAscending);
}

// The editor depends on the value as well as the field, so it can change from row to row in one
// column. An input type not listed here gives None, which the callers treat as not editable.
CellEditor CRecordListModel::ChooseCellEditor(ISysDBGridField* field, const CString& value) {
    if (!field)
        return CellEditor::None;
    switch (field->GetInputType()) {
        case 111:
            return CellEditor::Bool;
        case 112: {
            // The order of these tests decides: a password field never gets a mask or spin editor,
            // and a field lacking its edit mask or its template goes on to the spin test.
            if (field->GetPassword())
                return CellEditor::Password;
            if (field->GetEnableMask() && !field->GetEditMask().IsEmpty() &&
                !field->GetEditTemplate().IsEmpty())
                return CellEditor::Mask;
            int low = field->GetMinSpinValue(), high = field->GetMaxSpinValue();
            int number = COXStringHelper::ParseINT(value);
            // With limits 0 to 10, the value "7" gets the spin editor and "25" the plain text
            // editor, so a number outside the limits is not forced into them.
            if (field->GetEnableSpin() && low < high && number >= low && number <= high)
                return CellEditor::Spin;
            return CellEditor::Text;
        }
        case 113:
            return CellEditor::Choice;
        case 125:
            return field->GetEditDateType() ? CellEditor::Date : CellEditor::Time;
        case 128:
            return CellEditor::Font;
        case 129:
            return CellEditor::Colour;
        case 130:
            return CellEditor::Folder;
        case 131:
            return CellEditor::File;
        default:
            return CellEditor::None;
    }
}

// Appends to both arrays in step, so a label and its value share one index. Nothing is cleared
// here: callers pass empty arrays to get this field's options alone.
void CRecordListModel::LoadChoiceOptions(ISysDBGridField* field, CStringArray& labels, CUIntArray& values) {
    if (!field)
        return;
    switch (field->GetComboBoxDataSource()) {
        case 0: {
            CStringArray items;
            COXStringHelper::Split(field->GetComboBoxListValue(), L";", items);
            for (INT_PTR i = 0; i < items.GetSize(); ++i) {
                int comma = items[i].Find(L',');
                // "Open,3;Closed,5" gives Open with 3 and Closed with 5. An item without a comma
                // has no value and is skipped, which keeps the two arrays the same length.
                if (comma < 0)
                    continue;
                labels.Add(items[i].Left(comma));
                values.Add(static_cast<UINT>(COXStringHelper::ParseINT(items[i].Mid(comma + 1))));
            }
            break;
        }
        case 1: {
            IComClientObject* metadata = GetClientObject();
            ISysStatusDict* dict =
                metadata ? metadata->GetSysStatusDict(field->GetComboBoxSGroupID()) : nullptr;
            CArray<COXObject*>* items = dict ? dict->GetItems() : nullptr;
            // Without a metadata client or a dictionary for the group, items is null and the field
            // simply has no options.
            for (INT_PTR i = 0; items && i < items->GetSize(); ++i) {
                labels.Add(items->GetAt(i)->GetValue(L"STATUSNAME"));
                values.Add(
                    static_cast<UINT>(COXStringHelper::ParseINT(items->GetAt(i)->GetValue(L"SYSRESID"))));
            }
            break;
        }
        case 2: {
            ISQLClient* client = GetSQLClient();
            COXRecordSet rows;
            // A missing client, an empty statement or a failed read leaves the options empty and
            // reports nothing to the caller.
            if (!client || field->GetComboBoxSQL().IsEmpty() ||
                !client->ReadQueryRecords(field->GetComboBoxSQL(), &rows, field->GetComboBoxSQLExePos(),
                                          nullptr, 0))
                break;
            for (int i = 0; i < rows.GetCount(); ++i) {
                labels.Add(rows.GetAt(i)->GetValue(L"OPTIONNAME"));
                values.Add(
                    static_cast<UINT>(COXStringHelper::ParseINT(rows.GetAt(i)->GetValue(L"OPTIONVALUE"))));
            }
            break;
        }
        default:
            break;
    }
}

CString CRecordListModel::ChoiceLabelOf(const CStringArray& labels, const CUIntArray& values,
                                        const CString& value) {
    CString trimmed = value;
    trimmed.Trim();
    // This test comes before parsing, so an empty value is not taken for a number and shows no
    // option.
    if (trimmed.IsEmpty())
        return CString();
    // Values are compared as numbers, not as text. Both sides are cast from int to UINT in the
    // same way, so a negative number still finds its option.
    UINT number = static_cast<UINT>(COXStringHelper::ParseINT(trimmed));
    for (INT_PTR i = 0; i < values.GetSize() && i < labels.GetSize(); ++i) {
        if (values[i] == number)
            return labels[i];
    }
    return CString();
}

// MakeRow and CommitCellText both build their mask here, so a loaded cell and an edited one follow
// the same settings. The field must not be null.
BCGPListCtrl::CMaskFormat CRecordListModel::MaskOf(ISysDBGridField* field) {
    BCGPListCtrl::CMaskFormat mask;
    mask.SetMask(field->GetEditMask(), field->GetEditTemplate(),
                 BCGPListCtrl::CMaskFormat::PlaceholderOf(field->GetDefaultChar()), field->GetValidChar());
    return mask;
}

CRecordListModel::ChoiceColumn& CRecordListModel::ChoiceOf(int column) {
    // The column must not be negative, since the cast would make it a huge index; callers check
    // this first. Growing the vector moves its entries, so do not hold a returned reference across
    // a call that may grow it.
    if (static_cast<size_t>(column) >= m_choices.size())
        m_choices.resize(m_columns.size() > static_cast<size_t>(column) ? m_columns.size() : column + 1);
    ChoiceColumn& choice = m_choices[column];
    if (!choice.loaded && column < static_cast<int>(m_columns.size())) {
        // Set before loading, so a field whose source gives nothing is not asked again for every
        // cell. The options are kept until InitializeListCtrl resets m_choices.
        choice.loaded = true;
        LoadChoiceOptions(m_columns[column].field, choice.labels, choice.values);
    }
    return choice;
}

// Null means the column is not a choice column, while an empty array means a choice column without
// options. The pointer leads into m_choices and is good only until InitializeListCtrl runs again.
const CStringArray* CRecordListModel::GetChoiceLabels(int column) {
    if (column < 0 || column >= static_cast<int>(m_columns.size()) || !m_columns[column].field ||
        m_columns[column].field->GetInputType() != 113)
        return nullptr;
    return &ChoiceOf(column).labels;
}

// The pointer leads into m_rows, so adding, moving or removing rows can make it invalid or leave
// it on another row.
const CRecordListModel::Row* CRecordListModel::GetRow(int index) const {
    return index >= 0 && index < static_cast<int>(m_rows.size()) ? &m_rows[index] : nullptr;
}

// A result of -1 stands for both a group heading and a line out of range. They differ in
// groupText, which is set for a heading and left untouched when the line is out of range.
int CRecordListModel::DisplayToRow(int display, CString* groupText) const {
    if (display < 0 || display >= static_cast<int>(m_display.size()))
        return -1;
    if (groupText)
        *groupText = m_display[display].second;
    return m_display[display].first;
}

int CRecordListModel::RowToDisplay(int row) const {
    for (size_t i = 0; i < m_display.size(); ++i) {
        if (m_display[i].first == row)
            return static_cast<int>(i);
    }
    // Sub-rows have no line in m_display, so -1 is a normal answer for them and not only for a bad
    // index.
    return -1;
}

CString CRecordListModel::GetCellText(int display, int column) const {
    CString group;
    int row = DisplayToRow(display, &group);
    // A group heading has its text in column 0 and blanks in the others.
    if (row < 0)
        return column == 0 ? group : CString();
    const Row& item = m_rows[row];
    return column >= 0 && column < static_cast<int>(item.cells.size()) ? item.cells[column] : CString();
}

bool CRecordListModel::IsCellEditable(int display, int column) const {
    return GetCellEditor(display, column) != CellEditor::None;
}

// Gives the stored value, unlike GetCellText, which gives the translated, masked or option text on
// show. Editors and ChooseCellEditor need the stored one.
CString CRecordListModel::GetCellValue(int display, int column) const {
    int row = DisplayToRow(display);
    if (row < 0 || column < 0 || column >= static_cast<int>(m_columns.size()) || !m_rows[row].data)
        return CString();
    return m_rows[row].data->GetValue(m_columns[column].name);
}

CellEditor CRecordListModel::GetCellEditor(int display, int column) const {
    int row = DisplayToRow(display);
    if (row < 0 || column < 0 || column >= static_cast<int>(m_columns.size()))
        return CellEditor::None;
    ISysDBGridField* field = m_columns[column].field;
    if (!field || !field->GetAllowEdit())
        return CellEditor::None;
    return ChooseCellEditor(field, GetCellValue(display, column));
}

// Picks the editor again from the value now stored, works out the value to store and the text to
// show, then writes both. It returns false with the row unchanged when the cell is not editable or
// the text names no option.
bool CRecordListModel::CommitCellText(int display, int column, const CString& text) {
    CellEditor editor = GetCellEditor(display, column);
    if (editor == CellEditor::None)
        return false;
    int row = DisplayToRow(display);
    Row& item = m_rows[row];
    CString value = text, shown = text;
    switch (editor) {
        case CellEditor::Bool:
            value = shown = COXStringHelper::ParseINT(text) != 0 ? L"1" : L"0";
            break;
        case CellEditor::Choice: {
            ChoiceColumn& choice = ChoiceOf(column);
            INT_PTR found = -1;
            // Labels are compared exactly, with case, and the first match wins. With Open as 3 and
            // Closed as 5, the text "Closed" stores "5" while the cell goes on showing "Closed".
            for (INT_PTR i = 0; i < choice.labels.GetSize() && found < 0; ++i) {
                if (choice.labels[i] == text)
                    found = i;
            }
            if (found < 0 || found >= choice.values.GetSize())
                return false;
            value.Format(L"%u", choice.values[found]);
            break;
        }
        case CellEditor::Mask: {
            BCGPListCtrl::CMaskFormat mask = MaskOf(m_columns[column].field);
            value = mask.Value(text);
            // The shown text is made from the stored value and not from what was typed, so the
            // cell reads the same as when MakeRow builds it later.
            shown = mask.Display(value);
            break;
        }
        case CellEditor::Time:
        case CellEditor::Date: {
            // A time edit keeps the date part of a date-time value, a date edit its time part.
            CString old = item.data->GetValue(m_columns[column].name);
            // If the old value is "D 10:30", the time "11:45" gives "D 11:45" and the date "E"
            // gives "E 10:30". Text with a blank of its own is taken whole, and so is any text
            // when the old value has no blank.
            int space = old.Find(L' ');
            if (space > 0 && text.Find(L' ') < 0)
                value = shown =
                    editor == CellEditor::Time ? old.Left(space + 1) + text : text + old.Mid(space);
            break;
        }
        default:
            break;
    }
    COXListHandler* handler = GetHandler();
    // Must come before SetAt, while the row's object still holds the value from before this edit.
    if (handler)
        handler->KeepRowAsRead(item.data);
    item.data->SetAt(m_columns[column].name, value);
    // Only this cell is refreshed; images, colours and the other cells stay as they were.
    // UpdateListItemRecordRow is the path that builds the whole row again.
    item.cells[column] = OneLine(shown);
    // An edited row is saved by the list's save action.
    if (handler)
        handler->SetRecordModify(item.data);
    if (GetRecordListSink())
        GetRecordListSink()->OnRowChanged(row);
    return true;
}

void CRecordListModel::SetCurrentRow(int row) {
    m_current = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
}

void CRecordListModel::SetSelectedRows(const std::vector<int>& rows) {
    m_selected.clear();
    // The flags drop repeated rows without searching the selection, and the given order is kept:
    // with five rows, 3, 1, 3, 99 becomes 3, 1.
    std::vector<char> taken(m_rows.size(), 0);
    for (int row : rows) {
        if (row >= 0 && row < static_cast<int>(m_rows.size()) && !taken[row]) {
            taken[row] = 1;
            m_selected.push_back(row);
        }
    }
}

void CRecordListModel::SetColumnWidth(int column, int width) {
    if (column >= 0 && column < static_cast<int>(m_columns.size()) && width > 0)
        m_columns[column].width = width;
}

// An empty result means that the saved order does not fit the columns and the plan's own order
// applies. This happens when a saved name has no column or a column is not named: a saved A,B
// against columns A, B, C gives an empty result.
std::vector<int> CRecordListModel::GetColumnOrder() const {
    std::vector<int> order;
    std::vector<bool> placed(m_columns.size(), false);
    for (const CString& name : m_columnOrder) {
        int column = -1;
        // The placed test lets two columns with the same name each take one of the saved names
        // instead of both finding the first column.
        for (size_t i = 0; i < m_columns.size() && column < 0; ++i)
            if (!placed[i] && m_columns[i].name.CompareNoCase(name) == 0)
                column = static_cast<int>(i);
        if (column < 0)
            return {};
        placed[column] = true;
        order.push_back(column);
    }
    if (order.size() != m_columns.size())
        return {};
    return order;
}

// The order is kept as field names because column indexes may differ once the columns are built
// again. Indexes out of range are skipped.
void CRecordListModel::SetColumnOrder(const std::vector<int>& order) {
    m_columnOrder.clear();
    for (int column : order)
        if (column >= 0 && column < static_cast<int>(m_columns.size()))
            m_columnOrder.push_back(m_columns[column].name);
}

int CRecordListModel::SaveDBGridListState() {
    COXListHandler* handler = GetHandler();
    if (!handler)
        return 1;
    // Widths are written for all named columns, changed or not.
    for (const CGridColumn& column : m_columns)
        if (!column.name.IsEmpty())
            handler->SetDBGridUserSettings(WidthKey(column.name), column.width);
    // Written as one comma-separated text such as "B,A,C", the form InitializeListCtrl splits
    // again. An empty order writes nothing, so a setting stored earlier is left alone.
    if (!m_columnOrder.empty()) {
        CString order;
        for (const CString& name : m_columnOrder)
            order += (order.IsEmpty() ? L"" : L",") + name;
        handler->SetDBGridUserSettings(L"COLUMNORDER", order);
    }
    return 1;
}

// Adds to out without clearing it. The indexes in m_selected are used unchecked here, so code that
// removes rows must also clear or correct the selection, as the delete methods do.
int CRecordListModel::GetSelectedRowData(CArray<COXObject*>& out) {
    for (int row : m_selected)
        out.Add(m_rows[row].data);
    return static_cast<int>(m_selected.size());
}

// Goes by the current row and not by m_selected, so it can return null while rows are selected,
// for instance after SelectListCtrlAllItems on a fresh list.
COXObject* CRecordListModel::GetSelectedRowData() {
    return m_current >= 0 ? m_rows[m_current].data : nullptr;
}

int CRecordListModel::InitializeListCtrl(ISysDBGrid* grid) {
    // The old rows go first, because their cells are laid out for the old columns and would no
    // longer match the new ones by index.
    DeleteListAllRecords();
    COXBaseListCtrl::InitializeListCtrl(grid);
    m_columns = BuildColumnPlan(grid, GetHandler(), GetListHeaderImages(), &m_imageColumn);
    for (size_t i = 0; i < m_columns.size(); ++i)
        MapFieldColumn(m_columns[i].field, static_cast<int>(i));
    m_columnOrder.clear();
    CString order;
    if (GetHandler() && GetHandler()->GetDBGridUserSettings(L"COLUMNORDER", order)) {
        CStringArray names;
        COXStringHelper::Split(order, L",", names);
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            m_columnOrder.push_back(names[i]);
    }
    // Cached options belong to the old columns; emptying them makes ChoiceOf load again for
    // whatever field now has that index.
    m_choices.assign(m_columns.size(), ChoiceColumn());
    m_rowKeys.clear();
    m_groupColumn = -1;
    m_sortMarker = grid && grid->GetSortMarker();
    m_sortColumn = -1;
    m_sortAscending = true;
    CString orderField, orderMethod;
    COXListHandler* handler = GetHandler();
    // The sort stored for the user wins over the grid's own ORDER BY. Without a stored field the
    // first term of the grid's order is used, which sets the direction as well.
    if (handler && handler->GetDBGridUserSettings(L"ORDERBYFIELD", orderField) && !orderField.IsEmpty()) {
        handler->GetDBGridUserSettings(L"ORDERBYMETHOD", orderMethod);
        m_sortAscending = COXStringHelper::ParseINT(orderMethod) != 0;
    } else if (grid) {
        ParseFirstOrderTerm(grid->GetOrderByFields(), orderField, m_sortAscending);
    }
    if (!orderField.IsEmpty())
        m_sortColumn = GetDBGridFieldColumn(orderField);
    // Grouping exists for style 3 only. The first listed field that has a column becomes the group
    // column and the rest are ignored; -1 makes RebuildDisplay list the rows without headings.
    if (grid && grid->GetGridStyle() == 3) {
        CStringArray names;
        COXStringHelper::Split(grid->GetGroupFields(), L",", names);
        for (INT_PTR i = 0; i < names.GetSize() && m_groupColumn < 0; ++i) {
            CString name = names[i];
            name.Trim();
            if (!name.IsEmpty())
                m_groupColumn = GetDBGridFieldColumn(name);
        }
    }
    return 1;
}

// Drops the pointers to the rows' COXObjects without deleting the objects. All the state that
// refers to rows by index, key or display line is emptied before the sink is told, so a sink that
// reads back finds an empty list.
int CRecordListModel::DeleteListAllRecords() {
    m_rows.clear();
    m_rowByIdsValid = false;
    m_rowKeys.clear();
    m_display.clear();
    m_selected.clear();
    m_current = -1;
    if (GetRecordListSink())
        GetRecordListSink()->OnRowsCleared();
    return 1;
}

// Changes the selection alone: the current row stays as it was and the sink is not told.
int CRecordListModel::SelectListCtrlAllItems() {
    m_selected.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_selected.push_back(static_cast<int>(i));
    return 1;
}

int CRecordListModel::UnSelectListCtrlAllItems() {
    m_selected.clear();
    return 1;
}

int CRecordListModel::GetGridListSelectedCount() {
    return static_cast<int>(m_selected.size());
}

int CRecordListModel::GetGridListItemCount() {
    return static_cast<int>(m_rows.size());
}

// Replaces the whole selection with one row and tells the sink, unlike SelectListCtrlItem, which
// adds to the selection and tells nobody. A bad index changes nothing and returns 0.
int CRecordListModel::SetGridListSelectedItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return 0;
    m_selected.assign(1, index);
    m_current = index;
    if (GetRecordListSink())
        GetRecordListSink()->OnSelectionSetByHandler();
    return 1;
}

int CRecordListModel::GetGridListSelectedItem() {
    // No current row reads as 0, the same answer as for the first row. GetSelectedRowData, which
    // returns null without a current row, tells the two cases apart.
    return m_current < 0 ? 0 : m_current;
}

int CRecordListModel::GetListAllRowData(CArray<COXObject*>& out) {
    for (const Row& row : m_rows)
        out.Add(row.data);
    return static_cast<int>(m_rows.size());
}

// Builds one cell per column, so cells and m_columns share their index. Here data is the object
// the row keeps, and record is where the values are read from; an update passes the same object
// for both. The parent is not set here, so each caller must fill it in.
CRecordListModel::Row CRecordListModel::MakeRow(COXObject* data, COXObject& record) {
    Row row;
    row.data = data;
    COXListHandler* handler = GetHandler();
    row.cells.reserve(m_columns.size());
    row.cellImages.assign(m_columns.size(), -1);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        ISysDBGridField* field = m_columns[i].field;
        CString value = record.GetValue(field->GetFieldName());
        // A column read by its own statement (LoadSQL, selected as its display name) shows what
        // that statement read; an edited cell keeps the stored value.
        if (!field->GetAllowEdit() && !field->GetNeedTranslate() && !field->GetLoadSQL().IsEmpty()) {
            const CString display = field->GetDispFieldName();
            CString read;
            // Lookup tells a record without this name from one with an empty value, so the stored
            // value remains when the statement's column is absent.
            if (display.CompareNoCase(field->GetFieldName()) != 0 && record.Lookup(display, read))
                value = read;
        }
        // Editable mask and choice cells get their text here and skip the handler's translation;
        // all other cells go through it when there is a handler.
        if (field->GetAllowEdit() && ChooseCellEditor(field, value) == CellEditor::Mask) {
            row.cells.push_back(MaskOf(field).Display(value));
        } else if (field->GetAllowEdit() && field->GetInputType() == 113) {
            // A choice cell shows the name of its option.
            ChoiceColumn& choice = ChoiceOf(static_cast<int>(i));
            // A value that matches no option shows as a blank cell, while the value itself stays
            // in the record.
            row.cells.push_back(ChoiceLabelOf(choice.labels, choice.values, value));
        } else {
            row.cells.push_back(
                OneLine(handler ? handler->TranslateGridColumnRowValue(data, field, value, 0) : value));
        }
        if (handler && field->GetRowColHasImage())
            row.cellImages[i] = handler->GetGridRowColumnImage(field, &record, 0);
    }
    // Without a handler the row keeps the image, colours and boldness a new Row starts with.
    if (handler) {
        row.image = handler->GetGridRowImage(&record);
        row.textColor = handler->GetGridRowTextColor(&record);
        row.backColor = handler->GetGridRowBkgndColor(&record);
        row.bold = handler->GetGridRowBold(&record);
    }
    return row;
}

// The row keeps its own copy, so the caller's record is free to change afterwards. The returned
// pointer identifies the row and can serve as the parent for CreateTreeListNodeRecord. The display
// lines are not renewed here: the row gets its line at the next RebuildDisplay.
COXObject* CRecordListModel::CreateListItemRecordRow(COXObject& record, int, int select) {
    auto* data = new COXObject(record);
    if (COXListHandler* handler = GetHandler())
        handler->AdoptRowData(data);
    Row row = MakeRow(data, record);
    row.parent = PlaceByParentId(data, record);
    m_rows.push_back(std::move(row));
    m_rowByIdsValid = false;
    if (select)
        SetGridListSelectedItem(static_cast<int>(m_rows.size()) - 1);
    return data;
}

// Works only when the grid names both a row id field and a parent id field. A parent must be added
// before its sub-rows: if a record with parent id 7 comes before the record with id 7, it stays at
// the top level.
COXObject* CRecordListModel::PlaceByParentId(COXObject* data, COXObject& record) {
    ISysDBGrid* grid = GetSysDBGrid();
    if (!grid)
        return nullptr;
    CString rowField = grid->GetRowIDField(), parentField = grid->GetPRowIDField();
    if (rowField.IsEmpty() || parentField.IsEmpty())
        return nullptr;
    CString id = record.GetValue(rowField), parentId = record.GetValue(parentField);
    if (id.IsEmpty() && parentId.IsEmpty())
        return nullptr;
    // The parent is looked up before the row is entered: a row is never its own parent.
    COXObject* parent = nullptr;
    if (!parentId.IsEmpty()) {
        auto found = m_rowKeys.find(parentId.GetString());
        if (found != m_rowKeys.end())
            parent = found->second;
    }
    if (!id.IsEmpty())
        m_rowKeys[id.GetString()] = data;
    return parent;
}

std::vector<int> CRecordListModel::GetSubRows(int row) const {
    std::vector<int> out;
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return out;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Parents are compared by object pointer and not by index, so moving rows does not break
        // the tree. The null test keeps top-level rows out, and only direct children are listed.
        if (m_rows[i].parent && m_rows[i].parent == m_rows[row].data)
            out.push_back(static_cast<int>(i));
    }
    return out;
}

bool CRecordListModel::HasSubRows(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    for (const Row& item : m_rows) {
        // Stops at the first child, so prefer this to GetSubRows when only their presence matters.
        if (item.parent && item.parent == m_rows[row].data)
            return true;
    }
    return false;
}

// The caller names the parent, so the grid's id fields are not consulted and the row's id is not
// entered in m_rowKeys. A null parent makes a top-level row.
COXObject* CRecordListModel::CreateTreeListNodeRecord(COXObject* parentRow, COXObject& record) {
    auto* data = new COXObject(record);
    if (COXListHandler* handler = GetHandler())
        handler->AdoptRowData(data);
    Row row = MakeRow(data, record);
    row.parent = parentRow;
    m_rows.push_back(std::move(row));
    m_rowByIdsValid = false;
    return data;
}

// Needed after rows are added, since m_display holds indexes into m_rows and does not follow them
// by itself. Sub-rows get no line; they are reached through GetSubRows.
void CRecordListModel::RebuildDisplay() {
    m_display.clear();
    std::vector<int> order;
    order.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].parent)
            order.push_back(static_cast<int>(i));
    }
    if (m_groupColumn < 0) {
        for (int row : order)
            m_display.emplace_back(row, CString());
        return;
    }
    // Sorting brings equal group texts together, so one heading per change of text is enough, and
    // a stable sort keeps the rows' order inside a group. Texts B, A, B in rows 0 to 2 give
    // heading A, row 1, heading B, row 0, row 2.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_rows[a].cells[m_groupColumn].Compare(m_rows[b].cells[m_groupColumn]) < 0;
    });
    CString current;
    bool first = true;
    for (int row : order) {
        const CString& key = m_rows[row].cells[m_groupColumn];
        // The flag is needed for a first group with empty text: it equals the initial current and
        // would otherwise get no heading.
        if (first || key != current) {
            m_display.emplace_back(-1, m_columns[m_groupColumn].title + L": " + key);
            current = key;
            first = false;
        }
        m_display.emplace_back(row, CString());
    }
}

CString CRecordListModel::GetGridListFocusCellText() {
    if (m_current < 0 || m_columns.empty())
        return CString();
    // Takes column 0 in the order of m_columns, whatever column order the user has set.
    return m_rows[m_current].cells.empty() ? CString() : m_rows[m_current].cells[0];
}

namespace {

long long IdsKey(int resId, int insId) {
    // Going through unsigned keeps a negative instance id from spreading its sign bits over the
    // resource id in the upper half. Ids 2 and 5 give 0x0000000200000005.
    return (static_cast<long long>(static_cast<unsigned int>(resId)) << 32) |
           static_cast<unsigned int>(insId);
}

bool RowHasIds(const COXObject* data, int resId, int insId) {
    return COXStringHelper::ParseINT(data->GetValue(L"PAM_RESID")) == resId &&
           COXStringHelper::ParseINT(data->GetValue(L"PAM_RESINSTID")) == insId;
}

}  // namespace

void CRecordListModel::RebuildRowByIds() {
    m_rowByIds.clear();
    m_rowByIds.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const COXObject* data = m_rows[i].data;
        // The first row of a pair wins, as a scan from the top finds it.
        m_rowByIds.emplace(IdsKey(COXStringHelper::ParseINT(data->GetValue(L"PAM_RESID")),
                                  COXStringHelper::ParseINT(data->GetValue(L"PAM_RESINSTID"))),
                           static_cast<int>(i));
    }
    m_rowByIdsValid = true;
}

int CRecordListModel::FindRowByResInstID(int resId, int insId) {
    // A row's ids may change in place (a saved new row gets its id): an answer is checked against
    // the row, and a miss or a stale answer on an older index makes it again once.
    bool fresh = false;
    if (!m_rowByIdsValid) {
        RebuildRowByIds();
        fresh = true;
    }
    for (;;) {
        auto found = m_rowByIds.find(IdsKey(resId, insId));
        // The bounds test must stay ahead of RowHasIds, which reads the row at that index.
        if (found != m_rowByIds.end() && found->second < static_cast<int>(m_rows.size()) &&
            RowHasIds(m_rows[found->second].data, resId, insId))
            return found->second;
        // A miss on an index just built is final, which limits the loop to two passes. Asking for
        // ids that no row has therefore costs one full rebuild on each call.
        if (fresh)
            return -1;
        RebuildRowByIds();
        fresh = true;
    }
}

int CRecordListModel::SelectListCtrlItem(int resId, int insId) {
    int row = FindRowByResInstID(resId, insId);
    if (row < 0)
        return 0;
    // Adds the row to the selection once and makes it current, keeping the rows already selected.
    // The sink is not told.
    if (std::find(m_selected.begin(), m_selected.end(), row) == m_selected.end())
        m_selected.push_back(row);
    m_current = row;
    return 1;
}

COXObject* CRecordListModel::GetGridListRowData(int resId, int insId) {
    int row = FindRowByResInstID(resId, insId);
    return row < 0 ? nullptr : m_rows[row].data;
}

// Merges the record into the row's existing object instead of replacing it, so pointers handed out
// earlier and the parent links of sub-rows stay good. Returns 0 when no row has these ids.
int CRecordListModel::UpdateListItemRecordRow(COXObject& record, int resId, int insId) {
    int index = FindRowByResInstID(resId, insId);
    if (index < 0)
        return 0;
    Row& row = m_rows[index];
    // Only the keys the record has change.
    POSITION pos = record.GetStartPosition();
    while (pos) {
        CString key, value;
        record.GetNextAssoc(pos, key, value);
        row.data->SetAt(key, value);
    }
    // The whole row is built again because a changed value may also alter images, colours and
    // translated cells. Boldness and colours set through SetDBGridListRowBold or
    // SetDBGridListRowColor are replaced by this.
    Row fresh = MakeRow(row.data, *row.data);
    // MakeRow leaves the parent unset; without this line an updated sub-row would jump to the top
    // level.
    fresh.parent = row.parent;
    row = std::move(fresh);
    if (GetRecordListSink())
        GetRecordListSink()->OnRowChanged(index);
    return 1;
}

int CRecordListModel::DeleteSelectedListItem() {
    if (m_selected.empty())
        return 0;
    // One pass over the rows and the keys, whatever the number removed.
    std::vector<char> gone(m_rows.size(), 0);
    // These pointers are only compared, to find the parent links and keys that refer to removed
    // rows.
    std::unordered_set<COXObject*> goneData;
    for (int row : m_selected) {
        if (row >= 0 && row < static_cast<int>(m_rows.size()) && !gone[row]) {
            gone[row] = 1;
            goneData.insert(m_rows[row].data);
        }
    }
    // Sub-rows of a removed row go to the top level; its id no longer places rows.
    for (Row& other : m_rows) {
        if (other.parent && goneData.count(other.parent))
            other.parent = nullptr;
    }
    // Erasing makes the iterator invalid, so the loop goes on from the one erase returns.
    for (auto it = m_rowKeys.begin(); it != m_rowKeys.end();)
        it = goneData.count(it->second) ? m_rowKeys.erase(it) : std::next(it);
    size_t kept = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!gone[i]) {
            // With rows 1 and 3 of five removed, row 2 moves to place 1 and row 4 to place 2, then
            // the tail from place 3 is cut. The test avoids moving a row onto itself, which could
            // lose its contents.
            if (kept != i)
                m_rows[kept] = std::move(m_rows[i]);
            ++kept;
        }
    }
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(kept), m_rows.end());
    m_rowByIdsValid = false;
    m_selected.clear();
    m_current = -1;
    RebuildDisplay();
    // Comes after RebuildDisplay, so a sink that reads back finds the new lines. The same call
    // that reports added rows is used here for removed ones.
    if (GetRecordListSink())
        GetRecordListSink()->OnRowsAdded();
    return 1;
}

int CRecordListModel::SetDBGridListRowBold(int resId, int insId, int bold) {
    int row = FindRowByResInstID(resId, insId);
    if (row < 0)
        return 0;
    // Holds until MakeRow builds the row again, for example in UpdateListItemRecordRow.
    m_rows[row].bold = bold;
    if (GetRecordListSink())
        GetRecordListSink()->OnRowChanged(row);
    return 1;
}

// A nonzero isText sets the text colour and zero the background. As with boldness, the colour is
// not written to the record, so it lasts only until the row is built again.
int CRecordListModel::SetDBGridListRowColor(int resId, int insId, int isText, int color) {
    int row = FindRowByResInstID(resId, insId);
    if (row < 0)
        return 0;
    (isText ? m_rows[row].textColor : m_rows[row].backColor) = static_cast<COLORREF>(color);
    if (GetRecordListSink())
        GetRecordListSink()->OnRowChanged(row);
    return 1;
}

// Moves the current row, not the selected ones, by swapping it with its neighbour in m_rows. Row 0
// moved up or the last row moved down returns 0 and changes nothing.
int CRecordListModel::MoveSelectedListItem(int up) {
    int row = m_current;
    int to = up ? row - 1 : row + 1;
    if (row < 0 || to < 0 || to >= static_cast<int>(m_rows.size()))
        return 0;
    std::swap(m_rows[row], m_rows[to]);
    m_rowByIdsValid = false;
    // Makes the selection and the current row follow the moved row; other selected rows are
    // dropped from the selection.
    SetGridListSelectedItem(to);
    RebuildDisplay();
    return 1;
}

// Both callbacks are registered with the handler's cookie, so a handler must be set before this is
// called. Without a handler or a context it returns 0 and registers neither.
int CRecordListModel::RegisterBuildContextCallBack(ISysActInstContext* context) {
    COXListHandler* handler = GetHandler();
    if (!context || !handler)
        return 0;
    context->AddMacroCallback(&COXHandlerBase::MacroCallback, handler->GetCookie());
    context->SetBuildCtxCallback(&COXHandlerBase::BuildContextCallback, handler->GetCookie());
    return 1;
}

}  // namespace GridListCtrl
