// CResWritePlan: what the record writes read of a resource template, read once: the table, key and
// flags of the template and its dictionary, and each field's name, type and flags in dictionary
// order. A template keeps its plan (IResObject::GetWritePlan) and makes it again when the template,
// its dictionary, its field list or one of its fields changed since: the plan holds the change
// counts (the descriptors' GetChangeCount) and the field list it was read at, taken before reading.
// Header-only, so that the services build and check plans without linking the metadata module.
//
// A plan is never changed once made; it is shared, and stays valid while held. IsCurrent reads the
// counts under each object's lock, as the getters read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"

class CResWritePlan {
public:
    struct Field {
        ISysTableField* field = nullptr;  // for what the plan does not hold (messages, conditions)
        CString name;                     // FieldName
        COXObject::MadeKey key;           // name as a record's bag keys it
        CString defaultValue;             // DefaultValue
        CString autoCodeTemplate;         // AutoCodeTempl, read for a code field (AutoValueMethod 4)
        int type = 0;                     // FieldType
        int length = 0;                   // FieldLen
        int autoValueMethod = 0;
        int refType = 0;
        int refId = 0;
        bool logic = false;
        bool readonly = false;
        bool primary = false;
        bool notNull = false;
        bool checkExist = false;
    };

    // Reads the template. The counts come first, so that a change made while it reads makes the
    // plan out of date at once.
    static std::shared_ptr<const CResWritePlan> Make(IResObject& res) {
        auto plan = std::make_shared<CResWritePlan>();
        plan->m_stamp = Stamp::Of(res);
        plan->resId = res.GetSYSRESID();
        plan->tableName = res.GetTableName();
        plan->disableCheckExist = res.GetDisableCheckExist() != 0;
        if (ISysTableDict* dict = res.GetTableDict()) {
            plan->dictTableName = dict->GetTableName();
            plan->keyField = dict->GetKeyFieldName();
            plan->logInsert = dict->GetLoginsertFlag() != 0;
        }
        for (ISysTableField* field : plan->m_stamp.fields) {
            Field& one = plan->fields.emplace_back();
            one.field = field;
            if (!field)
                continue;
            one.name = field->GetFieldName();
            one.key = COXObject::MadeKey(one.name);
            one.defaultValue = field->GetDefaultValue();
            one.type = field->GetFieldType();
            one.length = field->GetFieldLen();
            one.autoValueMethod = field->GetAutoValueMethod();
            if (one.autoValueMethod == 4)
                one.autoCodeTemplate = field->GetAutoCodeTempl();
            one.refType = field->GetRefType();
            one.refId = field->GetRefID();
            one.logic = field->GetLogicFlag() != 0;
            one.readonly = field->GetReadonly() != 0;
            one.primary = field->GetPrimaryFlag() != 0;
            one.notNull = field->GetIsNotNull() != 0;
            one.checkExist = field->GetChkExistFlag() != 0;
        }
        plan->resIdText = CString::FromUtf8(std::to_string(plan->resId).c_str());
        plan->keyFieldKey = COXObject::MadeKey(plan->keyField);
        for (size_t at = 0; at < plan->fields.size(); ++at) {
            const Field& one = plan->fields[at];
            if (!one.field)
                continue;
            if (one.autoValueMethod != 0)
                plan->autoValued.push_back(at);
            if (one.notNull && !one.primary && !one.logic)
                plan->notNullChecked.push_back(at);
            if ((one.type == 1 || one.type == 2 || one.type == 3) && !one.logic)
                plan->converted.push_back(at);
            if (one.refType != 0 && one.refId > 0)
                plan->referencing.push_back(at);
            if (one.checkExist && !one.primary)
                plan->duplicateChecked.push_back(at);
        }
        return plan;
    }

    // True while nothing the plan read has changed.
    bool IsCurrent(IResObject& res) const { return m_stamp.Matches(res); }

    int resId = 0;          // SYSRESID
    CString tableName;      // the template's TableName
    CString dictTableName;  // the dictionary's TableName
    CString keyField;       // the dictionary's KeyFieldName
    bool disableCheckExist = false;
    bool logInsert = false;          // the dictionary's LoginsertFlag
    std::vector<Field> fields;       // in dictionary order; a null entry of the list stays null here
    CString resIdText;               // resId's digits
    COXObject::MadeKey keyFieldKey;  // keyField as a record's bag keys it
    // The places in fields, in their order, of the fields a step of a write reads, so that a step
    // none of the template's fields asks for skips its loop: an automatic value; not null, neither
    // key nor logic; a date or number, not logic; a reference (refType and refId above 0); checked
    // for duplicates, not the key.
    std::vector<size_t> autoValued, notNullChecked, converted, referencing, duplicateChecked;

    // The table a statement names: the dictionary's, else the template's.
    const CString& StatementTable() const { return dictTableName.IsEmpty() ? tableName : dictTableName; }

private:
    struct Stamp {
        unsigned long long res = 0, dict = 0, list = 0;
        std::vector<ISysTableField*> fields;
        std::vector<unsigned long long> fieldCounts;

        static Stamp Of(IResObject& res) {
            Stamp stamp;
            stamp.res = res.GetChangeCount();
            ISysTableDict* dict = res.GetTableDict();
            stamp.dict = dict ? dict->GetChangeCount() : 0;
            ISysTableFields* collection = res.GetTableFields();
            stamp.list = collection ? collection->GetChangeCount() : 0;
            if (CArray<ISysTableField*>* list = collection ? collection->GetFields() : nullptr) {
                stamp.fields.assign(list->GetData(), list->GetData() + list->GetSize());
                stamp.fieldCounts.reserve(stamp.fields.size());
                for (ISysTableField* field : stamp.fields)
                    stamp.fieldCounts.push_back(field ? field->GetChangeCount() : 0);
            }
            return stamp;
        }
        bool Matches(IResObject& res) const {
            ISysTableDict* dict = res.GetTableDict();
            ISysTableFields* collection = res.GetTableFields();
            CArray<ISysTableField*>* list = collection ? collection->GetFields() : nullptr;
            const size_t size = list ? static_cast<size_t>(list->GetSize()) : 0;
            if (res.GetChangeCount() != this->res || (dict ? dict->GetChangeCount() : 0) != this->dict ||
                (collection ? collection->GetChangeCount() : 0) != this->list || size != fields.size())
                return false;
            for (size_t i = 0; i < size; ++i) {
                ISysTableField* field = list->GetAt(static_cast<INT_PTR>(i));
                if (field != fields[i] || (field ? field->GetChangeCount() : 0) != fieldCounts[i])
                    return false;
            }
            return true;
        }
    };
    Stamp m_stamp;
};
