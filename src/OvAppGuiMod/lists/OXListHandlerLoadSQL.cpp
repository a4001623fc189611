// COXListHandler: the load SQL of a grid, text plus the values bound to its placeholders.
#include <unordered_set>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/SqlMarkers.h"
#include "OvAppGuiMod/lists/SqlStatements.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"

namespace GridListCtrl {

namespace {

// The select list with the plain names already selected (compared without case).
struct SelectList {
    // Holds finished items in output order, plain names and whole expressions alike. Expressions
    // are added here directly and are not entered in selected, so only names that went through
    // Mark count as taken.
    CStringArray columns;
    std::unordered_set<std::wstring> selected;

    static std::wstring Key(const CString& name) {
        return std::wstring(COXObject::MakeKey(name).GetString());
    }
    bool IsSelected(const CString& name) const { return selected.count(Key(name)) > 0; }
    void Mark(const CString& name) { selected.insert(Key(name)); }
    // An empty or already selected name is ignored, so callers can offer key, tree and legend
    // fields without testing first.
    void AddName(const CString& name) {
        if (name.IsEmpty() || IsSelected(name))
            return;
        columns.Add(name);
        Mark(name);
    }
};

// Replaces every occurrence of find in text (compared without case) by replacement.
void ReplaceNoCase(CString& text, const CString& find, const wchar_t* replacement) {
    if (find.IsEmpty())
        return;
    // The search runs in an upper-case copy while the pieces are cut from the original, which
    // keeps the case of everything around a match. find must come in upper case already, or it
    // matches nothing.
    CString upper = text;
    upper.MakeUpper();
    CString out;
    int at = 0;
    // With text "a.x=A.y", find "A." and replacement "t.", the matches at 0 and 4 give "t." and
    // then "t.x=t."; the rest "y" is added after the loop, making "t.x=t.y". Replaced text is not
    // searched again.
    while (true) {
        int found = upper.Find(find, at);
        if (found < 0)
            break;
        out += text.Mid(at, found - at);
        out += replacement;
        at = found + find.GetLength();
    }
    out += text.Mid(at);
    text = out;
}

IResObject* GridResObject(ISysDBGrid* grid) {
    IComClientObject* metadata = GetClientObject();
    return grid && metadata ? metadata->GetResObject(grid->GetSysResID(), grid->GetResAtPos(), nullptr)
                            : nullptr;
}

// Such a tree is built by DoSetupTreeListNodeRecords and has no load statement; style 4 with
// method 0 is a tree read through the normal one. The grid must not be null.
bool IsNavigationTree(ISysDBGrid* grid) {
    return grid->GetGridStyle() == 4 && grid->GetAutoTreeMethod() == 1;
}

// The referenced template of a field with RefType 2, when its table, name and key are known.
IResObject* NamedReference(ISysTableField* field, CString& table, CString& nameField, CString& keyField) {
    IComClientObject* metadata = GetClientObject();
    IResObject* ref =
        metadata ? metadata->GetResObject(field->GetRefID(), field->GetRefResAtPos(), nullptr) : nullptr;
    ISysTableDict* dict = ref ? ref->GetTableDict() : nullptr;
    if (!dict)
        return nullptr;
    // The three texts are written before they are tested, so after a null return they may be
    // partly filled and must not be used.
    table = ref->GetTableName();
    nameField = dict->GetNameFieldName();
    keyField = dict->GetKeyFieldName();
    return table.IsEmpty() || nameField.IsEmpty() || keyField.IsEmpty() ? nullptr : ref;
}

}  // namespace

// Builds the statement from the permitted grid fields, then adds condition, grouping and order. An
// empty result means there is nothing to read, and MakeReadJob then makes no job. Building also
// has a side effect: it sets display names and translate settings on the grid's fields.
CBoundSql COXListHandler::GetDBGridListLoadRecordsSQL() {
    CBoundSql out;
    if (!m_grid || IsNavigationTree(m_grid))
        return out;
    // A grid with its own statement gets it unchanged: field permissions, search and sort order
    // below do not touch it.
    if (!m_grid->GetGridSQL().IsEmpty())
        return CBoundSql(m_grid->GetGridSQL());
    IResObject* res = GridResObject(m_grid);
    ISysTableFields* tableFields = res ? res->GetTableFields() : nullptr;
    if (!tableFields)
        return out;
    // In upper case because ReplaceNoCase compares it with an upper-case copy.
    CString prefix = res->GetTableName() + L".";
    prefix.MakeUpper();
    SelectList select;
    // Values are appended only together with the column that holds their placeholders. A column
    // left out must leave its values out too, or every later value would move to the wrong
    // placeholder.
    CStringArray selectValues;
    CArray<ISysDBGridField*>& fields = m_grid->GetFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        ISysDBGridField* field = fields[i];
        // A column the user may not see is not read at all.
        if (!field || !IsFieldPermitted(field))
            continue;
        CString name = field->GetFieldName();
        ISysTableField* tableField = tableFields->GetFieldByName(name);
        CString loadSql = field->GetLoadSQL();
        if (!loadSql.IsEmpty()) {
            CStringArray values;
            // A named marker becomes a bound value looked up in m_presetValues, so its content is
            // not written into the SQL text. An empty marker keeps the default MarkerValue.
            BindSqlMarkers(loadSql, values, [this](const CString& marker) {
                MarkerValue value;
                if (marker.IsEmpty())
                    return value;
                value.kind = MarkerValue::Bind;
                m_presetValues.Lookup(marker, value.text);
                return value;
            });
            CString upper = loadSql;
            upper.MakeUpper();
            // The outer query names the table only by its alias t, so references to it from inside
            // a subquery must use the alias. For table ORDERS, "WHERE C.ID=ORDERS.CID" becomes
            // "WHERE C.ID=t.CID".
            if (upper.Find(prefix, 1) > 0)
                ReplaceNoCase(loadSql, prefix, L"t.");
            CString column;
            // A real table field is read twice: the computed text for display and the stored value
            // under its own name. STATUS gives "(...) AS STATUS_T" and "STATUS", and the grid
            // shows STATUS_T.
            if (tableField) {
                column.Format(L"(%s) AS %s_T", loadSql.GetString(), name.GetString());
                select.columns.Add(column);
                selectValues.Append(values);
                CString display;
                display.Format(L"%s_T", name.GetString());
                field->SetDispFieldName(display);
                select.AddName(name);
            } else if (!select.IsSelected(name)) {
                // With no table field behind it, the computed column takes the field's own name,
                // unless a plain column of that name is already in the list.
                column.Format(L"(%s) AS %s", loadSql.GetString(), name.GetString());
                select.columns.Add(column);
                selectValues.Append(values);
            }
        }
        if (tableField) {
            int position = ExecutePosition();
            // The referenced table can be joined into this statement only when it is read at the
            // position where the statement itself runs.
            if (tableField->GetRefType() == 2 && tableField->GetRefSQLExePos() == position) {
                // Set before the reference is resolved, so both settings stay even when its table,
                // name or key is missing and no display column is added.
                field->SetNeedTranslate(1);
                field->SetTranslateMthd(2);
                CString table, nameField, keyField;
                if (NamedReference(tableField, table, nameField, keyField)) {
                    CString column;
                    // Field CUST_ID referring to table CUST with key ID and name CNAME gives
                    // "(SELECT CNAME FROM CUST WHERE CUST.ID=t.CUST_ID) AS CUST_ID_T".
                    column.Format(L"(SELECT %s FROM %s WHERE %s.%s=t.%s) AS %s_T", nameField.GetString(),
                                  table.GetString(), table.GetString(), keyField.GetString(),
                                  name.GetString(), name.GetString());
                    select.columns.Add(column);
                    CString display;
                    display.Format(L"%s_T", name.GetString());
                    field->SetDispFieldName(display);
                }
            }
            select.AddName(name);
        }
        // The row image is chosen by the legend field, which need not be a column of the grid, so
        // it is read as well if the table has it.
        if (field->GetRowColHasImage() && field->GetRowColLegendMthd() == 1) {
            ISysTableField* legendField = tableFields->GetFieldByName(field->GetRowColLegendField());
            if (legendField)
                select.AddName(field->GetRowColLegendField());
        }
    }
    ISysTableDict* dict = res->GetTableDict();
    CString keyField = dict ? dict->GetKeyFieldName() : CString();
    if (!keyField.IsEmpty() && !m_grid->GetFieldByName(keyField))
        select.AddName(keyField);
    // The nodes are put together from each row's own id and its parent's id, so both are read even
    // when no column shows them.
    if (m_grid->GetGridStyle() == 4 && m_grid->GetAutoTreeMethod() == 0) {
        select.AddName(m_grid->GetRowIDField());
        select.AddName(m_grid->GetPRowIDField());
    }
    // Together with PAM_RESINSTID this identifies the record behind a row; RowKey reads the pair
    // back. Template 12 with key ID adds "12 AS PAM_RESID,ID AS PAM_RESINSTID".
    if (!select.IsSelected(L"PAM_RESID")) {
        CString column;
        column.Format(L"%d AS %s", res->GetSYSRESID(), L"PAM_RESID");
        select.columns.Add(column);
    }
    if (!select.IsSelected(L"PAM_RESINSTID") && !keyField.IsEmpty()) {
        CString column;
        column.Format(L"%s AS %s", keyField.GetString(), L"PAM_RESINSTID");
        select.columns.Add(column);
    }
    CString list;
    for (INT_PTR i = 0; i < select.columns.GetSize(); ++i) {
        if (select.columns[i].IsEmpty())
            continue;
        if (!list.IsEmpty())
            list += L",";
        list += select.columns[i];
    }
    CString query;
    query.Format(L"SELECT %s FROM %s t", list.GetString(), res->GetTableName().GetString());
    // Values must follow the order of the placeholders in the text: those of the select list come
    // first, then those of the condition.
    out.values.Append(selectValues);
    const CBoundSql where = ReadCondition(res, m_currentFilter);
    out.values.Append(where.values);
    if (!where.IsEmpty())
        query += L" WHERE " + where.text;
    if (!m_grid->GetGroupByFields().IsEmpty())
        query += L" GROUP BY " + m_grid->GetGroupByFields();
    CString order;
    // The parent id sorts first and the chosen order applies among rows of one parent. Parent
    // field PID with m_orderBy "NAME DESC" gives " ORDER BY PID ASC ,NAME DESC".
    if (m_grid->GetGridStyle() == 4 && m_grid->GetAutoTreeMethod() == 0 &&
        !m_grid->GetPRowIDField().IsEmpty())
        order = L" ORDER BY " + m_grid->GetPRowIDField() + L" ASC ";
    if (!m_orderBy.IsEmpty()) {
        order = order.IsEmpty() ? CString(L" ORDER BY ") : order + L",";
        order += m_orderBy;
    }
    out.text = query + order;
    return out;
}

// Joins the template's filter with one further condition. Filter "A=1" and search "B=? OR C=?"
// give "A=1 AND (B=? OR C=?)"; without the brackets the OR would let rows past the filter.
CBoundSql COXListHandler::ReadCondition(IResObject* res, const CBoundSql& search) const {
    CBoundSql where(res ? res->GetFilterSQL() : CString());
    // A search takes the place of the grid's own GridSQLWhere; the two are not combined.
    const CBoundSql own =
        !search.IsEmpty() ? search : CBoundSql(m_grid ? m_grid->GetGridSQLWhere() : CString());
    if (!own.IsEmpty()) {
        where.text = where.IsEmpty() ? own.text : where.text + L" AND (" + own.text + L")";
        where.values.Append(own.values);
    }
    return where;
}

// Describes the rows of a grid with its own statement as a condition on the template's key. An
// empty result means that no such condition can be given for these rows. The grid must be set, as
// it is where KeepShownFilter calls this.
CBoundSql COXListHandler::StatementCondition(IResObject* res, COXRecordSet& rows) const {
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    const CString key = dict ? dict->GetKeyFieldName() : CString();
    // Rows of a private database are no rows of the template's table here.
    if (m_accessor || !COXStringHelper::IsSQLName(key) || key.Find(L'.') >= 0)
        return CBoundSql();
    // The export reads the application database itself, and the grid runs its text's first
    // statement only: a text of several, one read elsewhere or one hiding a part behind a comment
    // finds other records.
    if (ExecutePosition() != 1 || m_grid->GetRmtSQLFlag() || HoldsSqlComment(m_grid->GetGridSQL()))
        return CBoundSql();
    CStringArray statements;
    SplitSqlStatements(m_grid->GetGridSQL(), statements);
    // An empty text gives no statement and is turned down here along with a text of several.
    if (statements.GetSize() != 1)
        return CBoundSql();
    // The key column read once: rows without a column list (the communication server's, none
    // read) or a key read twice (a join) name no record of the sheet surely.
    int keys = 0;
    for (int i = 0; i < rows.GetFieldsCount(); ++i)
        if (rows.GetFieldName(i).CompareNoCase(key) == 0)
            ++keys;
    if (keys != 1)
        return CBoundSql();
    CBoundSql out;
    // Key ID and statement "SELECT ID FROM V" give "ID IN (SELECT q.ID FROM (SELECT ID FROM V)
    // q)", with a line break before the bracket that closes the statement. No values are attached,
    // since a grid's own statement is run without any.
    out.text.Format(L"%s IN (SELECT q.%s FROM (%s\n) q)", key.GetString(), key.GetString(),
                    statements[0].GetString());
    return out;
}

// Sets the _T display names and translate settings on the fields without building a statement.
// Returns 1 when the fields were gone through and 0 when there was no table to go by.
int COXListHandler::RecalcDBGridFieldsDispName() {
    if (!m_grid || IsNavigationTree(m_grid))
        return 0;
    IResObject* res = GridResObject(m_grid);
    ISysTableFields* tableFields = res ? res->GetTableFields() : nullptr;
    if (!tableFields)
        return 0;
    CArray<ISysDBGridField*>& fields = m_grid->GetFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        ISysDBGridField* field = fields[i];
        ISysTableField* tableField = field ? tableFields->GetFieldByName(field->GetFieldName()) : nullptr;
        if (!tableField)
            continue;
        CString display;
        display.Format(L"%s_T", field->GetFieldName().GetString());
        if (!field->GetLoadSQL().IsEmpty())
            field->SetDispFieldName(display);
        if (tableField->GetRefType() == 2) {
            field->SetNeedTranslate(1);
            field->SetTranslateMthd(2);
            CString table, nameField, keyField;
            if (NamedReference(tableField, table, nameField, keyField))
                field->SetDispFieldName(display);
        }
    }
    return 1;
}

// An override wins over the grid's own position, and without a grid the position is 1. Reads and
// the tests on references both ask here, so they agree on where the statement runs.
int COXListHandler::ExecutePosition() const {
    return m_positionOverrideFlag ? m_positionOverride : (m_grid ? m_grid->GetSQLExePos() : 1);
}

}  // namespace GridListCtrl
