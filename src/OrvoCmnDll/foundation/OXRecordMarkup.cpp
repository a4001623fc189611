/*
 * Answers from a cache of field rules held per site and sheet. The record form only reads the two
 * ids and passes them to the id form, which asks the rules object on a pair's first use and stores
 * the result in m_sites.
 */
#include "OrvoCmnDll/foundation/OXRecordMarkup.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

COXRecordMarkup::COXRecordMarkup() {
    IOXWinApp* app = GetAppInterface();
    m_rules = app ? dynamic_cast<IFieldMarkupRules*>(app->QueryInterface(L"GUID_FIELDMARKUPRULES")) : nullptr;
}

int COXRecordMarkup::FieldMarkup(const COXObject& record, const CString& field) {
    return FieldMarkup(COXStringHelper::ParseINT(record.GetValue(L"SITEID")),
                       COXStringHelper::ParseINT(record.GetValue(L"SHEETID")), field);
}

int COXRecordMarkup::FieldMarkup(int siteId, int sheetId, const CString& field) {
    if (!m_rules || siteId <= 0)
        return kUnknown;
    // Negative sheet ids share the cache entry of sheet 0.
    if (sheetId < 0)
        sheetId = 0;
    auto found = m_sites.find({siteId, sheetId});
    if (found == m_sites.end()) {
        std::map<CString, int> fields;
        // A failed read is cached as an empty map, so that pair is not asked for again while this
        // object lives; clearing drops fields filled in before the failure.
        if (!m_rules->ReadFieldMarkup(siteId, sheetId, fields))
            fields.clear();
        found = m_sites.emplace(std::make_pair(siteId, sheetId), std::move(fields)).first;
    }
    CString key = field;
    key.MakeUpper();
    auto rule = found->second.find(key);
    return rule == found->second.end() ? kUnknown : rule->second;
}
