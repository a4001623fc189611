// FakeTemplateMetadata: a metadata object (register it under "GUID_OVAPPCOMMODULE") that serves
// resource templates and status dictionaries built from fixture rows, on top of FakeMetadataObject.
//   - AddTemplate builds a CSysResObject from a template row, a table-dictionary row and field
//     rows, as the metadata object loads one; AddResLinks gives it SYSRESLINK rows;
//   - AddStatusDict makes a status dictionary (CSysStatusDict) from (value, name) pairs;
//   - GetResObject / GetResObjectByCode find templates by id or code (without case) at their
//     position; a miss answers null with "no template" in the error text.
// Programs that use it link OvComClient (the descriptor classes). Set up on one thread; the
// lookups may then come from several (a crawler's page threads), and resObjectLookups is read once
// they ended.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "FakeClientServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvComClient/metadata/SysStatusDict.h"

// A bag of the pairs, e.g. Row({{L"FieldName", L"TITLE"}, {L"FieldType", L"0"}}).
inline COXObject Row(std::initializer_list<std::pair<const wchar_t*, CString>> pairs) {
    COXObject row;
    for (const auto& [key, value] : pairs)
        row.SetAt(key, value);
    return row;
}

// A field row: id, name, type (0 string, 1 date, 2 integer, 3 float, 4 long text, 5 bytes) and
// length; further columns with SetAt on the answer.
inline COXObject FieldRow(int id, const wchar_t* name, int type, int length = 0) {
    return Row({{L"FieldID", COXStringHelper::toString(id)},
                {L"FieldName", name},
                {L"FieldType", COXStringHelper::toString(type)},
                {L"FieldLen", COXStringHelper::toString(length)}});
}

class FakeTemplateMetadata : public FakeMetadataObject {
public:
    FakeTemplateMetadata() = default;
    FakeTemplateMetadata(const FakeTemplateMetadata&) = delete;
    FakeTemplateMetadata& operator=(const FakeTemplateMetadata&) = delete;
    ~FakeTemplateMetadata() override {
        for (auto& [key, resObject] : m_templates)
            resObject->Release();
    }

    // A template of the id and code over the table with its key column (empty: none), built from
    // the field rows in order and served at the position; owned by the fake. A template of the
    // same id and position is replaced.
    IResObject* AddTemplate(int resId, const wchar_t* code, const wchar_t* table, const wchar_t* keyField,
                            const std::vector<COXObject>& fields, int position = 0) {
        COXObject row = Row({{L"SYSRESID", COXStringHelper::toString(resId)},
                             {L"SYSRESCODE", code},
                             {L"SYSRESNAME", CString(code) + L" template"},
                             {L"TABLENAME", table}});
        COXObject dict = Row({{L"TABLENAME", table}, {L"KEYFIELDNAME", keyField}});
        return AddTemplate(row, dict, fields, position);
    }
    // The same from a whole template row and table-dictionary row.
    IResObject* AddTemplate(COXObject row, COXObject dict, const std::vector<COXObject>& fields,
                            int position = 0) {
        auto* resObject = new CSysResObject;
        resObject->InitProps(&row);
        resObject->InitTableDict(&dict);
        COXRecordSet rows;
        for (const COXObject& field : fields)
            rows.Add(new COXObject(field));
        resObject->LoadTableFields(&rows);
        auto key = std::make_pair(resObject->GetSYSRESID(), position);
        if (auto it = m_templates.find(key); it != m_templates.end())
            it->second->Release();
        m_templates[key] = resObject;
        return resObject;
    }
    // Gives the template of the id at the position these SYSRESLINK rows.
    void AddResLinks(int resId, const std::vector<COXObject>& links, int position = 0) {
        COXRecordSet rows;
        for (const COXObject& link : links)
            rows.Add(new COXObject(link));
        if (auto it = m_templates.find({resId, position}); it != m_templates.end())
            it->second->LoadResLinks(&rows);
    }
    // A status dictionary of the group whose items are (value, name) pairs; owned by the fake.
    ISysStatusDict* AddStatusDict(int groupId, std::initializer_list<std::pair<int, const wchar_t*>> items) {
        auto& dict = m_statusDicts[groupId];
        dict = std::make_unique<CSysStatusDict>();
        COXObject group = Row({{L"SGROUPID", COXStringHelper::toString(groupId)}});
        dict->InitProps(&group);
        COXRecordSet rows;
        for (const auto& [value, name] : items)
            rows.Add(
                new COXObject(Row({{L"SYSRESID", COXStringHelper::toString(value)}, {L"STATUSNAME", name}})));
        dict->LoadItems(&rows);
        return dict.get();
    }

    IResObject* GetResObject(int resId, int position, CString* error) override {
        {
            std::lock_guard<std::mutex> hold(m_lookupLock);
            ++resObjectLookups;
        }
        auto it = m_templates.find({resId, position});
        if (it != m_templates.end())
            return it->second;
        if (error)
            *error = L"no template";
        return nullptr;
    }
    IResObject* GetResObjectByCode(const wchar_t* code, int position, CString* error) override {
        CString wanted = COXObject::MakeKey(code);
        for (auto& [key, resObject] : m_templates)
            if (key.second == position && COXObject::MakeKey(resObject->GetProp(L"SYSRESCODE")) == wanted)
                return resObject;
        if (error)
            *error = L"no template";
        return nullptr;
    }
    int ReleaseResObjects() override {
        ++releases;
        return 1;
    }
    ISysStatusDict* GetSysStatusDict(int groupId) override {
        auto it = m_statusDicts.find(groupId);
        return it == m_statusDicts.end() ? nullptr : it->second.get();
    }

    int resObjectLookups = 0;
    int releases = 0;

private:
    // (resource id, position) -> template.
    std::map<std::pair<int, int>, CSysResObject*> m_templates;
    std::map<int, std::unique_ptr<CSysStatusDict>> m_statusDicts;
    std::mutex m_lookupLock;
};
