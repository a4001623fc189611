// The export field choice.
#include "OvDatXchMod/OXExpExcelCfgModel.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace DATAEXCHANGE {

// Keeps fields and ticks as two lists that grow together, so that one index addresses both. Check
// turns the ticks into the field map, which the caller may read once it has answered 1. The row
// choice is held beside them and plays no part in Check.
void COXExpExcelCfgModel::AddField(ISysTableField* field) {
    if (!field)
        return;
    m_fields.push_back(field);
    m_ticks.push_back(0);
}

int COXExpExcelCfgModel::Load() {
    TickAll();
    return 1;
}

ISysTableField* COXExpExcelCfgModel::GetField(int index) const {
    return index >= 0 && index < GetFieldCount() ? m_fields[index] : nullptr;
}

CString COXExpExcelCfgModel::GetCaption(int index) const {
    ISysTableField* field = GetField(index);
    return field ? field->GetFieldChnName() : CString();
}

int COXExpExcelCfgModel::IsTicked(int index) const {
    return index >= 0 && index < GetFieldCount() ? m_ticks[index] : 0;
}

void COXExpExcelCfgModel::SetTicked(int index, int ticked) {
    if (index >= 0 && index < GetFieldCount())
        m_ticks[index] = ticked ? 1 : 0;
}

void COXExpExcelCfgModel::TickAll() {
    for (int& tick : m_ticks)
        tick = 1;
}

void COXExpExcelCfgModel::ClearAll() {
    for (int& tick : m_ticks)
        tick = 0;
}

// With every record offered, 1 chosen row proposes all records and 3 chosen rows propose those 3.
// When allOffered is false, allSearched is dropped and m_exportAll is false, even with 0 rows
// chosen.
void COXExpExcelCfgModel::SetRowChoice(int chosenRows, bool allOffered, bool allSearched) {
    m_chosenRows = chosenRows < 0 ? 0 : chosenRows;
    m_allOffered = allOffered;
    m_allSearched = allOffered && allSearched;
    m_exportAll = allOffered && m_chosenRows <= 1;
}

int COXExpExcelCfgModel::Check(CString& message) {
    // Emptied first, or a field unticked since the last Check would stay in the map.
    m_fieldMap.RemoveAll();
    for (int i = 0; i < GetFieldCount(); ++i)
        if (m_ticks[i])
            m_fieldMap.SetAt(m_fields[i]->GetFieldName(), L"1");
    if (m_fieldMap.GetCount() > 0)
        return 1;
    message = GetLanguageText(L"ID_EXPORTCONFIG_NEEDFIELD", L"至少选择一个字段作导出",
                              L"DATXCHMODULE_EXPORTCONFIG");
    return 0;
}

}  // namespace DATAEXCHANGE
