// ISQLBuilder: the SQL text builder, registered under "GUID_WHATSQLBUILDER" and found by
// GetSQLBuilder. It turns a resource template (its table dictionary and fields) and a bag of
// values into SQL for one database kind (DBCONNINFO's numbers: 0 Access, 1 SQL Server, 2 Oracle,
// 3 MySQL, 4 SQLite, 5 Sybase). Field types: 0 string, 1 date and time, 2 integer, 3 floating
// point, 4 long text, 5 bytes.
// Batches belong to the caller: the builder only appends items made with new, which the caller
// deletes. Every text literal is written with COXStringHelper::QuoteSQLString for the kind.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;
class CResWritePlan;
class IResObject;
class ISysTableField;
struct EXESQLITEM;

class ISQLBuilder {
public:
    virtual ~ISQLBuilder();

    // Appends the INSERT of the record (the key column takes recordId) and the long-value writes,
    // then the inserts of the further templates that save-to fields name, each with a new id.
    // Values may gain defaults and save-to values. 0 without a template or fields, or when a
    // further template's new id cannot be had.
    virtual int BuildInsertSQL(IResObject* resObject, int kind, COXObject* values, int recordId,
                               CArray<EXESQLITEM*>* batch) = 0;
    // The same batch with "?" in the INSERTs in place of the texts, integers, the key and (SQLite,
    // MySQL) dates, their values in the items' VALUES, so that the statement text of a template
    // stays the same from record to record. For a connection of this process only: the remote
    // batch carries no bound values.
    virtual int BuildBoundInsertSQL(IResObject* resObject, int kind, COXObject* values, int recordId,
                                    CArray<EXESQLITEM*>* batch) = 0;
    // The bound INSERT alone, made before the record's id is known: its key column's value is the
    // bound value at *keyIndex of the item's VALUES, for the caller to set to the id. 0, appending
    // nothing, when the record needs its id elsewhere or more than that one statement (save-to
    // fields, values written after the statement, a key column that is no bound integer): the
    // caller then builds with BuildBoundInsertSQL once it has the id. plan: the template's write plan
    // as the caller read it.
    virtual int BuildKeyedInsertSQL(IResObject* resObject, const std::shared_ptr<const CResWritePlan>& plan,
                                    int kind, COXObject* values, CArray<EXESQLITEM*>* batch,
                                    INT_PTR* keyIndex) {
        (void)resObject;
        (void)plan;
        (void)kind;
        (void)values;
        (void)batch;
        (void)keyIndex;
        return 0;
    }
    // The keyed INSERT of BuildKeyedInsertSQL without copies, for SQLite, when this thread's last
    // keyed INSERT was of this plan and wrote the same columns and every value it binds is a text
    // bound as the record holds it: sql set to the statement, views to the record's texts in
    // placeholder order (valid while the record's bag is unchanged), the key's left empty at
    // *keyIndex. 0, with sql untouched, otherwise: the caller then builds with BuildKeyedInsertSQL.
    virtual int BuildKeyedInsertViews(IResObject* resObject, const std::shared_ptr<const CResWritePlan>& plan,
                                      int kind, COXObject* values, CString* sql,
                                      std::vector<std::wstring_view>* views, INT_PTR* keyIndex) {
        (void)resObject;
        (void)plan;
        (void)kind;
        (void)values;
        (void)sql;
        (void)views;
        (void)keyIndex;
        return 0;
    }
    // Appends the UPDATE of the fields present in values (where: the condition, may be empty),
    // the long-value writes and the updates of the further templates. 0 without a template or
    // fields.
    virtual int BuildUpdateSQL(IResObject* resObject, int kind, COXObject* values, CArray<EXESQLITEM*>* batch,
                               const wchar_t* where) = 0;
    // Puts the SELECT of the fields (names: the fields to read, null for all) first in the batch,
    // and appends the items that read long texts (Oracle) and referred names of other positions
    // ("@FIELD@" macros filled from the main row). 0 without fields or when nothing is selected.
    virtual int BuildSelectSQL(IResObject* resObject, int kind, int position, CArray<EXESQLITEM*>* batch,
                               const wchar_t* where, CStringArray* names) = 0;
    // "DELETE FROM <table> WHERE <where>"; empty text without a template.
    virtual CString BuildDeleteSQL(IResObject* resObject, int kind, const wchar_t* where) = 0;
    // One condition on the field: op 0 =, 1 <, 2 >, 3 <=, 4 >=, 5 LIKE %value%, 6 IN (the value's
    // comma-separated pieces). 1 with *condition set (another op leaves it); 0 for an empty value
    // (with the text in *error when error is not null) or a field type outside 0..5. A string
    // compared with = is cut to the column as an insert cuts it, so it finds the row it was stored in.
    virtual int BuildWhere(ISysTableField* field, int kind, const wchar_t* value, int op, CString* condition,
                           CString* error) = 0;
    // The same condition with "?" in place of each value and the values appended to *values in
    // order: "(F = ?)", "(F LIKE ?)" with "%value%", "(F IN(?,?))"; dates of Access and Oracle as
    // "cdate(?)" and "To_Date(?, 'yyyy-MM-dd HH24:MI:SS')" with the value as "%Y-%m-%d %H:%M:%S".
    virtual int BuildWhere(ISysTableField* field, int kind, const wchar_t* value, int op, CString* condition,
                           CStringArray* values, CString* error) = 0;
    // The texts that start with prefix, every character of it taken as itself: "(F LIKE ? ESCAPE
    // '!')" with "<prefix>%" appended to *values, its "%", "_" and "!" (and "[" on SQL Server and
    // Sybase) escaped by "!". Access and other kinds have no ESCAPE: "(F LIKE ?)" with prefix up to
    // its first "%", "_", "[", "*", "?" or "#". 0, leaving both, for a field that is not a string
    // or long text or nothing left of prefix (no condition narrows the read).
    virtual int BuildStartsWith(ISysTableField* field, int kind, const wchar_t* prefix, CString* condition,
                                CStringArray* values) = 0;
    // "(A=..) AND (B=..)" of the bag's non-empty values that name a field of the template.
    virtual CString JoinWhere(IResObject* resObject, int kind, COXObject* values) = 0;
    // "(<field> <op> <date literal>)" in the dialect of the application database; empty text
    // when an argument is empty.
    virtual CString BuildDateCompare(const wchar_t* field, const wchar_t* op, const wchar_t* date) = 0;
    // Appends the CREATE TABLE and its CREATE INDEX items (no DROP: a table that exists makes the
    // batch fail). 0, appending nothing, without columns or for a reserved word on Access (with
    // the text in *error when error is not null).
    virtual int BuildTableDDL(IResObject* resObject, int kind, CArray<EXESQLITEM*>* batch,
                              CString* error) = 0;
    // "<name> <type>[(<length>)][ PRIMARY KEY]"; empty text for a null field.
    virtual CString BuildColumnDef(ISysTableField* field, int kind) = 0;
    // "CREATE [UNIQUE] INDEX <name> ON <table>(<field>)", the name ColumnIndexName (OXColumnIndexName.h),
    // for a field whose IndexFlag is set (1 plain, 3 plain with the table's key after the field, "(<field>,
    // <key>)", for a column a grid sorts by; other values unique); empty text for a null field, a field
    // without the flag or names that are no SQL names. key may be null or empty (flag 3 is then flag 1).
    virtual CString BuildIndexDDL(ISysTableField* field, const wchar_t* table, const wchar_t* key) = 0;
    // The type name of the field type on the kind; empty text for a type outside 0..5.
    virtual CString GetFieldTypeName(int type, int kind) = 0;
    // 1 when the word, in any case, is one of the 292 reserved words.
    virtual int IsKeepWord(const wchar_t* word) = 0;
};
