// COXSQLBuilder: the INSERT, UPDATE, SELECT and DELETE of a record by its resource template, with
// save-to fields and further templates.
#include <cwctype>
#include <memory>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/ThreadLocal.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/metadata/ResWritePlan.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/OXSQLBuilder.h"
#include "OvComClient/services/OXSQLBuilderText.h"

using namespace SQLBuilderText;

namespace {

using Items = std::vector<std::unique_ptr<EXESQLITEM>>;
using PlanField = CResWritePlan::Field;

// Compares by pointer, so two objects describing the same template count as different. The
// builders use it to keep a template from being visited twice when save-to fields lead back to it.
bool Contains(const CArray<IResObject*>& list, IResObject* resObject) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i] == resObject)
            return true;
    return false;
}

// The statement of this thread's last keyed insert, with the plan, kind and columns it was made for:
// records of one template most often write the same columns.
struct KeyedStatement {
    // Holding the plan keeps its fields alive, so the pointers in columns stay valid and another
    // plan cannot turn up at the same address and match by mistake. A fresh entry has no plan and
    // matches nothing.
    std::shared_ptr<const CResWritePlan> plan;
    int kind = -1;
    std::vector<const PlanField*> columns;
    INT_PTR keyIndex = -1;  // the key's place among columns
    CString sql;
};
// One entry per thread, so it is read and replaced without a lock. BuildInsert fills it and
// BuildKeyedInsertViews only reads it.
thread_local KeyedStatement t_keyedStatement;

// The names as COXObject::MakeKey compares them, without copies.
bool SameName(const CString& a, const CString& b) {
    return EqualsAsciiNoCase(std::wstring_view(a.str()), std::wstring_view(b.str()));
}

// A long text (Oracle) or bytes value written after the statement.
std::unique_ptr<EXESQLITEM> LongValueWrite(const CString& table, const PlanField& field, const CString& where,
                                           const CString& value) {
    auto item = std::make_unique<EXESQLITEM>();
    // 1 marks a value to write, while BuildSelectSQL uses 2 for a long text to read. The item
    // carries table, field and condition instead of a finished SQL text.
    item->SQLTYPE = 1;
    item->TABLENAME = table;
    item->FIELDNAME = field.name;
    item->WHERE = where;
    item->LONGTEXT = value;
    item->IsBinary = field.type == kBytes ? 1 : 0;
    return item;
}

// Bytes never go into the statement text, on any engine; a long text stays out only on Oracle.
// Insert and update both ask here, so the two agree on which values become separate items.
bool WrittenAfterwards(int type, int kind) {
    return type == kBytes || (type == kLongText && kind == kOracle);
}

// Hands ownership over: each pointer is released into the batch, and the emptied holders are
// dropped. Until this call the builders keep their items in Items, so an early return frees them.
void AppendAll(CArray<EXESQLITEM*>* batch, Items& items) {
    for (auto& item : items)
        batch->Add(item.release());
    items.clear();
}

// A number left empty (or blanks) is no number: NULL, never 0.
bool IsEmptyNumber(int type, const CString& value) {
    if (type != kInteger && type != kFloat)
        return false;
    // An empty text passes without entering the loop, and "  " passes because each character is a
    // blank. Text types never get this far, so an empty string stays an empty string and does not
    // become NULL.
    for (wchar_t c : value.view())
        if (!std::iswspace(c))
            return false;
    return true;
}

// The SQL literal of a value for the field's column: a quoted text (strings cut to the column),
// a date (NULL when it does not read as one), an integer or a floating-point number (NULL when
// empty). False for a type that is not written in the statement.
bool ValueLiteral(const PlanField& field, int type, int kind, const CString& value, CString& literal) {
    // Tested before the switch, because the parsing below would otherwise have to make a number
    // out of an empty text.
    if (IsEmptyNumber(type, value)) {
        literal = L"NULL";
        return true;
    }
    switch (type) {
        case kString:
            // The value is cut first and quoted afterwards, so the quote marks do not count
            // towards the column's length and the closing one cannot be cut off.
            literal = Quote(FitString(field.type, field.length, field.name, kind, value), kind);
            return true;
        case kDateTime: {
            CString date = NormaliseDate(value);
            literal = date.IsEmpty()    ? CString(L"NULL")
                      : kind == kOracle ? OracleDate(date)
                                        : Quote(date, kind);
            return true;
        }
        case kInteger:
            literal.Format(L"%d", COXStringHelper::ParseINT(value.GetString()));
            return true;
        case kFloat:
            literal = COXStringHelper::NumberText(COXStringHelper::ParseDOUBLE(value.GetString()));
            return true;
        case kLongText:
            literal = Quote(value, kind);
            return true;
        default:
            // Callers leave the column out of the statement when they get false; it is not an
            // error for them.
            return false;
    }
}

// The bound form of ValueLiteral: "?" with the value in bound, or false with the literal when the
// value is written in the statement (floating-point numbers, NULLs, dates of the engines that
// read a date text only in their own literal).
bool BoundLiteral(const PlanField& field, int type, int kind, const CString& value, CString& literal,
                  CString& bound) {
    // The bound values are kept as texts, so a NULL cannot be told from an empty text there.
    // Returning false makes the caller use ValueLiteral, which writes NULL into the statement.
    if (IsEmptyNumber(type, value))
        return false;
    switch (type) {
        case kString:
            bound = FitString(field.type, field.length, field.name, kind, value);
            break;
        case kLongText:
            bound = value;
            break;
        case kInteger:
            bound = COXStringHelper::toString(COXStringHelper::ParseINT(value.GetString()));
            break;
        case kDateTime:
            if (kind != kSQLite && kind != kMySql)
                return false;
            bound = NormaliseDate(value);
            // An empty date takes the same way as an empty number: false here, then NULL from
            // ValueLiteral.
            if (bound.IsEmpty())
                return false;
            break;
        default:
            return false;
    }
    literal = L"?";
    return true;
}

// Guards the public builders against a null template and one without fields; they return 0 in both
// cases.
bool HasFields(IResObject* resObject) {
    return resObject && !resObject->GetTableFields()->GetFields()->IsEmpty();
}

}  // namespace

// Collects the values of the fields flagged as primary from the record and joins them into a
// condition. The record must hold all of them under the template's own field names.
CString COXSQLBuilder::KeyWhere(IResObject* resObject, int kind, COXObject* values) {
    COXObject keys;
    CArray<ISysTableField*>* fields = resObject->GetTableFields()->GetFields();
    for (INT_PTR i = 0; i < fields->GetSize(); ++i) {
        ISysTableField* field = fields->GetAt(i);
        if (!field || !field->GetPrimaryFlag())
            continue;
        CString name = field->GetFieldName();
        CString value = values->GetValue(name.GetString());
        // One missing part of the key gives an empty condition. With a key of two fields, 7 and an
        // empty one, a condition on the 7 alone could match further rows, so callers take empty as
        // "row not known" and leave the target alone.
        if (value.IsEmpty())
            return CString();
        keys.SetAt(name.GetString(), value.GetString());
    }
    return JoinWhere(resObject, kind, &keys);
}

// Copies the values of logic fields, which have no column in the statement, to the names of the
// fields they are saved to. The record itself is changed, and templates other than resObject that
// receive a value are added once to further, for the caller to build next. An insert passes its
// logic fields already picked out; without that list all the template's fields are gone through
// and filtered here.
void COXSQLBuilder::ApplySaveToFields(IResObject* resObject, int kind, COXObject* values, bool forUpdate,
                                      CArray<IResObject*>& further, CArray<ISysTableField*>* logicFields) {
    IComClientObject* metadata = GetClientObject();
    CArray<ISysTableField*>* fields = logicFields ? logicFields : resObject->GetTableFields()->GetFields();
    // Target field -> the XML bag its save-to values go into, in the order they were made.
    std::vector<std::pair<ISysTableField*, std::unique_ptr<COXObject>>> xmlBags;
    for (INT_PTR i = 0; i < fields->GetSize(); ++i) {
        ISysTableField* field = fields->GetAt(i);
        if (!field || (!logicFields && !field->GetLogicFlag()) || !field->GetSaveToTable())
            continue;
        CString value;
        bool present = values->Lookup(field->GetFieldName().GetString(), value) != 0;
        // An update skips only fields that are absent, so a field given as empty also empties its
        // target. An insert has nothing to clear and skips empty values too.
        if (forUpdate ? !present : value.IsEmpty())
            continue;
        IResObject* target =
            metadata ? metadata->GetResObject(field->GetSaveToResID(), field->GetSaveToResAtPos(), nullptr)
                     : nullptr;
        ISysTableField* targetField =
            target ? target->GetTableFields()->GetFieldByID(field->GetSaveToFieldID()) : nullptr;
        if (!targetField)
            continue;
        // The own template is left out because its statement is built by the caller after this
        // pass and picks up the new values from the record.
        if (target != resObject && !Contains(further, target))
            further.Add(target);
        CString targetName = targetField->GetFieldName();
        // A plain target takes the value directly, so when several fields are saved to the same
        // target the last one in field order stays.
        if (!field->GetValueToXML()) {
            values->SetAt(targetName.GetString(), value.GetString());
            continue;
        }
        COXObject* bag = nullptr;
        // Fields with the same target share one bag. A second bag would replace the first one's
        // text when both are written back.
        for (auto& [owner, held] : xmlBags)
            if (owner == targetField)
                bag = held.get();
        if (!bag) {
            xmlBags.emplace_back(targetField, std::make_unique<COXObject>());
            bag = xmlBags.back().second.get();
            CString current = values->GetValue(targetName.GetString());
            // An update that does not carry the target column reads its present text from the
            // database, so that entries not touched now survive. If the column holds COLOR and the
            // record brings SIZE, the bag starts with COLOR and ends with both. Without a full key
            // or a client the bag starts empty.
            if (current.IsEmpty() && forUpdate) {
                CString keyWhere = KeyWhere(target, kind, values);
                ISQLClient* client = GetSQLClient();
                if (!keyWhere.IsEmpty() && client)
                    current =
                        client->ReadStringField(CString(FormatText(L"SELECT %s FROM %s WHERE %s", targetName,
                                                                   TableOf(target), keyWhere)),
                                                targetName.GetString(), 1, nullptr);
            }
            if (!current.IsEmpty())
                COXStringHelper::ParseProperty(current.GetString(), bag, 0);
        }
        // Set after the stored text was parsed, so the new value wins over an old entry of the
        // same name.
        bag->SetAt(field->GetFieldName().GetString(), value.GetString());
    }
    // The bags become text only after all fields are through, since a later field may still add to
    // an earlier bag.
    for (auto& [targetField, bag] : xmlBags)
        if (bag->GetCount() > 0)
            values->SetAt(targetField->GetFieldName().GetString(),
                          COXStringHelper::toString(bag.get()).GetString());
}

// Writes the values as literals into the statement text. The list of templates being built starts
// empty for each call and is shared by the recursion in BuildInsert.
int COXSQLBuilder::BuildInsertSQL(IResObject* resObject, int kind, COXObject* values, int recordId,
                                  CArray<EXESQLITEM*>* batch) {
    CArray<IResObject*> building;
    return BuildInsert(resObject, kind, values, recordId, batch, building, false);
}

// Same as BuildInsertSQL, but values that can be bound appear as "?" and stand in the item's
// VALUES in the order of their question marks.
int COXSQLBuilder::BuildBoundInsertSQL(IResObject* resObject, int kind, COXObject* values, int recordId,
                                       CArray<EXESQLITEM*>* batch) {
    CArray<IResObject*> building;
    return BuildInsert(resObject, kind, values, recordId, batch, building, true);
}

int COXSQLBuilder::BuildKeyedInsertSQL(IResObject* resObject,
                                       const std::shared_ptr<const CResWritePlan>& plan, int kind,
                                       COXObject* values, CArray<EXESQLITEM*>* batch, INT_PTR* keyIndex) {
    if (!keyIndex)
        return 0;
    CArray<IResObject*> building;
    // The record id is passed as 0 because the caller supplies it later, in the VALUES entry that
    // keyIndex names. Without a plan from the caller, BuildInsert takes the template's own.
    return BuildInsert(resObject, kind, values, 0, batch, building, true, keyIndex, plan ? &plan : nullptr);
}

int COXSQLBuilder::BuildKeyedInsertViews(IResObject* resObject,
                                         const std::shared_ptr<const CResWritePlan>& plan, int kind,
                                         COXObject* values, CString* sql,
                                         std::vector<std::wstring_view>* views, INT_PTR* keyIndex) {
    // Reuses the statement kept by BuildInsert and yields views into the record's own strings, so
    // the record must not change while the views are in use. A return of 0 means the kept
    // statement may not fit this record; views can be partly filled by then and must be ignored.
    // Only SQLite qualifies, because its strings are never cut and need no copy.
    const KeyedStatement& last = ThreadOwn(t_keyedStatement);
    if (!resObject || !plan || !values || !sql || !views || !keyIndex || kind != kSQLite ||
        last.plan != plan || last.kind != kind || plan->keyField.IsEmpty())
        return 0;
    // The columns BuildInsert would write, in its order, each checked against the kept statement's.
    views->clear();
    INT_PTR key = -1;
    size_t column = 0;
    const COXObject& record = *values;
    for (size_t at = 0; at < plan->fields.size(); ++at) {
        const PlanField& field = plan->fields[at];
        // Skips the same fields as BuildInsert does: entries without a field and read-only ones. A
        // logic field is not skipped even if read-only, as BuildInsert also looks at that flag
        // first.
        if (!field.field || (!field.logic && field.readonly))
            continue;
        if (field.logic)
            return 0;  // save-to fields
        // The key's place and field as the build of this plan found them (one bound integer).
        if (static_cast<INT_PTR>(column) == last.keyIndex && column < last.columns.size() &&
            last.columns[column] == &field) {
            // The empty view holds the key's place, so that the views still line up with the
            // question marks.
            key = static_cast<INT_PTR>(column);
            views->emplace_back();
        } else {
            // By the name as the bag keys it: no upper-cased copy looked for.
            const CString* found = record.Find(field.key);
            if (!found) {
                if (!field.defaultValue.IsEmpty())
                    return 0;  // the build writes the default into the record
                continue;
            }
            // A string (whole on SQLite) or a long text is bound as it is; other types are converted.
            if (field.type != kString && field.type != kLongText)
                return 0;
            views->push_back(found->view());
        }
        // Compares place by place, so a field the record has in addition, or one missing in the
        // middle, is noticed at once.
        if (column >= last.columns.size() || last.columns[column] != &field)
            return 0;
        ++column;
    }
    // Catches missing fields at the end. If the kept statement has three columns and the record
    // fills two, column stops at 2 and the match fails.
    if (key < 0 || column != last.columns.size())
        return 0;
    *sql = last.sql;
    *keyIndex = key;
    return 1;
}

int COXSQLBuilder::BuildInsert(IResObject* resObject, int kind, COXObject* values, int recordId,
                               CArray<EXESQLITEM*>* batch, CArray<IResObject*>& building, bool bound,
                               INT_PTR* keyIndex, const std::shared_ptr<const CResWritePlan>* keyedPlan) {
    // The common worker of the insert methods. It sorts the plan's fields, spreads save-to values,
    // builds the statement with its later writes, then calls itself for each further template with
    // the same record. A 0 from a further template comes after this template's items were added,
    // so the batch may be partly filled on failure.
    if (!HasFields(resObject) || !values || !batch)
        return 0;
    building.Add(resObject);
    // The fields' flags as the template's plan read them: the save-to pass needs the logic fields,
    // the statement the others.
    const std::shared_ptr<const CResWritePlan> plan = keyedPlan ? *keyedPlan : resObject->GetWritePlan();
    CArray<ISysTableField*> logicFields;
    std::vector<const PlanField*> written;
    written.reserve(plan->fields.size());
    const PlanField* keyed = nullptr;  // the key column, with keyIndex
    for (const PlanField& field : plan->fields) {
        if (!field.field)
            continue;
        if (field.logic)
            logicFields.Add(field.field);
        else if (!field.readonly)
            written.push_back(&field);
    }
    if (keyIndex) {
        // Save-to fields may ask further ids; a key that is not a bound integer is written in the text.
        if (!bound || !logicFields.IsEmpty() || plan->keyField.IsEmpty())
            return 0;
        int named = 0;
        for (const PlanField* field : written)
            if (SameName(field->name, plan->keyField)) {
                keyed = field;
                ++named;
            }
        // Exactly one written column must be the key. With none there is no place for the caller's
        // id, and with two keyIndex could name only one of them.
        if (named != 1 || keyed->type != kInteger)
            return 0;
    }
    CArray<IResObject*> further;
    if (!logicFields.IsEmpty())
        ApplySaveToFields(resObject, kind, values, false, further, &logicFields);

    const CString& table = plan->StatementTable();
    const CString& key = plan->keyField;
    CString keyWhere;  // made when a value is written after the statement
    // A later write finds its row by key and id, so both must be known beforehand.
    bool canWriteLater = !key.IsEmpty() && recordId > 0;
    CString columns, literals;
    auto insert = std::make_unique<EXESQLITEM>();
    CStringArray& boundValues = insert->VALUES;
    // Sized for the most values possible, so BoundLiteral can write straight into the next free
    // entry. The unused end is cut off after the loop.
    if (bound)
        boundValues.SetSize(static_cast<INT_PTR>(written.size()));
    INT_PTR boundCount = 0;
    Items writes;
    // A keyed insert whose values are all bound joins its columns only when they differ from the
    // thread's last statement.
    std::vector<const PlanField*> keyedColumns;
    // Stays true only while each column of a keyed insert is bound. The names then wait in
    // keyedColumns and no text is joined, which is what makes a repeated insert cheap.
    bool allBound = keyIndex != nullptr;
    if (allBound)
        keyedColumns.reserve(written.size());
    for (const PlanField* planned : written) {
        const PlanField& field = *planned;
        const CString& name = field.name;
        if (planned == keyed) {
            // Left empty for the caller's id.
            *keyIndex = boundCount++;
            if (allBound) {
                keyedColumns.push_back(planned);
                continue;
            }
            if (!columns.IsEmpty()) {
                columns += L',';
                literals += L',';
            }
            columns += name;
            literals += L'?';
            continue;
        }
        const CString* found = values->Find(name.GetString());
        CString own;
        // A new record's number given empty takes the column's default, as one not given does.
        if (!found || (IsEmptyNumber(field.type, *found) && !field.defaultValue.IsEmpty())) {
            // For an integer given as empty with a default of 5, own becomes 5 and is also stored
            // in the record, where save-to templates built later can see it. Without a default, an
            // absent field is left out of the statement, while a number given empty goes on and is
            // written as NULL.
            own = field.defaultValue;
            if (own.IsEmpty())
                continue;
            values->SetAt(name.GetString(), own.GetString());
            found = nullptr;
        }
        // The id passed in replaces whatever key value the record or the default gave. A keyed
        // insert does not reach this, as its key was handled above.
        if (!key.IsEmpty() && SameName(name, key)) {
            own = COXStringHelper::toString(recordId);
            found = nullptr;
        }
        const CString& value = found ? *found : own;
        int type = field.type;
        if (WrittenAfterwards(type, kind)) {
            if (keyIndex)
                return 0;  // its write names the row by the id
            if (canWriteLater) {
                if (keyWhere.IsEmpty())
                    keyWhere = FormatText(L"%s = %d", key, recordId);
                writes.push_back(LongValueWrite(table, field, keyWhere, value));
            }
            continue;
        }
        CString literal;
        // The entry counts only when BoundLiteral succeeds; otherwise the next bound value reuses
        // it. A value neither method can express drops its column.
        if (bound && BoundLiteral(field, type, kind, value, literal, boundValues[boundCount]))
            ++boundCount;
        else if (!ValueLiteral(field, type, kind, value, literal))
            continue;
        else
            allBound = false;
        if (allBound) {
            keyedColumns.push_back(planned);
            continue;
        }
        // The first literal ends the short way: the columns held back are written out before it,
        // to keep the order. With two held columns and then an empty integer, the literals become
        // "?,?,NULL". On later rounds the list is empty and nothing happens here.
        for (const PlanField* held : keyedColumns) {  // those left out until now
            if (!columns.IsEmpty()) {
                columns += L',';
                literals += L',';
            }
            columns += held->name;
            literals += L'?';
        }
        keyedColumns.clear();
        if (!columns.IsEmpty()) {
            columns += L',';
            literals += L',';
        }
        columns += name;
        literals += literal;
    }
    boundValues.SetSize(boundCount);
    if (allBound) {
        KeyedStatement& last = ThreadOwn(t_keyedStatement);
        // The plan is compared by identity and the columns by pointer and order, so a record that
        // fills other fields gets a new statement.
        if (last.plan != plan || last.kind != kind || last.columns != keyedColumns) {
            columns.Empty();
            literals.Empty();
            for (const PlanField* held : keyedColumns) {
                if (!columns.IsEmpty()) {
                    columns += L',';
                    literals += L',';
                }
                columns += held->name;
                literals += L'?';
            }
            // Cleared first, and the plan is set only after the text is complete. If building the
            // text throws, the entry has no plan and cannot match.
            last = KeyedStatement{};
            last.sql.Preallocate(table.GetLength() + columns.GetLength() + literals.GetLength() + 32);
            last.sql += L"INSERT INTO ";
            last.sql += table;
            last.sql += L" (";
            last.sql += columns;
            last.sql += L") VALUES(";
            last.sql += literals;
            last.sql += L')';
            last.plan = plan;
            last.kind = kind;
            last.columns = std::move(keyedColumns);
            // keyIndex counts bound values, which here equals the column's place because every
            // column is bound.
            last.keyIndex = *keyIndex;
        }
        insert->SQL = last.sql;
        batch->Add(insert.release());
    } else if (!columns.IsEmpty() && !literals.IsEmpty()) {
        CString& sql = insert->SQL;
        sql.Preallocate(table.GetLength() + columns.GetLength() + literals.GetLength() + 32);
        sql += L"INSERT INTO ";
        sql += table;
        sql += L" (";
        sql += columns;
        sql += L") VALUES(";
        sql += literals;
        sql += L')';
        batch->Add(insert.release());
    }
    // These writes address the row by its id, so they must follow the insert that creates it.
    AppendAll(batch, writes);

    ISQLClient* client = GetSQLClient();
    for (INT_PTR i = 0; i < further.GetSize(); ++i) {
        IResObject* target = further[i];
        CString targetTable = TableOf(target);
        CString targetKey = KeyFieldOf(target);
        // Skips templates already being built, which ends circles of save-to fields, and those
        // without a table or key name.
        if (Contains(building, target) || targetTable.IsEmpty() || targetKey.IsEmpty())
            continue;
        // Each further row needs an id of its own. Without a client the id is 0, which ends the
        // build as a failure below.
        int id = client
                     ? client->GetNextRecordID(targetTable.GetString(), targetKey.GetString(), 1, nullptr, 0)
                     : 0;
        if (id < 1) {
            g_AppLogger.LogError(L"Build insert SQL: no new record id of table %s field %s", targetTable,
                                 targetKey);
            return 0;
        }
        if (!BuildInsert(target, kind, values, id, batch, building, bound))
            return 0;
    }
    return 1;
}

int COXSQLBuilder::BuildUpdateSQL(IResObject* resObject, int kind, COXObject* values,
                                  CArray<EXESQLITEM*>* batch, const wchar_t* where) {
    CArray<IResObject*> building;
    return BuildUpdate(resObject, kind, values, batch, where, building);
}

// Save-to values are spread first, because the loop below reads the record they are written into.
// Each further template is then updated through its own key condition instead of the where passed
// in.
int COXSQLBuilder::BuildUpdate(IResObject* resObject, int kind, COXObject* values, CArray<EXESQLITEM*>* batch,
                               const wchar_t* where, CArray<IResObject*>& building) {
    if (!HasFields(resObject) || !values || !batch)
        return 0;
    building.Add(resObject);
    CArray<IResObject*> further;
    ApplySaveToFields(resObject, kind, values, true, further);

    const std::shared_ptr<const CResWritePlan> plan = resObject->GetWritePlan();
    const CString& table = plan->StatementTable();
    const CString& key = plan->keyField;
    CString condition(where);
    CString assignments;
    Items writes;
    for (const PlanField& field : plan->fields) {
        if (!field.field || field.readonly || field.logic)
            continue;
        const CString& name = field.name;
        CString value;
        // Only fields the record holds are assigned, so the others keep their stored values. The
        // key is never assigned, even when given.
        if ((!key.IsEmpty() && SameName(name, key)) || !values->Lookup(name.GetString(), value))
            continue;
        int type = field.type;
        if (WrittenAfterwards(type, kind)) {
            writes.push_back(LongValueWrite(table, field, condition, value));
            continue;
        }
        CString literal;
        if (!ValueLiteral(field, type, kind, value, literal))
            continue;
        // The blanks around '=' differ by type, as the statements have always had them.
        CString assignment = type == kInteger    ? L" " + name + L" = " + literal
                             : type == kDateTime ? name + L" = " + literal
                                                 : name + L" =" + literal;
        assignments += assignments.IsEmpty() ? assignment : L"," + assignment;
    }
    // With nothing to assign there is no UPDATE, yet the long values below may still be written.
    if (!assignments.IsEmpty()) {
        auto* update = new EXESQLITEM;
        update->SQL = condition.IsEmpty()
                          ? FormatText(L"UPDATE  %s SET %s ", table, assignments)
                          : FormatText(L"UPDATE  %s SET %s WHERE %s ", table, assignments, condition);
        batch->Add(update);
    }
    AppendAll(batch, writes);

    for (INT_PTR i = 0; i < further.GetSize(); ++i) {
        IResObject* target = further[i];
        if (Contains(building, target))
            continue;
        CString targetWhere = KeyWhere(target, kind, values);
        // A further template whose key is not fully in the record is passed over without an error;
        // only a failed build returns 0.
        if (!targetWhere.IsEmpty() &&
            !BuildUpdate(target, kind, values, batch, targetWhere.GetString(), building))
            return 0;
    }
    return 1;
}

int COXSQLBuilder::BuildSelectSQL(IResObject* resObject, int kind, int position, CArray<EXESQLITEM*>* batch,
                                  const wchar_t* where, CStringArray* names) {
    if (!HasFields(resObject) || !batch)
        return 0;
    ISysTableFields* fieldList = resObject->GetTableFields();
    CArray<ISysTableField*> selected;
    // With names, the fields come in the order of the names; empty and unknown names are ignored
    // and a field named twice is read once. Without names, all fields of the template are taken.
    if (names) {
        for (INT_PTR i = 0; i < names->GetSize(); ++i) {
            ISysTableField* field =
                names->GetAt(i).IsEmpty() ? nullptr : fieldList->GetFieldByName(names->GetAt(i));
            bool seen = false;
            for (INT_PTR j = 0; field && j < selected.GetSize(); ++j)
                seen = seen || selected[j] == field;
            if (field && !seen)
                selected.Add(field);
        }
    } else {
        selected.Copy(*fieldList->GetFields());
    }
    if (selected.IsEmpty())
        return 0;

    CString table = TableOf(resObject);
    CString condition(where);
    CString list;
    Items reads;
    auto select = [&list](const CString& column) { list += list.IsEmpty() ? column : L"," + column; };
    for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
        ISysTableField* field = selected[i];
        // Logic fields are not columns of the table, so selecting them would make the statement
        // fail.
        if (!field || field->GetLogicFlag())
            continue;
        CString name = field->GetFieldName();
        int type = field->GetFieldType();
        // Read by an item of its own, as such a text is also written apart from the statement on
        // Oracle.
        if (type == kLongText && kind == kOracle) {
            auto item = std::make_unique<EXESQLITEM>();
            item->SQLTYPE = 2;
            item->ItemFlag = position;
            item->TABLENAME = table;
            item->FIELDNAME = name;
            item->WHERE = condition;
            reads.push_back(std::move(item));
        } else if (type >= kString && type <= kLongText) {
            // Relies on the numeric order of the type constants. A type outside the range gets no
            // column, though its reference below is still looked at.
            select(name);
        }
        if (field->GetRefType() != 2)
            continue;
        IResObject* referred = field->GetRefResObject();
        if (!referred)
            continue;
        CString refTable = TableOf(referred);
        CString refKey = KeyFieldOf(referred);
        if (refTable.IsEmpty() || refKey.IsEmpty())
            continue;
        CString refName = referred->GetTableDict()->GetNameFieldName();
        // A reference due at the same position is read inside the main statement. For field CUST
        // referring to table C with key ID and name field NAME, the column is "(SELECT NAME FROM C
        // r WHERE r.ID=t.CUST) AS CUST_T". The alias t is the one the main SELECT gives its table.
        if (field->GetRefSQLExePos() == position) {
            select(FormatText(L"(SELECT %s FROM %s r WHERE r.%s=t.%s) AS %s_T", refName, refTable, refKey,
                              name, name));
            continue;
        }
        // A reference at another position becomes its own statement. The value is not known yet,
        // so the field's name stands between @ signs in its place, with quotes unless the type is
        // a number.
        const wchar_t* format = L"SELECT %s AS %s_T FROM %s WHERE %s='@%s@'";
        if (type == kInteger || type == kFloat)
            format = L"SELECT %s AS %s_T FROM %s WHERE %s=@%s@";
        else if (type == kDateTime && kind == kOracle)
            format = L"SELECT %s AS %s_T FROM %s WHERE %s=TO_DATE('@%s@','yyyy-MM-dd HH24:MI:SS')";
        auto item = std::make_unique<EXESQLITEM>();
        item->ItemFlag = field->GetRefSQLExePos();
        item->SQL = FormatText(format, refName, name, refTable, refKey, name);
        reads.push_back(std::move(item));
    }
    AppendAll(batch, reads);
    if (!list.IsEmpty()) {
        auto* main = new EXESQLITEM;
        main->ItemFlag = position;
        main->SQL = FormatText(L"SELECT %s FROM %s t WHERE %s", list, table, condition);
        // Goes to the very front, before the reads just added and before items the batch already
        // held. When only separate reads came out of the fields, there is no main statement and
        // the result is still 1.
        batch->InsertAt(0, main);
    }
    return 1;
}

// Returns the text instead of adding to a batch, and is empty without a template. The engine kind
// plays no part.
CString COXSQLBuilder::BuildDeleteSQL(IResObject* resObject, int, const wchar_t* where) {
    if (!resObject)
        return CString();
    return FormatText(L"DELETE FROM %s WHERE %s", TableOf(resObject), CString(where));
}
