// COXSQLBuilder: the SQL builder (ISQLBuilder). The module keeps one instance, registered under
// "GUID_WHATSQLBUILDER"; tests may make their own. It runs no SQL itself but for two reads through
// the SQL client: the new id of a further template (insert) and the stored XML value of a save-to
// target (update). Templates and their referred and save-to templates come from the metadata
// object (GetClientObject); texts from the language package, section "APPCOMCLIENT".
//
// Literals: every text value is written with COXStringHelper::QuoteSQLString for the kind (the
// "%" and "_" of a LIKE value keep their meaning); integer and floating-point values as their
// parsed numbers (an empty or blank one as NULL); dates normalised to "%Y-%m-%d %H:%M:%S" (an unreadable date
// becomes now), written as cdate(...) on Access and To_Date(...) on Oracle. Strings are fitted to FieldLen:
// characters on Access and MySQL, bytes counting 2 for every non-ASCII character on the other
// kinds but SQLite, which keeps them whole.
//
// Thread safety: the reserved-word bag is filled by the constructor and only read afterwards, so
// any thread may call it.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComClient/services/ISQLBuilder.h"

class COXSQLBuilder : public ISQLBuilder, public CObject {
public:
    // Fills the reserved-word bag.
    COXSQLBuilder();
    COXSQLBuilder(const COXSQLBuilder&) = delete;
    COXSQLBuilder& operator=(const COXSQLBuilder&) = delete;
    ~COXSQLBuilder() override;

    int BuildInsertSQL(IResObject* resObject, int kind, COXObject* values, int recordId,
                       CArray<EXESQLITEM*>* batch) override;
    int BuildBoundInsertSQL(IResObject* resObject, int kind, COXObject* values, int recordId,
                            CArray<EXESQLITEM*>* batch) override;
    int BuildKeyedInsertSQL(IResObject* resObject, const std::shared_ptr<const CResWritePlan>& plan, int kind,
                            COXObject* values, CArray<EXESQLITEM*>* batch, INT_PTR* keyIndex) override;
    int BuildKeyedInsertViews(IResObject* resObject, const std::shared_ptr<const CResWritePlan>& plan,
                              int kind, COXObject* values, CString* sql,
                              std::vector<std::wstring_view>* views, INT_PTR* keyIndex) override;
    int BuildUpdateSQL(IResObject* resObject, int kind, COXObject* values, CArray<EXESQLITEM*>* batch,
                       const wchar_t* where) override;
    int BuildSelectSQL(IResObject* resObject, int kind, int position, CArray<EXESQLITEM*>* batch,
                       const wchar_t* where, CStringArray* names) override;
    CString BuildDeleteSQL(IResObject* resObject, int kind, const wchar_t* where) override;
    int BuildWhere(ISysTableField* field, int kind, const wchar_t* value, int op, CString* condition,
                   CString* error) override;
    int BuildWhere(ISysTableField* field, int kind, const wchar_t* value, int op, CString* condition,
                   CStringArray* values, CString* error) override;
    int BuildStartsWith(ISysTableField* field, int kind, const wchar_t* prefix, CString* condition,
                        CStringArray* values) override;
    CString JoinWhere(IResObject* resObject, int kind, COXObject* values) override;
    CString BuildDateCompare(const wchar_t* field, const wchar_t* op, const wchar_t* date) override;
    int BuildTableDDL(IResObject* resObject, int kind, CArray<EXESQLITEM*>* batch, CString* error) override;
    CString BuildColumnDef(ISysTableField* field, int kind) override;
    CString BuildIndexDDL(ISysTableField* field, const wchar_t* table, const wchar_t* key) override;
    CString GetFieldTypeName(int type, int kind) override;
    int IsKeepWord(const wchar_t* word) override;

private:
    // Save-to fields into values; forUpdate: present empty values count, and an XML target the bag
    // lacks is read from the database. Collects the further templates, each once. logicFields,
    // when given, are the template's logic fields, read already.
    void ApplySaveToFields(IResObject* resObject, int kind, COXObject* values, bool forUpdate,
                           CArray<IResObject*>& further, CArray<ISysTableField*>* logicFields = nullptr);
    // keyIndex (bound only): the key's bound value is left for the caller and its index put there;
    // 0 when the record needs more than the one statement. keyedPlan: the plan the caller read.
    int BuildInsert(IResObject* resObject, int kind, COXObject* values, int recordId,
                    CArray<EXESQLITEM*>* batch, CArray<IResObject*>& building, bool bound,
                    INT_PTR* keyIndex = nullptr,
                    const std::shared_ptr<const CResWritePlan>* keyedPlan = nullptr);
    int BuildUpdate(IResObject* resObject, int kind, COXObject* values, CArray<EXESQLITEM*>* batch,
                    const wchar_t* where, CArray<IResObject*>& building);
    // The JoinWhere of the template's primary fields; empty when one of them has no value.
    CString KeyWhere(IResObject* resObject, int kind, COXObject* values);

    // Reserved word -> "1".
    COXObject m_keepWords;
};
